#pragma once
// The data file, written row by row: each row in one write and then a flush to disk,
// so a crash loses at most the trial in progress. A row that cannot be written stays
// queued and goes out at the next Flush; nothing is dropped.
#include <cstddef>
#include <deque>
#include <functional>
#include <stdexcept>
#include <string>

#include "platform/files.h"

namespace ponzo::session {

// The system calls the writer makes, replaceable so tests can fail any of them.
using platform::FileCalls;

// A file that could not be made or opened; the message names it and says why.
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The file is locked for as long as the DataFile holds it, a file made again
// included: another process cannot take it for Create or Append meanwhile.
class DataFile {
public:
    // Creates the file, never replacing one, and writes the header line.
    static DataFile Create(const std::string& path, const std::string& header, FileCalls calls = FileCalls::System());
    // Opens an existing file to add rows, first cutting it to keepBytes (a last line
    // cut short by a crash); existing holds those bytes, kept in case the file must
    // be written again.
    static DataFile Append(const std::string& path, const std::string& existing,
                           FileCalls calls = FileCalls::System());

    DataFile(DataFile&& other) noexcept;
    DataFile& operator=(DataFile&&) = delete;
    ~DataFile();

    const std::string& Path() const { return path_; }
    // Queues the row (one line with its line end) and writes everything queued.
    bool Add(std::string line);
    // Writes the queued rows in order, each with one write and one fsync. When the
    // file has been removed (its folder too) it is made again, its folder first, and
    // everything written so far goes into it once more. Returns false, with Error()
    // saying why, when a row could not be written; that row and the later ones stay
    // queued.
    bool Flush();
    std::size_t Pending() const { return pending_.size(); }
    // The queued rows, one after the other.
    std::string PendingText() const;
    const std::string& Error() const { return error_; }
    // Everything the file holds, the header included.
    const std::string& Written() const { return written_; }
    // Told after the file was made again, for files that belong beside it.
    std::function<void()> onRemade;

private:
    DataFile(std::string path, platform::Handle file, std::string written, FileCalls calls);
    bool Fail(const std::string& what, int error);
    bool Remake();
    bool WriteOne(const std::string& line);

    std::string path_;
    platform::Handle file_ = platform::kNoHandle;
    std::string written_;  // what the file holds, as far as it is known good
    std::deque<std::string> pending_;
    std::string error_;
    FileCalls calls_;
    bool cut_ = false;  // a failed write may have left part of a row: cut it first
};

// Writes bytes to a new file (never replacing one) and flushes it and its folder to
// disk; raises FileError.
void WriteNewFile(const std::string& path, const std::string& bytes);
// Replaces a file's content through a temporary file moved over it; raises FileError.
void RewriteFile(const std::string& path, const std::string& bytes);

}  // namespace ponzo::session
