/*
 * Encodes a raster as a BMP in memory and hands the bytes to the platform layer under the mapped
 * path, turning its failure results into exceptions.
 */
#include "export/save.h"

#include <memory>

#include "core/errors.h"
#include "export/bmp.h"
#include "platform/files.h"

namespace ponzo {

std::string MapTypedPath(std::string_view typed, std::string_view homeFolder) {
    // The length test comes first because it guards the three index reads; "c:a.bmp" and
    // "c:/a.bmp" fail the backslash test and stay as typed.
    const bool windowsForm = typed.size() >= 3 &&
                             ((typed[0] >= 'a' && typed[0] <= 'z') || (typed[0] >= 'A' && typed[0] <= 'Z')) &&
                             typed[1] == ':' && typed[2] == '\\';
    if (!windowsForm) return std::string(typed);
    std::string path(homeFolder);
    // With home "/home/u", "d:\x\a.bmp" becomes "/home/u/x/a.bmp", the drive letter dropped; an
    // empty home gives "/x/a.bmp".
    if (path.empty() || path.back() != '/') path += '/';
    for (char c : typed.substr(3)) path += c == '\\' ? '/' : c;
    return path;
}

std::string MapTypedPath(std::string_view typed) {
    // On Windows a drive path is a real path, used as typed.
    if (platform::kIsWindows) return std::string(typed);
    return MapTypedPath(typed, platform::HomeFolder());
}

void SaveBmp(const Raster& raster, std::string_view typedPath) {
    // Every byte is encoded, so none needs zeroing first.
    const auto bytes = std::make_unique_for_overwrite<BmpFile>();
    EncodeBmp(raster, *bytes);
    // The view owns nothing, so the buffer must outlive the save call.
    const std::string_view data(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    switch (platform::SaveReplacing(MapTypedPath(typedPath), data)) {
        case platform::SaveResult::Saved: return;
        case platform::SaveResult::CannotCreate: throw EFCreateError("ファイル " + std::string(typedPath) + " を作成できません", std::string(typedPath));
        case platform::SaveResult::CannotWrite: throw EWriteError("ストリームへの書き込みエラー");
    }
}

}  // namespace ponzo
