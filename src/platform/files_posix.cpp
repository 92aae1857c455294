// Files on Linux (and other POSIX systems).
#include <dlfcn.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "platform/files.h"

namespace ponzo::platform {

const bool kIsWindows = false;
const int kDiskFull = ENOSPC;
const int kDeviceError = EIO;

int LastError() { return errno; }
void SetLastError(int code) { errno = code; }
std::string ErrorText(int code) { return std::strerror(code); }

std::filesystem::path PathFromUtf8(std::string_view utf8) { return std::filesystem::path(utf8); }
std::string Utf8FromPath(const std::filesystem::path& path) { return path.string(); }

// Cuts at the last slash: "a/b/c" gives "a/b", "c" gives ".", and "/c" gives "/" instead of an
// empty string.
std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string HomeFolder() {
    // An empty HOME counts as unset, and the password database is asked next.
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/";
}

std::string DocumentsFolder() { return HomeFolder(); }

std::string TemporaryFolder() {
    const char* folder = std::getenv("TMPDIR");
    return folder && *folder ? folder : "/tmp";
}

bool MakeFolders(const std::string& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // The error_code overload leaves its result in ec, so it is copied to errno, where LastError()
    // looks.
    if (ec) SetLastError(ec.value());
    return !ec;
}

namespace {

int Fd(Handle file) { return static_cast<int>(file); }

// All of bytes in as many writes as it takes; false with errno set on failure.
bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        // A signal arrived before anything was written, so the same bytes are tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write of 0 bytes sets no errno; without this the caller would report a stale
            // error, and looping on could never end.
            if (n == 0) errno = ENOSPC;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

FileCalls FileCalls::System() {
    return {[](Handle file, const void* data, std::size_t size) -> std::ptrdiff_t {
                for (;;) {
                    const ssize_t n = ::write(Fd(file), data, size);
                    // Retries only interrupted calls. Unlike WriteAll, a short write is returned
                    // as its count, and the caller must write the rest.
                    if (n >= 0 || errno != EINTR) return n;
                }
            },
            [](Handle file) { return ::fsync(Fd(file)) == 0; },
            [](Handle file, std::uint64_t size) { return ::ftruncate(Fd(file), static_cast<off_t>(size)) == 0; }};
}

Handle CreateNew(const std::string& path, bool append) {
    // O_EXCL makes the call fail when the name exists, even as a dangling link. A failed open
    // returns -1, which is kNoHandle.
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | (append ? O_APPEND : 0), 0644);
}

Handle OpenToAppend(const std::string& path) { return ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC); }

Handle OpenToRead(const std::string& path) { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); }

void Close(Handle file) {
    // Accepting kNoHandle lets OpenFile's destructor run after an open that failed.
    if (file != kNoHandle) ::close(Fd(file));
}

std::ptrdiff_t ReadSome(Handle file, char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t n = ::read(Fd(file), buffer, size);
        if (n >= 0 || errno != EINTR) return n;
    }
}

bool Rewind(Handle file) { return ::lseek(Fd(file), 0, SEEK_SET) == 0; }

std::uint64_t SizeOnDisk(Handle file) {
    struct stat info {};
    // A failed fstat also gives 0; ReadSmallFile then starts with its smallest buffer and grows it
    // as bytes arrive.
    if (::fstat(Fd(file), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0) return 0;
    return static_cast<std::uint64_t>(info.st_size);
}

LockResult TryLock(Handle file) {
    if (::flock(Fd(file), LOCK_EX | LOCK_NB) == 0) return LockResult::Locked;
    // LOCK_NB makes a held lock fail at once with EWOULDBLOCK instead of waiting; other errors
    // mean that locking itself did not work.
    return errno == EWOULDBLOCK ? LockResult::InUse : LockResult::Failed;
}

bool IsRemoved(Handle file) {
    struct stat st {};
    // An unlinked file lives on while it is open, with a link count of 0. A handle that cannot be
    // examined counts as removed too.
    return ::fstat(Fd(file), &st) != 0 || st.st_nlink == 0;
}

void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Syncing the folder is best effort: callers get no result, and their file is already in
    // place.
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

SaveResult WriteNewFile(const std::string& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return SaveResult::CannotCreate;
    if (!WriteAll(fd, bytes.data(), bytes.size()) || ::fsync(fd) != 0) {
        // close and unlink may overwrite errno, so the cause of the failure is kept across the
        // clean-up.
        const int error = errno;
        ::close(fd);
        ::unlink(path.c_str());
        errno = error;
        return SaveResult::CannotWrite;
    }
    ::close(fd);
    // fsync on the file covers its contents; the new name is an entry in the folder, which needs
    // its own flush.
    SyncFolder(FolderOf(path));
    return SaveResult::Saved;
}

bool MoveReplacing(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) return false;
    SyncFolder(FolderOf(to));
    return true;
}

bool RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

