#pragma once
// Folders for tests that write files: a fresh temporary folder, and a small disk
// that fills up. Shared by every test that writes files, on Linux and on Windows.
#ifndef _WIN32
#include <sys/mount.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>

namespace ponzo::testing_files {

// A path as UTF-8 text, on every system.
inline std::string Utf8Text(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return {reinterpret_cast<const char*>(text.data()), text.size()};
}

// Sets an environment variable of this process, or removes it (nullopt).
inline void SetEnvironment(const char* name, const std::optional<std::string>& value) {
#ifdef _WIN32
    _putenv_s(name, value ? value->c_str() : "");  // an empty value removes it
#else
    if (value) setenv(name, value->c_str(), 1);
    else unsetenv(name);
#endif
}

// A fresh folder under the system's temporary folder, made under a name nobody
// has, removed with everything in it afterwards.
class TempDir {
public:
    explicit TempDir(const std::string& prefix = "ponzo-test") {
        const std::filesystem::path temp = std::filesystem::temp_directory_path();
        std::random_device seed;
        std::mt19937_64 random(seed());
        for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
            const std::filesystem::path folder = temp / (prefix + "-" + std::to_string(random() % 1000000000000u));
            std::error_code ec;
            if (std::filesystem::create_directory(folder, ec)) path_ = Utf8Text(folder);
            else if (ec) throw std::runtime_error("cannot make a folder in " + Utf8Text(temp) + ": " + ec.message());
        }
        if (path_.empty()) throw std::runtime_error("no free folder name in " + Utf8Text(temp));
    }
    ~TempDir() {
        namespace fs = std::filesystem;
        const fs::path folder = FsPath();
        std::error_code ec;
        fs::remove_all(folder, ec);
        if (!ec) return;
        // Windows removes no read-only file: make what the test left read-only
        // writable (never through a link, which may lead out of the folder), then
        // remove again.
        for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            std::error_code ignored;
            if (!it->is_symlink(ignored))
                fs::permissions(it->path(), fs::perms::owner_write, fs::perm_options::add | fs::perm_options::nofollow,
                                ignored);
        }
        fs::remove_all(folder, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The folder's name in UTF-8, and as a path (made from the UTF-8, which
    // Windows' narrow paths would not read as such).
    const std::string& Path() const { return path_; }
    std::filesystem::path FsPath() const { return std::u8string(path_.begin(), path_.end()); }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// A disk too small for what is written to it: a tmpfs of the given size mounted on
// a new folder, unmounted afterwards. Only root can mount, and only on Linux;
// otherwise Reason() says why there is none, for the test to skip.
class SmallDisk {
public:
    SmallDisk(const std::string& mountPoint, const std::string& size) : path_(mountPoint) {
        std::filesystem::create_directory(path_);
#ifdef _WIN32
        reason_ = "Windows has no small disk to mount (tmpfs) for a test";
        (void)size;
        return;
#else
        if (geteuid() != 0) {
            reason_ = "not root: cannot mount a small tmpfs";
            return;
        }
        const std::string options = "size=" + size;
        if (mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) != 0) {
            reason_ = "mount -t tmpfs -o " + options + " failed: " + std::strerror(errno);
            return;
        }
        mounted_ = true;
#endif
    }
    ~SmallDisk() {
#ifndef _WIN32
        if (mounted_) umount2(path_.c_str(), MNT_DETACH);
#endif
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Mounted() const { return mounted_; }
    const std::string& Reason() const { return reason_; }

private:
    std::string path_;
    std::string reason_;
    bool mounted_ = false;
};

}  // namespace ponzo::testing_files
