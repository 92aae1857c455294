#include "session/data_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <utility>

namespace ponzo::session {
namespace {

std::string Why(int error) { return std::strerror(error); }

std::string FolderOf(const std::string& path) {
    const std::string folder = std::filesystem::path(path).parent_path().string();
    return folder.empty() ? "." : folder;
}

// Takes the file for this process until its descriptor is closed: two ponzo
// processes resuming the same session would otherwise both append to it, and each
// would cut the other's rows. Why not, or nothing.
std::optional<std::string> LockProblem(int fd) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return std::nullopt;
    if (errno == EWOULDBLOCK) return "the file is in use by another ponzo";
    return "cannot lock it: " + Why(errno);
}

// All of bytes in as many writes as it takes; false with errno set on failure.
bool WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

FileCalls FileCalls::System() {
    return {[](int fd, const void* data, std::size_t size) { return ::write(fd, data, size); },
            [](int fd) { return ::fsync(fd); }, [](int fd, off_t size) { return ::ftruncate(fd, size); }};
}

void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

void WriteNewFile(const std::string& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) throw FileError("cannot create '" + path + "': " + Why(errno));
    if (!WriteAll(fd, bytes) || ::fsync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(path.c_str());
        throw FileError("cannot write '" + path + "': " + Why(error));
    }
    ::close(fd);
    SyncFolder(FolderOf(path));
}

void ReplaceFile(const std::string& path, const std::string& bytes) {
    const std::string temporary = path + ".tmp";
    ::unlink(temporary.c_str());
    WriteNewFile(temporary, bytes);
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        throw FileError("cannot write '" + path + "': " + Why(error));
    }
    SyncFolder(FolderOf(path));
}

DataFile::DataFile(std::string path, int fd, std::string written, FileCalls calls)
    : path_(std::move(path)), fd_(fd), written_(std::move(written)), calls_(std::move(calls)) {}

DataFile::DataFile(DataFile&& other) noexcept
    : onRemade(std::move(other.onRemade)),
      path_(std::move(other.path_)),
      fd_(std::exchange(other.fd_, -1)),
      written_(std::move(other.written_)),
      pending_(std::move(other.pending_)),
      error_(std::move(other.error_)),
      calls_(std::move(other.calls_)),
      cut_(other.cut_) {}

DataFile::~DataFile() {
    if (fd_ >= 0) ::close(fd_);
}

DataFile DataFile::Create(const std::string& path, const std::string& header, FileCalls calls) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) throw FileError("cannot create '" + path + "': " + Why(errno));
    if (const auto problem = LockProblem(fd)) {
        // Made by us an instant ago, yet taken: it is the other process's now.
        ::close(fd);
        throw FileError("cannot create '" + path + "': " + *problem);
    }
    DataFile file(path, fd, {}, std::move(calls));
    if (!file.WriteOne(header)) {
        const std::string error = file.error_;
        ::unlink(path.c_str());
        throw FileError(error);
    }
    SyncFolder(FolderOf(path));
    return file;
}

DataFile DataFile::Append(const std::string& path, const std::string& existing, FileCalls calls) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) throw FileError("cannot open '" + path + "': " + Why(errno));
    // Before the cut below, which would take rows the other process has written.
    if (const auto problem = LockProblem(fd)) {
        ::close(fd);
        throw FileError("cannot open '" + path + "': " + *problem);
    }
    if (calls.ftruncate(fd, static_cast<off_t>(existing.size())) != 0 || calls.fsync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        throw FileError("cannot write '" + path + "': " + Why(error));
    }
    return DataFile(path, fd, existing, std::move(calls));
}

bool DataFile::Fail(const std::string& what, int error) {
    error_ = what + " '" + path_ + "': " + Why(error);
    return false;
}

bool DataFile::WriteOne(const std::string& line) {
    if (cut_) {
        if (calls_.ftruncate(fd_, static_cast<off_t>(written_.size())) != 0) return Fail("cannot write", errno);
        cut_ = false;
    }
    // One write per row: a reader (or a crash) sees the row whole or not at all,
    // short of the disk filling up in the middle of it, which the cut below undoes.
    ssize_t n;
    do {
        n = calls_.write(fd_, line.data(), line.size());
    } while (n < 0 && errno == EINTR);
    if (n != static_cast<ssize_t>(line.size())) {
        const int error = n < 0 ? errno : ENOSPC;
        cut_ = true;
        if (calls_.ftruncate(fd_, static_cast<off_t>(written_.size())) == 0) cut_ = false;
        return Fail("cannot write", error);
    }
    if (calls_.fsync(fd_) != 0) {
        // Whether the row reached the disk is unknown: take it back and write it again.
        const int error = errno;
        cut_ = true;
        if (calls_.ftruncate(fd_, static_cast<off_t>(written_.size())) == 0) cut_ = false;
        return Fail("cannot write", error);
    }
    written_ += line;
    error_.clear();
    return true;
}

bool DataFile::Remake() {
    // The file (or its whole folder) was removed while open: rows written to it now
    // would vanish with it.
    std::error_code ec;
    std::filesystem::create_directories(FolderOf(path_), ec);
    if (ec) return Fail("cannot create the folder of", ec.value());
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return Fail("cannot create", errno);
    if (const auto problem = LockProblem(fd)) {
        ::close(fd);
        error_ = "cannot create '" + path_ + "': " + *problem;
        return false;
    }
    ::close(fd_);
    fd_ = fd;
    const std::string all = std::move(written_);
    written_.clear();
    cut_ = false;
    if (!WriteOne(all)) {
        written_.clear();
        cut_ = true;  // start over at the next chance
        const std::string error = error_;
        ::close(fd_);
        fd_ = -1;
        ::unlink(path_.c_str());
        written_ = all;
        error_ = error;
        return false;
    }
    SyncFolder(FolderOf(path_));
    if (onRemade) onRemade();
    return true;
}

bool DataFile::Flush() {
    if (pending_.empty()) return true;
    struct stat st{};
    const bool removed = fd_ < 0 || ::fstat(fd_, &st) != 0 || st.st_nlink == 0;
    if (removed && !Remake()) return false;
    while (!pending_.empty()) {
        if (!WriteOne(pending_.front())) return false;
        pending_.pop_front();
    }
    return true;
}

std::string DataFile::PendingText() const {
    std::string text;
    for (const std::string& line : pending_) text += line;
    return text;
}

bool DataFile::Add(std::string line) {
    pending_.push_back(std::move(line));
    return Flush();
}

}  // namespace ponzo::session