namespace {

// Follows symbolic links to the path they finally name (which may not exist yet),
// so that the file is replaced there and the link itself is kept.
std::string FollowLinks(std::string path) {
    // The limit on hops ends a cycle such as a -> b -> a, which would otherwise be followed
    // forever.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        // One byte more than the reported length shows whether the target fitted: for a length of
        // 5 the buffer holds 6, so n = 5 is complete and n = 6 may be cut short. Some links, such
        // as those in /proc, report a length of 0, hence the fallback.
        std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        const ssize_t n = readlink(path.c_str(), target.data(), target.size());
        if (n < 0 || static_cast<std::size_t>(n) >= target.size()) return path;
        target.resize(static_cast<std::size_t>(n));
        // A relative target counts from the link's own folder: /a/link naming b/c leads to /a/b/c.
        path = target.front() == '/' ? target : FolderOf(path) + "/" + target;
    }
    return path;  // a loop of links: opening it fails below
}

mode_t NewFileMode() {
    // umask can be read only by setting it, so the old mask is put back at once. A mask of 022
    // gives 0666 & ~022 = 0644.
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Devices and pipes cannot be replaced: they are written in place.
SaveResult WriteInPlace(const std::string& path, std::string_view bytes) {
    // Non-blocking open: a pipe nobody reads fails instead of hanging the window.
    const int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return SaveResult::CannotCreate;
    // Only the open had to be non-blocking. Left on, the flag would make WriteAll fail with EAGAIN
    // as soon as a pipe is full.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    const bool written = WriteAll(fd, bytes.data(), bytes.size());
    // Closed on its own line so that it happens even after a failed write; close can also report a
    // delayed write error.
    const bool closed = close(fd) == 0;
    return written && closed ? SaveResult::Saved : SaveResult::CannotWrite;
}

SaveResult Replace(const std::string& path, mode_t mode, std::string_view bytes) {
    // The temporary file sits in the target's folder because rename cannot cross file systems.
    // mkostemp writes the chosen name over the X's, and the later calls use it.
    std::string temp = FolderOf(path) + "/.ponzo-save-XXXXXX";
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return SaveResult::CannotCreate;
    // mkostemp creates the file with mode 0600, so the wanted mode is set explicitly; fchmod does
    // not apply the umask.
    fchmod(fd, mode);
    const bool written = WriteAll(fd, bytes.data(), bytes.size());
    const bool closed = close(fd) == 0;
    if (!written || !closed) {
        unlink(temp.c_str());
        return SaveResult::CannotWrite;
    }
    // Until this succeeds the old file is untouched; afterwards the path names the complete new
    // one.
    if (rename(temp.c_str(), path.c_str()) != 0) {
        unlink(temp.c_str());
        return SaveResult::CannotCreate;
    }
    return SaveResult::Saved;
}

}  // namespace

SaveResult SaveReplacing(const std::string& typed, std::string_view bytes) {
    if (typed.empty()) return SaveResult::CannotCreate;
    // Links are resolved first, because rename would replace the link itself and leave the file it
    // names unchanged.
    const std::string path = FollowLinks(typed);
    if (path.back() == '/') return SaveResult::CannotCreate;
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        // Only a missing file may be created. ENOENT can also mean a missing folder, in which case
        // mkostemp in Replace fails and the result is CannotCreate.
        if (errno != ENOENT) return SaveResult::CannotCreate;
        return Replace(path, NewFileMode(), bytes);
    }
    if (S_ISDIR(st.st_mode)) return SaveResult::CannotCreate;
    if (!S_ISREG(st.st_mode)) return WriteInPlace(path, bytes);
    // A file without write permission is read-only even for a privileged user.
    if ((st.st_mode & 0222) == 0 || access(path.c_str(), W_OK) != 0) return SaveResult::CannotCreate;
    // The mask drops the file type from st_mode and keeps the permission bits: 0100640 becomes
    // 0640.
    return Replace(path, st.st_mode & 07777, bytes);
}

std::vector<std::string> Utf8Arguments(int argc, char** argv) { return {argv, argv + argc}; }

void UseBinaryStandardStreams() {}

std::string ProgramPath() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : self.string();
}

std::string ProgramFolder() {
    const std::string self = ProgramPath();
    return self.empty() ? "." : std::filesystem::path(self).parent_path().string();
}

void* LoadModuleEntry(const std::string& modulePath, const char* symbol, std::string& why) {
    // RTLD_NOW resolves the module's functions here, so an unresolved one fails with a reason
    // instead of at its first call.
    void* handle = dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    void* entry = handle ? dlsym(handle, symbol) : nullptr;
    // Covers both a module that did not load and a symbol not found. A symbol whose address is
    // null leaves dlerror empty, hence the fixed text.
    if (!entry) {
        const char* error = dlerror();
        why = error ? error : "no entry";
    }
    return entry;
}

}  // namespace ponzo::platform
