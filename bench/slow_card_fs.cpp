// A read-only view of a folder through FUSE that waits a fixed time before it answers each
// request that would reach a card, and answers one request at a time: a card behind a USB card
// reader. The kernel caches nothing, so every open of the view pays the delay again.
//
//   padwright_slow_card SOURCE MOUNTPOINT MICROSECONDS
//
// Runs in the foreground until the view is unmounted (fusermount3 -u MOUNTPOINT).
#define FUSE_USE_VERSION 31
#include <fuse.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string source;
long delayMicroseconds = 0;

// The time one request takes on the reader.
void waitForTheCard() {
    timespec wait{delayMicroseconds / 1000000, (delayMicroseconds % 1000000) * 1000};
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

std::string inSource(const char* path) {
    return source + path;
}

void* init(fuse_conn_info*, fuse_config* config) {
    config->entry_timeout = 0;
    config->attr_timeout = 0;
    config->negative_timeout = 0;
    config->direct_io = 1;
    config->kernel_cache = 0;
    config->use_ino = 1;
    return nullptr;
}

int getattr(const char* path, struct stat* info, fuse_file_info*) {
    waitForTheCard();
    return ::lstat(inSource(path).c_str(), info) == 0 ? 0 : -errno;
}

int readlink(const char* path, char* target, std::size_t size) {
    waitForTheCard();
    const ssize_t n = ::readlink(inSource(path).c_str(), target, size - 1);
    if (n < 0)
        return -errno;
    target[n] = '\0';
    return 0;
}

int opendir(const char* path, fuse_file_info* file) {
    waitForTheCard();
    DIR* dir = ::opendir(inSource(path).c_str());
    if (dir == nullptr)
        return -errno;
    file->fh = reinterpret_cast<std::uintptr_t>(dir);
    return 0;
}

int readdir(const char*, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info* file,
            fuse_readdir_flags) {
    waitForTheCard();
    DIR* dir = reinterpret_cast<DIR*>(file->fh);
    ::rewinddir(dir);
    while (const dirent* entry = ::readdir(dir)) {
        struct stat info {};
        info.st_ino = entry->d_ino;
        info.st_mode = static_cast<mode_t>(DTTOIF(entry->d_type));
        if (fill(buffer, entry->d_name, &info, 0, static_cast<fuse_fill_dir_flags>(0)) != 0)
            break;
    }
    return 0;
}

int releasedir(const char*, fuse_file_info* file) {
    ::closedir(reinterpret_cast<DIR*>(file->fh));
    return 0;
}

int open(const char* path, fuse_file_info* file) {
    waitForTheCard();
    if ((file->flags & O_ACCMODE) != O_RDONLY)
        return -EROFS;
    const int fd = ::open(inSource(path).c_str(), file->flags);
    if (fd < 0)
        return -errno;
    file->fh = static_cast<std::uint64_t>(fd);
    file->direct_io = 1;
    return 0;
}

int read(const char*, char* buffer, std::size_t size, off_t offset, fuse_file_info* file) {
    waitForTheCard();
    const ssize_t n = ::pread(static_cast<int>(file->fh), buffer, size, offset);
    return n < 0 ? -errno : static_cast<int>(n);
}

int release(const char*, fuse_file_info* file) {
    ::close(static_cast<int>(file->fh));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s SOURCE MOUNTPOINT MICROSECONDS\n", argv[0]);
        return 2;
    }
    char real[PATH_MAX];
    if (::realpath(argv[1], real) == nullptr) {
        std::perror(argv[1]);
        return 2;
    }
    source = real;
    delayMicroseconds = std::strtol(argv[3], nullptr, 10);
    // Sleeps end as close to the delay as the kernel can, not up to 50 µs later.
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);

    fuse_operations operations{};
    operations.init = init;
    operations.getattr = getattr;
    operations.readlink = readlink;
    operations.opendir = opendir;
    operations.readdir = readdir;
    operations.releasedir = releasedir;
    operations.open = open;
    operations.read = read;
    operations.release = release;
    // In the foreground, one request at a time, read-only.
    char name[] = "padwright_slow_card";
    char foreground[] = "-f";
    char single[] = "-s";
    char option[] = "-o";
    char options[] = "ro,fsname=padwright_slow_card";
    char* fuseArguments[] = {name, foreground, single, option, options, argv[2], nullptr};
    return fuse_main(6, fuseArguments, &operations, nullptr);
}
