#pragma once
// The window's fonts and text colours by the component table's font kinds, and
// where their texts sit in their boxes.
#include <QColor>
#include <QFont>

#include "window/components.h"
#include "window/look.h"

class QWidget;

namespace ponzo {

QFont FontFor(FontKind kind);
QColor ColorFor(FontKind kind);
// Gives a control the kind's font and text colour; FontKind::None leaves it as is.
void ApplyFont(QWidget* w, FontKind kind);

// Makes the window's font the application's. A line edit lays its text out once in
// the application font before it takes its own; with the window's face there, no
// second face is loaded at start-up. Menus (a field's context menu) keep the
// system's font.
void UseWindowFontForApplication();

// Places the texts that w and its children draw (captions, labels, item texts) with
// their baselines where the classic face puts them. The stand-in face's ascent is
// rounded up a row (17 at 19, 24 at 27), which would set a top-aligned text a row
// lower in its box than the layout was made for.
void PlaceTextsByClassicAscent(QWidget* w);

}  // namespace ponzo
