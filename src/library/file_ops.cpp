#include "library/file_ops.h"

#include "format/wave.h"
#include "library/library_error.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <system_error>

#if defined(_WIN32)
#include <io.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace padwright::fileops {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTemporarySuffix = ".padwright-tmp";

[[noreturn]] void fail(std::string_view verb, const fs::path& file, const fs::path& base,
                       std::error_code reason) {
    throw FileError(verb, FileError::relativeName(file, base), reason);
}

[[noreturn]] void fail(std::string_view verb, const fs::path& file, const fs::path& base,
                       int error) {
    fail(verb, file, base, std::error_code(error != 0 ? error : EIO, std::generic_category()));
}

void refuseFolder(const fs::path& target, const fs::path& base) {
    std::error_code ec;
    if (fs::is_directory(target, ec))
        fail("write", target, base, EISDIR);
}

// A fresh name beside the target for its temporary file.
fs::path temporaryFor(const fs::path& target) {
    static std::atomic<unsigned> counter{0};
    return target.parent_path() / ("." + target.filename().string() + "." +
                                   std::to_string(++counter) + std::string(kTemporarySuffix));
}

#if defined(_WIN32)

// Without POSIX descriptors: buffered writes, committed to disk before the rename.
class Output {
public:
    Output(const fs::path& target, const fs::path& base) : target_(target), base_(base) {
        for (;;) {
            path_ = temporaryFor(target);
            std::error_code ec;
            if (!fs::exists(path_, ec))
                break;
        }
        file_ = _wfopen(path_.c_str(), L"wb");
        if (file_ == nullptr)
            fail("write", target_, base_, errno);
    }
    ~Output() {
        if (file_ != nullptr)
            std::fclose(file_);
        if (!kept_) {
            std::error_code ignored;
            fs::remove(path_, ignored);
        }
    }
    void write(const char* data, std::size_t size) {
        if (std::fwrite(data, 1, size, file_) != size)
            fail("write", target_, base_, errno);
    }
    void commit() {
        if (std::fflush(file_) != 0 || _commit(_fileno(file_)) != 0)
            fail("write", target_, base_, errno);
        std::FILE* file = file_;
        file_ = nullptr;
        if (std::fclose(file) != 0)
            fail("write", target_, base_, errno);
        std::error_code ec;
        fs::rename(path_, target_, ec);
        if (ec)
            fail("write", target_, base_, ec);
        kept_ = true;
    }

private:
    fs::path target_, base_, path_;
    std::FILE* file_ = nullptr;
    bool kept_ = false;
};

void copyContents(const fs::path& source, const fs::path& sourceBase, Output& out) {
    std::FILE* in = _wfopen(source.c_str(), L"rb");
    if (in == nullptr)
        fail("read", source, sourceBase, errno);
    char buffer[1 << 16];
    for (;;) {
        std::size_t n = std::fread(buffer, 1, sizeof buffer, in);
        if (n > 0)
            out.write(buffer, n);
        if (n < sizeof buffer)
            break;
    }
    bool failed = std::ferror(in) != 0;
    int error = errno;
    std::fclose(in);
    if (failed)
        fail("read", source, sourceBase, error);
}

void syncFolder(const fs::path&) noexcept {}

#else

// A file descriptor closed on destruction.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) noexcept : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { reset(); }
    int get() const noexcept { return fd_; }
    void adopt(int fd) noexcept {
        reset();
        fd_ = fd;
    }
    // Closes now; returns the error number, or 0.
    int reset() noexcept {
        if (fd_ < 0)
            return 0;
        int result = ::close(fd_);
        fd_ = -1;
        return result == 0 ? 0 : errno;
    }

private:
    int fd_;
};

// Locks a temporary file while it is written, so a search for temporaries that interrupted
// writes left (in this process or another) passes it by. False when someone removed the file
// before the lock was taken. Where the file system has no locks it is written unlocked.
bool lockWhileWriting(int fd) noexcept {
    int result;
    do {
        result = ::flock(fd, LOCK_EX);
    } while (result != 0 && errno == EINTR);
    struct stat info {};
    return ::fstat(fd, &info) != 0 || info.st_nlink > 0;
}

