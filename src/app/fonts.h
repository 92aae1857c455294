#pragma once
// The window's fonts and text colours by the component table's font kinds.
#include <QColor>
#include <QFont>

#include "app/components.h"

class QWidget;

namespace ponzo {

QFont FontFor(FontKind kind);
QColor ColorFor(FontKind kind);
// Gives a control the kind's font and text colour; FontKind::None leaves it as is.
void ApplyFont(QWidget* w, FontKind kind);

}  // namespace ponzo
