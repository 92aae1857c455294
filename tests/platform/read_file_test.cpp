// Reading a whole small file: every byte of a regular file of any size, of a pipe
// or device read in pieces, and a refusal past the limit that names it.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>

#include <thread>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <fstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "temp_folder.h"

namespace ponzo {
namespace {

std::string Pattern(std::size_t size) {
    std::string text(size, '\0');
    for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
    return text;
}

TEST(ReadSmallFile, ReadsEveryByteOfARegularFile) {
    testing_files::TempDir dir;
    // Empty, smaller than the first piece, at and around the 64 KiB piece, and large.
    for (const std::size_t size : {0u, 1u, 65535u, 65536u, 65537u, 300000u}) {
        const std::string path = dir.Path() + "/f" + std::to_string(size);
        const std::string bytes = Pattern(size);
        std::ofstream(path, std::ios::binary) << bytes;
        std::string why;
        const auto text = platform::ReadSmallFile(path, 1 << 20, why);
        ASSERT_TRUE(text) << size << ": " << why;
        EXPECT_TRUE(*text == bytes) << size;
    }
}

TEST(ReadSmallFile, RefusesWhatIsLargerThanTheLimit) {
    testing_files::TempDir dir;
    const std::string path = dir.Path() + "/big";
    std::ofstream(path, std::ios::binary) << Pattern((1 << 20) + 1);
    // A regular file by its size; a device that never ends by what it gave (Linux's
    // /dev/zero: Windows has no such device).
    std::vector<std::string> files{path};
    if (!platform::kIsWindows) files.push_back("/dev/zero");
    for (const std::string& file : files) {
        std::string why;
        EXPECT_FALSE(platform::ReadSmallFile(file, 1 << 20, why)) << file;
        EXPECT_EQ(why, "larger than 1 MiB") << file;
    }
    std::string why;
    EXPECT_TRUE(platform::ReadSmallFile(path, (1 << 20) + 1, why)) << why;
}

#ifdef _WIN32
// A named pipe, filled by another thread in small writes: its size is unknown until
// the writer closes it.
TEST(ReadSmallFile, ReadsAPipeInPieces) {
    const std::string bytes = Pattern(200000);
    const std::string name = "\\\\.\\pipe\\ponzo-read-test-" + std::to_string(GetCurrentProcessId());
    const HANDLE pipe = CreateNamedPipeA(name.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 65536, 0, 0,
                                         nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE) << GetLastError();
    bool wroteAll = false;
    std::thread writer([&] {
        std::size_t done = 0;
        if (ConnectNamedPipe(pipe, nullptr) || GetLastError() == ERROR_PIPE_CONNECTED) {
            while (done < bytes.size()) {
                const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(5000, bytes.size() - done));
                DWORD n = 0;
                if (!WriteFile(pipe, bytes.data() + done, piece, &n, nullptr) || n == 0) break;
                done += n;
            }
        }
        wroteAll = done == bytes.size();
        // Closed, not disconnected: the reader still gets what is in the pipe, then its end.
        CloseHandle(pipe);
    });
    std::string why;
    const auto text = platform::ReadSmallFile(name, 1 << 20, why);
    writer.join();
    EXPECT_TRUE(wroteAll) << "the writer could not write all";
    ASSERT_TRUE(text) << why;
    EXPECT_TRUE(*text == bytes);
}
#else
TEST(ReadSmallFile, ReadsAPipeInPieces) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const std::string bytes = Pattern(200000);
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        close(fds[0]);
        for (std::size_t done = 0; done < bytes.size();) {
            const ssize_t n = write(fds[1], bytes.data() + done, std::min<std::size_t>(5000, bytes.size() - done));
            if (n <= 0) _exit(1);
            done += static_cast<std::size_t>(n);
        }
        _exit(0);
    }
    close(fds[1]);
    std::string why;
    const auto text = platform::ReadSmallFile("/proc/self/fd/" + std::to_string(fds[0]), 1 << 20, why);
    close(fds[0]);
    int status = 0;
    waitpid(writer, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the writer could not write all";
    ASSERT_TRUE(text) << why;
    EXPECT_TRUE(*text == bytes);
}
#endif

TEST(ReadSmallFile, SaysWhyAFileCannotBeOpened) {
    std::string why;
    EXPECT_FALSE(platform::ReadSmallFile("/nonexistent/ponzo/file", 1 << 20, why));
    // The system's own words: Windows says the folder is missing (ERROR_PATH_NOT_FOUND).
    EXPECT_EQ(why, platform::kIsWindows ? platform::ErrorText(3) : "No such file or directory");
}

}  // namespace
}  // namespace ponzo
