#include "session/data_file.h"

#include <optional>
#include <utility>

namespace ponzo::session {
namespace {

using platform::Handle;
using platform::kNoHandle;

std::string Why(int error) { return platform::ErrorText(error); }
std::string LastWhy() { return Why(platform::LastError()); }

// Takes the file for this process until it is closed: two ponzo processes resuming
// the same session would otherwise both append to it, and each would cut the
// other's rows. Why not, or nothing.
std::optional<std::string> LockProblem(Handle file) {
    switch (platform::TryLock(file)) {
        case platform::LockResult::Locked: return std::nullopt;
        case platform::LockResult::InUse: return "the file is in use by another ponzo";
        case platform::LockResult::Failed: break;
    }
    return "cannot lock it: " + LastWhy();
}

}  // namespace

void WriteNewFile(const std::string& path, const std::string& bytes) {
    const platform::SaveResult result = platform::WriteNewFile(path, bytes);
    if (result == platform::SaveResult::Saved) return;
    throw FileError((result == platform::SaveResult::CannotCreate ? "cannot create '" : "cannot write '") + path +
                    "': " + LastWhy());
}

void RewriteFile(const std::string& path, const std::string& bytes) {
    const std::string temporary = path + ".tmp";
    platform::RemoveFile(temporary);
    WriteNewFile(temporary, bytes);
    if (!platform::MoveReplacing(temporary, path)) {
        const int error = platform::LastError();
        platform::RemoveFile(temporary);
        throw FileError("cannot write '" + path + "': " + Why(error));
    }
}

DataFile::DataFile(std::string path, Handle file, std::string written, FileCalls calls)
    : path_(std::move(path)), file_(file), written_(std::move(written)), calls_(std::move(calls)) {}

DataFile::DataFile(DataFile&& other) noexcept
    : onRemade(std::move(other.onRemade)),
      path_(std::move(other.path_)),
      file_(std::exchange(other.file_, kNoHandle)),
      written_(std::move(other.written_)),
      pending_(std::move(other.pending_)),
      error_(std::move(other.error_)),
      calls_(std::move(other.calls_)),
      cut_(other.cut_) {}

DataFile::~DataFile() { platform::Close(file_); }

DataFile DataFile::Create(const std::string& path, const std::string& header, FileCalls calls) {
    const Handle file = platform::CreateNew(path, true);
    if (file == kNoHandle) throw FileError("cannot create '" + path + "': " + LastWhy());
    if (const auto problem = LockProblem(file)) {
        // Made by us an instant ago, yet taken: it is the other process's now.
        platform::Close(file);
        throw FileError("cannot create '" + path + "': " + *problem);
    }
    DataFile data(path, file, {}, std::move(calls));
    if (!data.WriteOne(header)) {
        const std::string error = data.error_;
        platform::Close(std::exchange(data.file_, kNoHandle));
        platform::RemoveFile(path);
        throw FileError(error);
    }
    platform::SyncFolder(platform::FolderOf(path));
    return data;
}

DataFile DataFile::Append(const std::string& path, const std::string& existing, FileCalls calls) {
    const Handle file = platform::OpenToAppend(path);
    if (file == kNoHandle) throw FileError("cannot open '" + path + "': " + LastWhy());
    // Before the cut below, which would take rows the other process has written.
    if (const auto problem = LockProblem(file)) {
        platform::Close(file);
        throw FileError("cannot open '" + path + "': " + *problem);
    }
    if (!calls.truncate(file, existing.size()) || !calls.sync(file)) {
        const int error = platform::LastError();
        platform::Close(file);
        throw FileError("cannot write '" + path + "': " + Why(error));
    }
    return DataFile(path, file, existing, std::move(calls));
}

bool DataFile::Fail(const std::string& what, int error) {
    error_ = what + " '" + path_ + "': " + Why(error);
    return false;
}

bool DataFile::WriteOne(const std::string& line) {
    if (cut_) {
        if (!calls_.truncate(file_, written_.size())) return Fail("cannot write", platform::LastError());
        cut_ = false;
    }
    // One write per row: a reader (or a crash) sees the row whole or not at all,
    // short of the disk filling up in the middle of it, which the cut below undoes.
    const std::ptrdiff_t n = calls_.write(file_, line.data(), line.size());
    if (n != static_cast<std::ptrdiff_t>(line.size())) {
        const int error = n < 0 ? platform::LastError() : platform::kDiskFull;
        cut_ = true;
        if (calls_.truncate(file_, written_.size())) cut_ = false;
        return Fail("cannot write", error);
    }
    if (!calls_.sync(file_)) {
        // Whether the row reached the disk is unknown: take it back and write it again.
        const int error = platform::LastError();
        cut_ = true;
        if (calls_.truncate(file_, written_.size())) cut_ = false;
        return Fail("cannot write", error);
    }
    written_ += line;
    error_.clear();
    return true;
}

bool DataFile::Remake() {
    // The file (or its whole folder) was removed while open: rows written to it now
    // would vanish with it.
    if (!platform::MakeFolders(platform::FolderOf(path_)))
        return Fail("cannot create the folder of", platform::LastError());
    const Handle file = platform::CreateNew(path_, true);
    if (file == kNoHandle) return Fail("cannot create", platform::LastError());
    if (const auto problem = LockProblem(file)) {
        platform::Close(file);
        error_ = "cannot create '" + path_ + "': " + *problem;
        return false;
    }
    platform::Close(file_);
    file_ = file;
    const std::string all = std::move(written_);
    written_.clear();
    cut_ = false;
    if (!WriteOne(all)) {
        written_.clear();
        cut_ = true;  // start over at the next chance
        const std::string error = error_;
        platform::Close(std::exchange(file_, kNoHandle));
        platform::RemoveFile(path_);
        written_ = all;
        error_ = error;
        return false;
    }
    platform::SyncFolder(platform::FolderOf(path_));
    if (onRemade) onRemade();
    return true;
}

bool DataFile::Flush() {
    if (pending_.empty()) return true;
    const bool removed = file_ == kNoHandle || platform::IsRemoved(file_);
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
