// Files on Windows. Text is UTF-8 inside ponzo and UTF-16 at every Windows call;
// only the W forms of the calls are used, never the ANSI code page.
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <knownfolders.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <stdexcept>

#include "platform/files.h"
#include "platform/wide.h"

namespace ponzo::platform {

const bool kIsWindows = true;
const int kDiskFull = ERROR_DISK_FULL;
const int kDeviceError = ERROR_WRITE_FAULT;

int LastError() { return static_cast<int>(::GetLastError()); }
void SetLastError(int code) { ::SetLastError(static_cast<DWORD>(code)); }

std::wstring Wide(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int size = static_cast<int>(utf8.size());
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
    return wide;
}

std::string Utf8(std::wstring_view wide) {
    if (wide.empty()) return {};
    const int size = static_cast<int>(wide.size());
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), length, nullptr, nullptr);
    return utf8;
}

namespace {

HANDLE Win(Handle file) { return reinterpret_cast<HANDLE>(file); }
Handle Ours(HANDLE file) { return reinterpret_cast<Handle>(file); }

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Runs a cleanup step without letting it change the error the caller reports.
template <typename Step>
void KeepingError(Step step) {
    const DWORD error = ::GetLastError();
    step();
    ::SetLastError(error);
}

// ReadFile and WriteFile take at most a DWORD of bytes at a time.
constexpr std::size_t kMaxChunk = 1u << 30;

// All of bytes in as many writes as it takes; false with the error set on failure.
bool WriteAll(HANDLE file, const char* data, std::size_t size) {
    while (size > 0) {
        DWORD written = 0;
        if (!::WriteFile(file, data, static_cast<DWORD>(std::min(size, kMaxChunk)), &written, nullptr)) return false;
        if (written == 0) {
            ::SetLastError(ERROR_DISK_FULL);
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

bool SeekToEnd(HANDLE file) { return ::SetFilePointerEx(file, LARGE_INTEGER{}, nullptr, FILE_END) != 0; }

// Readers let a writer go on writing, so a data file can be read while a session
// adds rows to it.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// Writers let others read and open it; the lock, not the share mode, keeps out a
// second writer, so that it is told the file is in use rather than some sharing
// violation. No FILE_SHARE_DELETE: the file cannot be removed while it is written.
constexpr DWORD kShareWriting = FILE_SHARE_READ | FILE_SHARE_WRITE;

HANDLE OpenForWriting(const std::string& path, DWORD disposition) {
    return ::CreateFileW(Wide(path).c_str(), GENERIC_WRITE, kShareWriting, nullptr, disposition,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

std::string ErrorText(int code) {
    const DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    wchar_t* text = nullptr;
    // English where the system has it, as strerror gives it on Linux; the system's
    // own language otherwise.
    DWORD length = ::FormatMessageW(flags, nullptr, static_cast<DWORD>(code), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                                    reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    if (length == 0)
        length = ::FormatMessageW(flags, nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0,
                                  nullptr);
    if (length == 0) return "error " + std::to_string(static_cast<unsigned>(code));
    std::wstring wide(text, length);
    ::LocalFree(text);
    // The messages end in ".\r\n"; strerror's have neither.
    while (!wide.empty() && (wide.back() == L'\r' || wide.back() == L'\n' || wide.back() == L' ' || wide.back() == L'.'))
        wide.pop_back();
    return Utf8(wide);
}

std::filesystem::path PathFromUtf8(std::string_view utf8) { return std::filesystem::path(Wide(utf8)); }
std::string Utf8FromPath(const std::filesystem::path& path) { return Utf8(path.native()); }

std::string FolderOf(const std::string& path) {
    const bool drive = path.size() >= 2 && path[1] == ':';
    const auto slash = path.find_last_of("/\\");
    if (slash == std::string::npos) return drive ? path.substr(0, 2) : ".";
    // The root of a drive, or of the current drive, keeps its separator.
    if (slash == 0 || (drive && slash == 2)) return path.substr(0, slash + 1);
    return path.substr(0, slash);
}

namespace {

std::string KnownFolder(REFKNOWNFOLDERID id) {
    wchar_t* folder = nullptr;
    std::string utf8;
    if (SUCCEEDED(::SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &folder))) utf8 = Utf8(folder);
    ::CoTaskMemFree(folder);
    return utf8;
}

}  // namespace

std::string HomeFolder() {
    if (const wchar_t* profile = ::_wgetenv(L"USERPROFILE"); profile && *profile) return Utf8(profile);
    if (std::string folder = KnownFolder(FOLDERID_Profile); !folder.empty()) return folder;
    return "C:\\";
}

std::string DocumentsFolder() {
    if (std::string folder = KnownFolder(FOLDERID_Documents); !folder.empty()) return folder;
    return HomeFolder();
}

std::string TemporaryFolder() {
    wchar_t folder[MAX_PATH + 1];
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH) return HomeFolder();
    std::wstring text(folder, length);
    // GetTempPathW ends it with a backslash; the POSIX side gives none.
    if (text.size() > 3 && text.back() == L'\\') text.pop_back();
    return Utf8(text);
}

bool MakeFolders(const std::string& folder) {
    if (folder.empty()) {
        ::SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    std::string trimmed = folder;
    while (trimmed.size() > 1 && IsSeparator(trimmed.back())) trimmed.pop_back();
    const std::wstring wide = Wide(trimmed);
    if (::CreateDirectoryW(wide.c_str(), nullptr)) return true;
    DWORD error = ::GetLastError();
    if (error == ERROR_PATH_NOT_FOUND) {
        const std::string parent = FolderOf(trimmed);
        if (parent == trimmed || parent == "." || !MakeFolders(parent)) return false;
        if (::CreateDirectoryW(wide.c_str(), nullptr)) return true;
        error = ::GetLastError();
    }
    // A folder that is already there is fine; a file of that name is not.
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return true;
    ::SetLastError(error);
    return false;
}

FileCalls FileCalls::System() {
    return {[](Handle file, const void* data, std::size_t size) -> std::ptrdiff_t {
                DWORD written = 0;
                if (!::WriteFile(Win(file), data, static_cast<DWORD>(std::min(size, kMaxChunk)), &written, nullptr))
                    return -1;
                return static_cast<std::ptrdiff_t>(written);
            },
            [](Handle file) { return ::FlushFileBuffers(Win(file)) != 0; },
            [](Handle file, std::uint64_t size) {
                LARGE_INTEGER end;
                end.QuadPart = static_cast<LONGLONG>(size);
                // SetEndOfFile cuts at the file pointer, which stays there: the
                // next write goes on from the new end.
                return ::SetFilePointerEx(Win(file), end, nullptr, FILE_BEGIN) && ::SetEndOfFile(Win(file));
            }};
}

// The handles are opened for writing rather than for appending only, as SetEndOfFile
// needs write access; writing at the end follows from how they are used: the file
// pointer starts at the end, every write moves it on, and a cut leaves it at the new
// end. The lock keeps other writers out.
Handle CreateNew(const std::string& path, bool /*append*/) { return Ours(OpenForWriting(path, CREATE_NEW)); }

Handle OpenToAppend(const std::string& path) {
    const HANDLE file = OpenForWriting(path, OPEN_EXISTING);
    if (file == INVALID_HANDLE_VALUE) return kNoHandle;
    if (!SeekToEnd(file)) {
        KeepingError([&] { ::CloseHandle(file); });
        return kNoHandle;
    }
    return Ours(file);
}

Handle OpenToRead(const std::string& path) {
    return Ours(::CreateFileW(Wide(path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
}

void Close(Handle file) {
    if (file != kNoHandle) ::CloseHandle(Win(file));
}

std::ptrdiff_t ReadSome(Handle file, char* buffer, std::size_t size) {
    DWORD read = 0;
    if (::ReadFile(Win(file), buffer, static_cast<DWORD>(std::min(size, kMaxChunk)), &read, nullptr))
        return static_cast<std::ptrdiff_t>(read);
    // The writer of a pipe has closed it or let it go: that is its end, as on Linux.
    const DWORD error = ::GetLastError();
    if (error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED || error == ERROR_HANDLE_EOF) return 0;
    return -1;
}

bool Rewind(Handle file) { return ::SetFilePointerEx(Win(file), LARGE_INTEGER{}, nullptr, FILE_BEGIN) != 0; }

std::uint64_t SizeOnDisk(Handle file) {
    LARGE_INTEGER size{};
    if (::GetFileType(Win(file)) != FILE_TYPE_DISK || !::GetFileSizeEx(Win(file), &size) || size.QuadPart < 0) return 0;
    return static_cast<std::uint64_t>(size.QuadPart);
}

LockResult TryLock(Handle file) {
    // Windows locks are mandatory: a locked byte cannot be read or written through
    // any other handle. The lock therefore covers one byte far past any real end of
    // file, so that readers (ponzo-report, a resume check) still read the rows; it
    // keeps out only a second writer, who asks for the same byte.
    OVERLAPPED where{};
    where.Offset = 0xFFFFFFFEu;
    where.OffsetHigh = 0x7FFFFFFFu;
    if (::LockFileEx(Win(file), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &where))
        return LockResult::Locked;
    return ::GetLastError() == ERROR_LOCK_VIOLATION ? LockResult::InUse : LockResult::Failed;
}

bool IsRemoved(Handle file) {
    // Written files are opened without FILE_SHARE_DELETE, so nobody can remove one
    // while it is open; a file opened otherwise is removed once its delete is
    // pending.
    FILE_STANDARD_INFO info{};
    if (!::GetFileInformationByHandleEx(Win(file), FileStandardInfo, &info, sizeof info)) return false;
    return info.DeletePending != FALSE;
}

// NTFS journals its folders itself; there is no call to flush one.
void SyncFolder(const std::string& /*folder*/) {}

SaveResult WriteNewFile(const std::string& path, std::string_view bytes) {
    const HANDLE file = OpenForWriting(path, CREATE_NEW);
    if (file == INVALID_HANDLE_VALUE) return SaveResult::CannotCreate;
    const bool written = WriteAll(file, bytes.data(), bytes.size()) && ::FlushFileBuffers(file);
    KeepingError([&] { ::CloseHandle(file); });
    if (!written) {
        KeepingError([&] { ::DeleteFileW(Wide(path).c_str()); });
        return SaveResult::CannotWrite;
    }
    return SaveResult::Saved;
}

bool MoveReplacing(const std::string& from, const std::string& to) {
    return ::MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool RemoveFile(const std::string& path) { return ::DeleteFileW(Wide(path).c_str()) != 0; }

namespace {

// The path a symbolic link finally names, so that the file is replaced there and
// the link itself is kept.
std::wstring FinalPath(HANDLE file, const std::wstring& typed) {
    const DWORD length = ::GetFinalPathNameByHandleW(file, nullptr, 0, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) return typed;
    std::wstring path(length, L'\0');
    const DWORD written = ::GetFinalPathNameByHandleW(file, path.data(), length, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (written == 0 || written >= length) return typed;
    path.resize(written);
    return path;
}

std::wstring FolderOfWide(const std::wstring& path) { return Wide(FolderOf(Utf8(path))); }

// Devices (NUL, a serial port) and pipes cannot be replaced: they are written in place.
SaveResult WriteInPlace(const std::wstring& path, std::string_view bytes) {
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return SaveResult::CannotCreate;
    const bool written = WriteAll(file, bytes.data(), bytes.size());
    const bool closed = ::CloseHandle(file) != 0;
    return written && closed ? SaveResult::Saved : SaveResult::CannotWrite;
}

// A new file beside path under a name nobody uses, or INVALID_HANDLE_VALUE.
HANDLE CreateTemporaryBeside(const std::wstring& path, std::wstring& temp) {
    static std::atomic<unsigned> counter{0};
    const std::wstring folder = FolderOfWide(path);
    const std::wstring separator = folder.empty() || folder.back() == L'\\' || folder.back() == L'/' ? L"" : L"\\";
    for (int attempt = 0; attempt < 100; ++attempt) {
        wchar_t name[64];
        std::swprintf(name, 64, L".ponzo-save-%lu-%u-%llu.tmp", ::GetCurrentProcessId(), counter++,
                      static_cast<unsigned long long>(::GetTickCount64()));
        temp = folder + separator + name;
        const HANDLE file = ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_FILE_EXISTS) return file;
    }
    return INVALID_HANDLE_VALUE;
}

SaveResult Replace(const std::wstring& path, DWORD attributes, std::string_view bytes) {
    std::wstring temp;
    const HANDLE file = CreateTemporaryBeside(path, temp);
    if (file == INVALID_HANDLE_VALUE) return SaveResult::CannotCreate;
    const bool written = WriteAll(file, bytes.data(), bytes.size()) && ::FlushFileBuffers(file);
    const bool closed = ::CloseHandle(file) != 0;
    if (!written || !closed) {
        ::DeleteFileW(temp.c_str());
        return SaveResult::CannotWrite;
    }
    // The replaced file's own attributes (hidden, archive) stay with the name.
    if (attributes != INVALID_FILE_ATTRIBUTES)
        ::SetFileAttributesW(temp.c_str(), attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE |
                                                         FILE_ATTRIBUTE_NOT_CONTENT_INDEXED));
    if (!::MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        ::DeleteFileW(temp.c_str());
        return SaveResult::CannotCreate;
    }
    return SaveResult::Saved;
}

}  // namespace

SaveResult SaveReplacing(const std::string& typed, std::string_view bytes) {
    if (typed.empty() || IsSeparator(typed.back())) return SaveResult::CannotCreate;
    std::wstring path = Wide(typed);
    // Opened for nothing but its facts; this follows links and opens folders too.
    const HANDLE existing = ::CreateFileW(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                          FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (existing == INVALID_HANDLE_VALUE) {
        // Only a missing file is made; a missing folder or a name Windows refuses
        // cannot be created.
        if (::GetLastError() != ERROR_FILE_NOT_FOUND) return SaveResult::CannotCreate;
        return Replace(path, INVALID_FILE_ATTRIBUTES, bytes);
    }
    if (::GetFileType(existing) != FILE_TYPE_DISK) {
        ::CloseHandle(existing);
        return WriteInPlace(path, bytes);
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = ::GetFileInformationByHandle(existing, &info) != 0;
    const DWORD typedAttributes = ::GetFileAttributesW(path.c_str());
    if (known && typedAttributes != INVALID_FILE_ATTRIBUTES && (typedAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        path = FinalPath(existing, path);
    ::CloseHandle(existing);
    if (!known || (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)))
        return SaveResult::CannotCreate;
    return Replace(path, info.dwFileAttributes, bytes);
}

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
    // argv holds the command line in the ANSI code page, where Japanese names are
    // lost; the UTF-16 command line holds it whole.
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr) return {argv, argv + argc};
    std::vector<std::string> arguments;
    arguments.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) arguments.push_back(Utf8(wide[i]));
    ::LocalFree(wide);
    return arguments;
}

std::string ProgramPath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            return Utf8(path);
        }
        path.resize(path.size() * 2);  // cut short: a longer path than MAX_PATH
    }
}

std::string ProgramFolder() {
    const std::string self = ProgramPath();
    return self.empty() ? "." : FolderOf(self);
}

void* LoadModuleEntry(const std::string& modulePath, const char* symbol, std::string& why) {
    // The module's own folder is searched for the DLLs it needs, not the program's.
    const HMODULE module = ::LoadLibraryExW(Wide(modulePath).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (module == nullptr) {
        why = ErrorText(LastError());
        return nullptr;
    }
    const FARPROC entry = ::GetProcAddress(module, symbol);
    if (entry == nullptr) why = ErrorText(LastError());
    return reinterpret_cast<void*>(entry);
}

void UseBinaryStandardStreams() {
    // Without this the C runtime writes every "\n" as "\r\n", and a CSV or an SVG
    // sent to standard output would differ from Linux's.
    ::_setmode(::_fileno(stdin), _O_BINARY);
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stderr), _O_BINARY);
    // The messages are UTF-8; a console shows them as such only in its UTF-8 page.
    ::SetConsoleOutputCP(CP_UTF8);
}

}  // namespace ponzo::platform