// The temporary file beside a target: written, flushed, then renamed over the target, locked
// from its creation until then. Removed again unless committed.
class Output {
public:
    Output(const fs::path& target, const fs::path& base) : target_(target), base_(base) {
        struct stat existing {};
        mode_t mode = 0666;
        if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
            mode = existing.st_mode & 07777;
        for (;;) {
            path_ = temporaryFor(target);
            int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd >= 0) {
                file_.adopt(fd);
                if (lockWhileWriting(fd))
                    break;
                continue; // taken for a leftover between its creation and the lock: a new name
            }
            if (errno != EEXIST)
                fail("write", target_, base_, errno);
        }
        if (mode != 0666)
            ::fchmod(file_.get(), mode);
    }
    ~Output() {
        // Removed while still locked, so nobody else takes it for a leftover meanwhile.
        if (!kept_)
            ::unlink(path_.c_str());
        file_.reset();
    }
    void write(const char* data, std::size_t size) {
        while (size > 0) {
            ssize_t n = ::write(file_.get(), data, size);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                fail("write", target_, base_, errno);
            }
            data += n;
            size -= static_cast<std::size_t>(n);
        }
    }
    void commit() {
        if (::fsync(file_.get()) != 0)
            fail("write", target_, base_, errno);
        // The lock stays on a second handle until the rename: closing reports the last errors
        // of the write, which must come first.
        Descriptor lock(::dup(file_.get()));
        if (int error = file_.reset(); error != 0)
            fail("write", target_, base_, error);
        if (::rename(path_.c_str(), target_.c_str()) != 0)
            fail("write", target_, base_, errno);
        kept_ = true;
    }

private:
    fs::path target_, base_, path_;
    Descriptor file_;
    bool kept_ = false;
};

void copyContents(const fs::path& source, const fs::path& sourceBase, Output& out) {
    // Opened without waiting, so a pipe in place of the file cannot hang the copy; only a
    // regular file is copied (a device such as /dev/zero never ends).
    Descriptor in(::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (in.get() < 0)
        fail("read", source, sourceBase, errno);
    struct stat info {};
    if (::fstat(in.get(), &info) != 0)
        fail("read", source, sourceBase, errno);
    if (S_ISDIR(info.st_mode))
        fail("read", source, sourceBase, EISDIR);
    if (!S_ISREG(info.st_mode))
        fail("read", source, sourceBase, makeErrorCode(FileProblem::notRegularFile));
    char buffer[1 << 16];
    for (;;) {
        ssize_t n = ::read(in.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail("read", source, sourceBase, errno);
        }
        if (n == 0)
            break;
        out.write(buffer, static_cast<std::size_t>(n));
    }
}

// Makes a rename inside the folder durable. Not every file system supports it; that is no
// reason to fail a write that has already happened.
void syncFolder(const fs::path& folder) noexcept {
    Descriptor fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0)
        ::fsync(fd.get());
}

#endif

} // namespace

SpdDocument documentFor(const SpdNode& tree, const SpdDocument* read,
                        std::string_view lineSeparator, std::string_view trailingBytes) {
    SpdDocument document = read != nullptr
                               ? *read
                               : SpdDocument{{}, std::string(lineSeparator), std::string(trailingBytes)};
    document.root = tree;
    return document;
}

std::string zeroPadded(std::int64_t n, int digits) {
    char text[32];
    std::snprintf(text, sizeof text, "%0*lld", digits, static_cast<long long>(n));
    return text;
}

bool isPlainFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..")
        return false;
    if (name.find('/') != std::string_view::npos || name.find('\0') != std::string_view::npos)
        return false;
    return fs::path::preferred_separator == '/' ||
           name.find(static_cast<char>(fs::path::preferred_separator)) == std::string_view::npos;
}

