#pragma once
// Writing the stimulus file to a path typed by the user.
#include <string>
#include <string_view>

#include "stimulus/canvas.h"

namespace ponzo {

// The file-system path for a typed path. A Windows-form path, a drive letter, a
// colon and a backslash (the default "c:\stimulus.bmp"), stands for the home folder,
// its backslashes for folder separators; any other text is used exactly as typed.
std::string MapTypedPath(std::string_view typed, std::string_view homeFolder);
// With the user's home folder on Linux; on Windows such a path is real and used as typed.
std::string MapTypedPath(std::string_view typed);

// Writes the raster as a BMP file to the typed path. A regular file is replaced as
// a whole (written beside it under a temporary name, then renamed over it), so a
// failed save leaves an existing file as it was; a device or pipe is written in
// place; a symbolic link is followed. Raises EFCreateError with the path as typed
// when the file cannot be created, EWriteError when writing fails.
void SaveBmp(const Raster& raster, std::string_view typedPath);

}  // namespace ponzo
