#pragma once
// Files as ponzo needs them, on Linux and on Windows alike. Paths are UTF-8 text
// everywhere in ponzo; the Windows side turns them into UTF-16 at its calls. Every
// call that can fail sets the system's error code, read with LastError() and worded
// with ErrorText(); nothing here throws.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ponzo::platform {

// True where the system is Windows: the one question the rest of ponzo may ask.
extern const bool kIsWindows;

// ---- Errors ----------------------------------------------------------------
// The calling thread's last system error code (errno, or GetLastError()).
int LastError();
void SetLastError(int code);
// The system's own wording of an error code (strerror, or FormatMessageW in UTF-8).
std::string ErrorText(int code);
// Codes that tests inject for a full disk and for a failing device.
extern const int kDiskFull;
extern const int kDeviceError;

// ---- Paths -------------------------------------------------------------------
// A std::filesystem::path from UTF-8 text, and back; std::filesystem::path(std::string)
// reads the text in the ANSI code page on Windows.
std::filesystem::path PathFromUtf8(std::string_view utf8);
std::string Utf8FromPath(const std::filesystem::path& path);
// The folder part of a path ("." when there is none).
std::string FolderOf(const std::string& path);
// NAME in FOLDER, joined by the system's own separator, so that a path shown to the
// user (a message, a tooltip) is written as the system writes its paths.
inline std::string InFolder(const std::string& folder, const std::string& name) {
    return folder + static_cast<char>(std::filesystem::path::preferred_separator) + name;
}
// The user's home folder, and the folder where a user keeps documents (Linux: the
// home folder; Windows: Documents).
std::string HomeFolder();
std::string DocumentsFolder();
// The folder for temporary files (TMPDIR or /tmp; Windows: GetTempPathW).
std::string TemporaryFolder();
// Makes the folder and its parents; false with the error set when that fails.
bool MakeFolders(const std::string& folder);

// ---- Open files --------------------------------------------------------------
// A file descriptor, or a Windows HANDLE.
using Handle = std::intptr_t;
inline constexpr Handle kNoHandle = -1;

// The raw calls that write a data file, replaceable so tests can fail any of them.
// write gives the bytes written or -1; sync and truncate give false on failure; each
// sets the error on failure.
struct FileCalls {
    std::function<std::ptrdiff_t(Handle, const void* data, std::size_t size)> write;
    std::function<bool(Handle)> sync;
    // Cuts the file back to size bytes; later writes go on from its new end.
    std::function<bool(Handle, std::uint64_t size)> truncate;
    static FileCalls System();
};

// Makes a new file for writing, never replacing one; with append, every write goes to
// its end.
Handle CreateNew(const std::string& path, bool append);
// Opens an existing file so that every write goes to its end.
Handle OpenToAppend(const std::string& path);
Handle OpenToRead(const std::string& path);
void Close(Handle file);
// Bytes read into buffer (0 at the end), or -1.
std::ptrdiff_t ReadSome(Handle file, char* buffer, std::size_t size);
bool Rewind(Handle file);
// The size of a regular file on disk; 0 for a pipe or device, or when unknown.
std::uint64_t SizeOnDisk(Handle file);
// A source of the open file's bytes for a streaming reader: bytes read into the
// buffer, 0 at the end; throws std::runtime_error with the system's reason.
std::function<std::size_t(char* buffer, std::size_t size)> ReadingSource(Handle file);

// Closes the file it holds when it goes.
class OpenFile {
public:
    explicit OpenFile(Handle file) : file_(file) {}
    ~OpenFile() { Close(file_); }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    Handle Get() const { return file_; }
    bool IsOpen() const { return file_ != kNoHandle; }

private:
    Handle file_;
};

enum class LockResult { Locked, InUse, Failed };
// Takes the open file for this process until it is closed, refused while another
// process (or another open of it) holds it.
LockResult TryLock(Handle file);
// True when the open file no longer has a name (removed while open, its folder too).
bool IsRemoved(Handle file);

// ---- Whole files -------------------------------------------------------------
// The file's bytes, or nothing with why set to the system's reason or, past maxBytes,
// "larger than N MiB" (a mistaken /dev/zero must not eat memory).
std::optional<std::string> ReadSmallFile(const std::string& path, std::size_t maxBytes, std::string& why);
enum class SaveResult { Saved, CannotCreate, CannotWrite };
// Writes bytes to a new file (never replacing one) and flushes it and its folder to
// disk; on failure nothing is left behind and the error is set.
SaveResult WriteNewFile(const std::string& path, std::string_view bytes);
// Moves from over to, replacing to in one step, flushed to disk.
bool MoveReplacing(const std::string& from, const std::string& to);
bool RemoveFile(const std::string& path);
// Flushes a folder so a new name in it survives a crash, where the system has that.
void SyncFolder(const std::string& folder);

// Saves bytes at a path the user typed, replacing a regular file whole or not at all:
// they are written beside it under a temporary name, flushed and moved over it,
// keeping its permissions. A symbolic link is followed to the file it names; a
// device or pipe is written in place.
SaveResult SaveReplacing(const std::string& path, std::string_view bytes);

// ---- Programs ------------------------------------------------------------------
// The command line as UTF-8 text (Windows gives argv in the ANSI code page).
std::vector<std::string> Utf8Arguments(int argc, char** argv);
// The running program's executable ("" when unknown), and its folder ("." then).
std::string ProgramPath();
std::string ProgramFolder();
// The address of symbol in the loaded module (a shared object or DLL), or nullptr
// with why set; the module stays loaded until the program ends.
void* LoadModuleEntry(const std::string& modulePath, const char* symbol, std::string& why);
// Standard output and error take bytes as they are: no "\r\n" for "\n" on Windows.
void UseBinaryStandardStreams();

}  // namespace ponzo::platform
