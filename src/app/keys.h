/*
 * Translates a Qt key event into the toolkit-free KeyPress that the key policy reads, first the
 * key, then the modifiers.
 */
#pragma once
// Qt's key events as the window's key policy reads them.
#include <QKeyEvent>

#include "window/key_policy.h"

namespace ponzo {

inline KeyPress KeyPressOf(const QKeyEvent& event) {
    KeyPress press;
    switch (event.key()) {
        case Qt::Key_Tab: press.key = Key::Tab; break;
        // Qt reports Shift+Tab as a key of its own. The shift set here must outlast the modifiers,
        // hence the "or" further down.
        case Qt::Key_Backtab: press.key = Key::Tab; press.shift = true; break;
        case Qt::Key_Return:
        case Qt::Key_Enter: press.key = Key::Enter; break;
        case Qt::Key_Space: press.key = Key::Space; break;
        case Qt::Key_C: press.key = Key::C; break;
        case Qt::Key_Up: press.key = Key::Up; break;
        case Qt::Key_Down: press.key = Key::Down; break;
        case Qt::Key_Left: press.key = Key::Left; break;
        case Qt::Key_Right: press.key = Key::Right; break;
        // Other keys keep KeyPress's initial key but still get their modifiers and repeat flag.
        default: break;
    }
    const Qt::KeyboardModifiers mods = event.modifiers();
    press.shift = press.shift || mods.testFlag(Qt::ShiftModifier);
    // Meta counts as a command key, as Ctrl does.
    press.ctrl = mods.testFlag(Qt::ControlModifier) || mods.testFlag(Qt::MetaModifier);
    press.alt = mods.testFlag(Qt::AltModifier);
    press.autoRepeat = event.isAutoRepeat();
    return press;
}

}  // namespace ponzo
