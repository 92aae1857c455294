#pragma once
// Folders for tests that write files: a fresh temporary folder, and a small disk
// that fills up. Shared by the save, session and window tests.
#include <stdlib.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace ponzo::testing_files {

// A fresh folder from mkdtemp, removed with everything in it afterwards.
class TempDir {
public:
    explicit TempDir(const std::string& prefix = "ponzo-test") {
        std::string name = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (mkdtemp(name.data()) == nullptr)
            throw std::runtime_error(std::string("mkdtemp: ") + std::strerror(errno));
        path_ = name;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// A disk too small for what is written to it: a tmpfs of the given size mounted on
// a new folder, unmounted afterwards. Only root can mount; otherwise Reason() says
// why there is none, for the test to skip.
class SmallDisk {
public:
    SmallDisk(const std::string& mountPoint, const std::string& size) : path_(mountPoint) {
        std::filesystem::create_directory(path_);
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
    }
    ~SmallDisk() {
        if (mounted_) umount2(path_.c_str(), MNT_DETACH);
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
