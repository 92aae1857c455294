#pragma once
// A program run in a process of its own, as a user's shell would run it: its exit
// status and what it wrote to standard output and standard error. On Linux through
// posix_spawn, on Windows through CreateProcessW with a command line quoted so that
// the program's own reading of it gives back the arguments exactly.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

#include <filesystem>
#include <string>
#include <vector>

#include "read_file.h"

namespace ponzo::testing_support {

struct RunResult {
    int status = -1;  // the exit status; -1 when the program did not exit by itself
    std::string out, err;
};

// Also for the tests that read back the files a program wrote.
using testing_files::ReadFile;

#ifdef _WIN32

inline std::wstring WideText(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int size = static_cast<int>(utf8.size());
    std::wstring wide(static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0)), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), static_cast<int>(wide.size()));
    return wide;
}

inline std::string Utf8Text(const std::wstring& wide) {
    if (wide.empty()) return {};
    const int size = static_cast<int>(wide.size());
    std::string utf8(
        static_cast<std::size_t>(WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr)),
        '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), static_cast<int>(utf8.size()), nullptr, nullptr);
    return utf8;
}

// One argument as CommandLineToArgvW and the C runtime read it back: quoted when it
// is empty or holds a blank or a quote; a quote escaped with a backslash, and the
// backslashes before a quote (or before the closing one) doubled.
inline void AppendQuoted(std::wstring& line, const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += arg;
        return;
    }
    line += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

// The environment of this process, as NAME=value texts in UTF-8.
inline std::vector<std::string> CurrentEnvironment() {
    std::vector<std::string> env;
    wchar_t* block = GetEnvironmentStringsW();
    for (const wchar_t* e = block; *e; e += wcslen(e) + 1)
        if (*e != L'=') env.push_back(Utf8Text(e));  // "=C:=C:\..." are cmd's own entries
    FreeEnvironmentStringsW(block);
    return env;
}

inline HANDLE InheritableFile(const std::filesystem::path& path) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

// Runs `program` with `args` and exactly the environment `env`. Its output goes
// through the files stdout and stderr in `folder`, so a large output cannot block
// it on a full pipe.
inline RunResult RunProgram(const char* program, const std::vector<std::string>& args,
                            const std::filesystem::path& folder, const std::vector<std::string>& env) {
    std::wstring line;
    AppendQuoted(line, WideText(program));
    for (const auto& a : args) {
        line += L' ';
        AppendQuoted(line, WideText(a));
    }
    std::wstring block;
    for (const auto& e : env) block += WideText(e) + L'\0';
    block += L'\0';

    const std::filesystem::path outPath = folder / "stdout", errPath = folder / "stderr";
    RunResult result;
    const HANDLE out = InheritableFile(outPath), err = InheritableFile(errPath);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    const bool started = out != INVALID_HANDLE_VALUE && err != INVALID_HANDLE_VALUE &&
                         CreateProcessW(WideText(program).c_str(), line.data(), nullptr, nullptr, TRUE,
                                        CREATE_UNICODE_ENVIRONMENT, block.data(), nullptr, &startup, &process);
    const DWORD why = GetLastError();
    CloseHandle(out);
    CloseHandle(err);
    EXPECT_TRUE(started) << program << ": error " << why;
    if (!started) return result;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    if (GetExitCodeProcess(process.hProcess, &code)) result.status = static_cast<int>(code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    result.out = ReadFile(outPath);
    result.err = ReadFile(errPath);
    return result;
}

#else

// The environment of this process, as NAME=value texts.
inline std::vector<std::string> CurrentEnvironment() {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    return env;
}

// Runs `program` with `args` and exactly the environment `env`. Its output goes
// through the files stdout and stderr in `folder`, so a large output cannot block
// it on a full pipe.
inline RunResult RunProgram(const char* program, const std::vector<std::string>& args,
                            const std::filesystem::path& folder, const std::vector<std::string>& env) {
    std::vector<char*> argv{const_cast<char*>(program)}, envp;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    const std::filesystem::path outPath = folder / "stdout", errPath = folder / "stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    RunResult result;
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(spawned, 0) << program;
    if (spawned != 0) return result;
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    result.out = ReadFile(outPath);
    result.err = ReadFile(errPath);
    return result;
}

#endif

}  // namespace ponzo::testing_support