std::string cardFileName(std::string_view name) {
    constexpr std::string_view kRefused = "?:*\"<>|\\";
    std::string safe(name);
    for (char& c : safe)
        if (static_cast<unsigned char>(c) < 0x20 || kRefused.find(c) != std::string_view::npos)
            c = '_';
    for (auto it = safe.rbegin(); it != safe.rend() && (*it == '.' || *it == ' '); ++it)
        *it = '_';
    return safe;
}

std::string lastComponent(std::string_view path) {
    std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::optional<fs::path> resolveInside(const fs::path& root, const fs::path& folder,
                                      std::string_view relative) {
    if (!isUsablePath(relative))
        return std::nullopt;
    std::error_code ec;
    const fs::path realRoot = fs::weakly_canonical(root, ec);
    if (ec)
        return std::nullopt;
    // A path that names the folder itself names no file.
    const fs::path normal = fs::path(std::string(relative)).lexically_normal();
    if (normal.empty() || normal == ".")
        return std::nullopt;
    fs::path joined = root / folder / normal;
    if (containment(joined, realRoot))
        return std::nullopt;
    return joined;
}

fs::path resolved(const fs::path& folder) {
    std::error_code ec;
    fs::path real = fs::weakly_canonical(folder, ec);
    return ec ? folder : real;
}

std::error_code containment(const fs::path& item, const fs::path& realBase) {
    std::error_code ec;
    fs::path real = fs::weakly_canonical(item, ec);
    if (ec)
        return ec;
    fs::path inside = real.lexically_relative(realBase);
    if (inside.empty() || *inside.begin() == "..")
        return makeErrorCode(FileProblem::leadsOutsideCard);
    return {};
}

void writeAtomically(const fs::path& target, std::string_view bytes, const fs::path& base) {
    refuseFolder(target, base);
    Output out(target, base);
    out.write(bytes.data(), bytes.size());
    out.commit();
    syncFolder(target.parent_path());
}

void copyAtomically(const fs::path& source, const fs::path& target, const fs::path& sourceBase,
                    const fs::path& base) {
    refuseFolder(target, base);
    Output out(target, base);
    copyContents(source, sourceBase, out);
    out.commit();
    syncFolder(target.parent_path());
}

void createFolders(const fs::path& folder, const fs::path& base) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec)
        fail("create", folder, base, ec);
    if (!fs::is_directory(folder, ec))
        fail("create", folder, base, ENOTDIR);
}

bool removeFile(const fs::path& file) noexcept {
    std::error_code ec;
    fs::file_status status = fs::symlink_status(file, ec);
    if (ec || !fs::exists(status) || fs::is_directory(status))
        return false;
    return fs::remove(file, ec) && !ec;
}

bool isFile(const fs::path& file) noexcept {
    std::error_code ec;
    return fs::is_regular_file(file, ec);
}

bool isTemporaryName(std::string_view fileName) {
    return fileName.size() > kTemporarySuffix.size() + 1 && fileName.front() == '.' &&
           fileName.ends_with(kTemporarySuffix);
}

#if !defined(_WIN32)
namespace {

// Removes a temporary file (relative to the folder at, or AT_FDCWD) that an unfinished write
// left. A running write holds its temporary locked from creation to rename, in any process on
// this machine, so only one that can be locked is taken for a leftover: its writer is gone (it
// crashed, was killed, or the power went). Where the lock cannot be taken for any reason, the
// file stays. Links, folders and special files are never touched.
void removeAbandoned(int at, const char* name) noexcept {
    Descriptor fd(::openat(at, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0)
        return;
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
        return;
    ::unlinkat(at, name, 0);
}

// Removes the temporary files among the entries of an open folder; closes it.
void removeTemporariesIn(DIR* dir) noexcept {
    while (const dirent* entry = ::readdir(dir)) {
        if (isTemporaryName(entry->d_name))
            removeAbandoned(::dirfd(dir), entry->d_name);
    }
    ::closedir(dir);
}

} // namespace
#endif

void removeTemporaries(const fs::path& folder) noexcept {
#if !defined(_WIN32)
    // Bank folders hold hundreds of entries: only the names are looked at, and only a
    // temporary's name costs a status call.
    if (DIR* dir = ::opendir(folder.c_str()))
        removeTemporariesIn(dir);
#else
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec)
        return;
    for (fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec)
            return;
        removeTemporaryFile(it->path());
    }
