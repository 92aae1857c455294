#pragma once
// A text shortened in the middle to fit a width, as the data file's label shows a long
// file name: as much of its head and tail as fits around an ellipsis, the head one
// character longer when they cannot be equal. A path cut at its end or at its folders
// would hide what tells two sessions' files apart.
#include <functional>
#include <string>
#include <string_view>

namespace ponzo {

// measure: the width of a UTF-8 text in the font it is shown in, in pixels.
std::string ElideMiddle(std::string_view text, int width, const std::function<int(std::string_view)>& measure);

}  // namespace ponzo
