#pragma once
#include <QIcon>
#include <QPixmap>

namespace ponzo {

// The program's icon: a notched-disc triangle with two bars, drawn in code.
QIcon ProgramIcon();
// The close button's glyph, 18 x 18: an open door under a green lamp.
QPixmap CloseGlyph();

}  // namespace ponzo