#endif
}

void removeTemporariesInSubfolders(const fs::path& folder,
                                   const std::function<bool(const fs::path&)>& linkStaysInside) noexcept {
#if !defined(_WIN32)
    // A subfolder that is no link lies inside the folder: it is opened relative to it, and
    // only a link costs resolving.
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN) {
            struct stat info {};
            if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            type = S_ISDIR(info.st_mode) ? DT_DIR : S_ISLNK(info.st_mode) ? DT_LNK : DT_REG;
        }
        if (type == DT_DIR) {
            const int fd =
                ::openat(::dirfd(dir), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0)
                continue;
            if (DIR* sub = ::fdopendir(fd))
                removeTemporariesIn(sub);
            else
                ::close(fd);
        } else if (type == DT_LNK) {
            const fs::path linked = folder / std::string(name);
            std::error_code ec;
            if (fs::is_directory(linked, ec) && linkStaysInside(linked))
                removeTemporaries(linked);
        }
    }
    ::closedir(dir);
#else
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec)
        return;
    for (fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec)
            return;
        std::error_code statusError;
        if (!it->is_directory(statusError))
            continue;
        if (!it->is_symlink(statusError) || linkStaysInside(it->path()))
            removeTemporaries(it->path());
    }
#endif
}

void removeTemporaryFile(const fs::path& file) noexcept {
    if (!isTemporaryName(file.filename().string()))
        return;
#if !defined(_WIN32)
    removeAbandoned(AT_FDCWD, file.c_str());
#else
    // A file that a running write has open cannot be removed there.
    std::error_code ec;
    if (fs::is_regular_file(fs::symlink_status(file, ec)))
        fs::remove(file, ec);
#endif
}

void copyTree(const fs::path& source, const fs::path& target, const fs::path& base) {
    std::error_code ec;
    fs::file_status status = fs::symlink_status(source, ec);
    if (ec)
        fail("read", source, base, ec);
    if (fs::is_regular_file(status)) {
        fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec);
        if (ec)
            fail("copy", source, base, ec);
        return;
    }
    if (!fs::is_directory(status))
        return;
    fs::create_directory(target, ec);
    if (ec)
        fail("create", target, base, ec);
    fs::directory_iterator it(source, ec);
    if (ec)
        fail("read", source, base, ec);
    for (fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec)
            fail("read", source, base, ec);
        copyTree(it->path(), target / it->path().filename(), base);
    }
}

fs::path besideName(const fs::path& target, std::string_view suffix) {
    return target.parent_path() / ("." + target.filename().string() + "." + std::string(suffix));
}

void replaceFolder(const fs::path& built, const fs::path& target) {
    const fs::path aside = besideName(target, "padwright-old");
    std::error_code ec;
    auto present = [](const fs::path& item) {
        std::error_code statusError;
        return fs::exists(fs::symlink_status(item, statusError));
    };
    // A set-aside backup without a target is the last good one (a crash came between the two
    // renames): put it back, and never remove it when that fails.
    if (!present(target) && present(aside)) {
        fs::rename(aside, target, ec);
        if (ec)
            fail("replace", target, {}, ec);
    }
    fs::remove_all(aside, ec);
    const bool hadTarget = present(target);
    if (hadTarget) {
        fs::rename(target, aside, ec);
        if (ec)
            fail("replace", target, {}, ec);
    }
    fs::rename(built, target, ec);
    if (ec) {
        std::error_code ignored;
        if (hadTarget)
            fs::rename(aside, target, ignored);
        fail("replace", target, {}, ec);
    }
    fs::remove_all(aside, ec);
    syncFolder(target.parent_path());
}

} // namespace padwright::fileops
