#include "export/save.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "core/errors.h"
#include "export/bmp.h"

namespace ponzo {
namespace {

std::string HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/";
}

std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Follows symbolic links to the path they finally name (which may not exist yet),
// so that the file is replaced there and the link itself is kept.
std::string FollowLinks(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        const ssize_t n = readlink(path.c_str(), target.data(), target.size());
        if (n < 0 || static_cast<std::size_t>(n) >= target.size()) return path;
        target.resize(static_cast<std::size_t>(n));
        path = target.front() == '/' ? target : FolderOf(path) + "/" + target;
    }
    return path;  // a loop of links: opening it fails below
}

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

mode_t NewFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

class SaveTarget {
public:
    explicit SaveTarget(std::string_view typed) : typed_(typed) {}

    [[noreturn]] void CreateFailed() const {
        throw EFCreateError("ファイル " + typed_ + " を作成できません");
    }
    [[noreturn]] static void WriteFailed() { throw EWriteError("ストリームへの書き込みエラー"); }

    // Devices and pipes cannot be replaced: they are written in place.
    void WriteInPlace(const std::string& path, const BmpFile& bytes) const {
        // Non-blocking open: a pipe nobody reads fails instead of hanging the window.
        const int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) CreateFailed();
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        const bool written = WriteAll(fd, bytes.data(), bytes.size());
        const bool closed = close(fd) == 0;
        if (!written || !closed) WriteFailed();
    }

    void Replace(const std::string& path, mode_t mode, const BmpFile& bytes) const {
        std::string temp = FolderOf(path) + "/.ponzo-save-XXXXXX";
        const int fd = mkostemp(temp.data(), O_CLOEXEC);
        if (fd < 0) CreateFailed();
        fchmod(fd, mode);
        const bool written = WriteAll(fd, bytes.data(), bytes.size());
        const bool closed = close(fd) == 0;
        if (!written || !closed) {
            unlink(temp.c_str());
            WriteFailed();
        }
        if (rename(temp.c_str(), path.c_str()) != 0) {
            unlink(temp.c_str());
            CreateFailed();
        }
    }

private:
    std::string typed_;
};

}  // namespace

std::string MapTypedPath(std::string_view typed, std::string_view homeFolder) {
    const bool windowsForm = typed.size() >= 3 &&
                             ((typed[0] >= 'a' && typed[0] <= 'z') || (typed[0] >= 'A' && typed[0] <= 'Z')) &&
                             typed[1] == ':' && typed[2] == '\\';
    if (!windowsForm) return std::string(typed);
    std::string path(homeFolder);
    if (path.empty() || path.back() != '/') path += '/';
    for (char c : typed.substr(3)) path += c == '\\' ? '/' : c;
    return path;
}

std::string MapTypedPath(std::string_view typed) { return MapTypedPath(typed, HomeFolder()); }

void SaveBmp(const Raster& raster, std::string_view typedPath) {
    const SaveTarget target(typedPath);
    if (typedPath.empty()) target.CreateFailed();
    const std::string path = FollowLinks(MapTypedPath(typedPath));
    if (path.back() == '/') target.CreateFailed();

    // Every byte is encoded, so none needs zeroing first.
    const auto bytes = std::make_unique_for_overwrite<BmpFile>();
    EncodeBmp(raster, *bytes);

    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        if (errno != ENOENT) target.CreateFailed();
        target.Replace(path, NewFileMode(), *bytes);
        return;
    }
    if (S_ISDIR(st.st_mode)) target.CreateFailed();
    if (!S_ISREG(st.st_mode)) {
        target.WriteInPlace(path, *bytes);
        return;
    }
    // A file without write permission is read-only even for a privileged user.
    if ((st.st_mode & 0222) == 0 || access(path.c_str(), W_OK) != 0) target.CreateFailed();
    target.Replace(path, st.st_mode & 07777, *bytes);
}

}  // namespace ponzo
