#pragma once
// The close button's glyph, from the look's pixels.
#include <windows.h>

#include <commctrl.h>

namespace ponzo::win {

// The glyph, 18 x 18, in an image list the button draws it from; the caller
// destroys the list.
HIMAGELIST CloseGlyph();

}  // namespace ponzo::win
