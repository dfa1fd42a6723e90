#include "library/roland_library.h"

#include "format/unicode.h"
#include "library/file_ops.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <iterator>
#include <limits>
#include <memory>
#include <set>
#include <thread>
#include <utility>

#ifdef _WIN32
#include <fstream>
#include <iterator>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace padwright {

namespace fs = std::filesystem;

// What an open shares with the threads that read the card: the cancel flag they check, and the
// progress they report. A synchronous load has one that is never cancelled and reports to no one.
struct OpenControl {
    static constexpr std::size_t kUnknown = std::numeric_limits<std::size_t>::max();

    std::atomic<bool> cancelled{false};
    std::atomic<std::size_t> filesRead{0};
    std::atomic<std::size_t> fileCount{kUnknown};
    // Called on a reading thread after the progress moved; may be empty.
    std::function<void()> progressed;

    // Progress is only shown: a report that fails is dropped.
    void report() const noexcept {
        if (!progressed)
            return;
        try {
            progressed();
        } catch (...) {
        }
    }
};

// Thrown by the read phase of a cancelled open.
struct OpenCancelled {};

// Everything an open reads, ready to replace the card state.
struct CardRead {
    fs::path root;
    std::vector<Kit> kits;
    std::vector<Wave> waves;
    TagList tagList;
    std::map<std::int64_t, SpdDocument> kitDocs;
    std::map<std::int64_t, SpdDocument> waveDocs;
    SpdDocument tagListDoc;
    std::vector<fs::path> temporaries;
    std::set<std::string> unread;
    // What the reading needed (the listed folders, still open, and the jobs), let go in the
    // background after the card is installed.
    std::shared_ptr<void> leftFromOpen;
};

namespace {

std::atomic<std::size_t> loadThreadLimit{0};

// The most threads a load uses: the machine's cores, or the limit a tool set.
std::size_t loadThreadCeiling() noexcept {
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t limit = loadThreadLimit.load(std::memory_order_relaxed);
    return limit == 0 ? cores : std::min(cores, limit);
}

void checkCancelled(const OpenControl& control) {
    if (control.cancelled.load(std::memory_order_relaxed))
        throw OpenCancelled{};
}

// The folder's entries in the order the file system lists them; empty when it cannot be listed.
// Each entry knows from the listing whether it is a symbolic link.
std::vector<fs::directory_entry> listFolder(const fs::path& folder) {
    std::vector<fs::directory_entry> entries;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec)
        return entries;
    for (fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec)
            break;
        entries.push_back(*it);
    }
    return entries;
}

bool itemExists(const fs::path& item) {
    std::error_code ec;
    return fs::exists(item, ec);
}

bool isFolder(const fs::path& item) {
    std::error_code ec;
    return fs::is_directory(item, ec);
}

// The number in a name, read as element values are: an optional sign, then digits.
std::optional<std::int64_t> numberIn(std::string_view text) {
    return SpdNode::parseInteger(text);
}

// A file name's extension must be exactly "spd" (as a path's extension: the dot is not the
// name's first character); returns the name without it.
std::optional<std::string_view> spdStem(std::string_view name) {
    constexpr std::string_view kExtension = ".spd";
    if (name.size() <= kExtension.size() || !name.ends_with(kExtension))
        return std::nullopt;
    return name.substr(0, name.size() - kExtension.size());
}

// One entry of a listed folder.
struct ListedEntry {
    std::string name;
    bool isLink = false;    // as the listing says, without following it
    bool isRegular = false; // the listing says it is a regular file (not a link to one)
};

// How many listed folders a load keeps open, well below the usual limit of open files.
class OpenFolderBudget {
  public:
    bool take() noexcept { return left_.fetch_sub(1, std::memory_order_relaxed) > 0; }

  private:
    std::atomic<int> left_{256};
};

// A folder's entries in the order the file system lists them; empty when it cannot be listed.
// Only names are looked at, so listing thousands of files costs little. On POSIX systems the
// folder stays open while the budget allows, and its files are opened relative to it instead of
// walking the whole path again for each one. A folder listed in an open parent is opened
// relative to it, for the same reason.
class ListedFolder {
public:
  ListedFolder(fs::path folder, [[maybe_unused]] OpenFolderBudget& budget,
               [[maybe_unused]] const ListedFolder* parent = nullptr)
      : path_(std::move(folder)) {
#ifdef _WIN32
        std::error_code ec;
        fs::directory_iterator it(path_, ec);
        if (ec)
            return;
        for (fs::directory_iterator end; it != end; it.increment(ec)) {
            if (ec)
                break;
            std::error_code linkError;
            entries_.push_back({it->path().filename().string(), it->is_symlink(linkError), false});
        }
#else
        if (parent != nullptr && parent->descriptor() >= 0) {
            const int fd = ::openat(parent->descriptor(), path_.filename().c_str(),
                                    O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (fd < 0)
                return;
            dir_ = ::fdopendir(fd);
            if (dir_ == nullptr) {
                ::close(fd);
                return;
            }
        } else {
            dir_ = ::opendir(path_.c_str());
            if (dir_ == nullptr)
                return;
        }
        while (const dirent* entry = ::readdir(dir_)) {
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            bool link = entry->d_type == DT_LNK;
            if (entry->d_type == DT_UNKNOWN) {
                struct stat info {};
                link = ::fstatat(::dirfd(dir_), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                       S_ISLNK(info.st_mode);
            }
            entries_.push_back({std::string(name), link, entry->d_type == DT_REG});
        }
        if (!budget.take()) {
            ::closedir(dir_);
            dir_ = nullptr;
        }
#endif
  }
    ListedFolder(const ListedFolder&) = delete;
    ListedFolder& operator=(const ListedFolder&) = delete;
    ~ListedFolder() {
#ifndef _WIN32
        if (dir_ != nullptr)
            ::closedir(dir_);
#endif
    }

    const fs::path& path() const noexcept { return path_; }
    const std::vector<ListedEntry>& entries() const noexcept { return entries_; }
#ifndef _WIN32
    // The open folder to open its files relative to, or -1.
    int descriptor() const noexcept {
        return dir_ != nullptr ? ::dirfd(dir_) : -1;
    }
#endif

private:
    fs::path path_;
    std::vector<ListedEntry> entries_;
#ifndef _WIN32
    DIR* dir_ = nullptr;
#endif
};

// No card file comes near this; a larger one is refused rather than read into memory.
constexpr std::size_t kMaxCardFileBytes = 16u << 20;

using DocumentTable = std::map<std::int64_t, SpdDocument>;

// One file to read and parse, with what came of it.
struct FileJob {
    FileJob(const ListedFolder* folder, std::string name, std::int64_t key, std::error_code refusal,
            bool listedRegular = false)
        : folder(folder), name(std::move(name)), key(key), refusal(refusal), listedRegular(listedRegular) {}

    const ListedFolder* folder = nullptr; // the folder it was listed in; none: name is the path
    std::string name;
    std::int64_t key = 0;    // in its document table: the kit slot or the sample's globalIndex
    std::error_code refusal; // a link out of the card or a loop of links: refused, not read
    // The listing said it is a regular file, so it is opened without following a link and read
    // without asking its size first.
    bool listedRegular = false;
    // The document, already in a node of its table, made on the thread that parsed it, so
    // building the tables only links nodes.
    DocumentTable::node_type document;
    SpdNode root; // a second handle on the document's root, for the model
    std::exception_ptr error;

    fs::path file() const { return folder != nullptr ? folder->path() / name : fs::path(name); }
};

// Reads a whole file with plain system calls: stdio streams share one process-wide lock, which
// threads reading thousands of small files at once would queue on.
std::string readBytes(const FileJob& job, const fs::path& root) {
    auto failWith = [&](std::error_code reason) {
        return FileError("read", FileError::relativeName(job.file(), root), reason);
    };
    auto fail = [&](int error) { return failWith(std::error_code(error, std::generic_category())); };
#ifdef _WIN32
    std::ifstream in(job.file(), std::ios::binary);
    if (!in)
        throw fail(errno != 0 ? errno : EIO);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        throw fail(EIO);
    return bytes;
#else
    // Opened without waiting, so a pipe in place of a card file cannot hang the load; only a
    // regular file of sane size is read (a device such as /dev/zero never ends).
    constexpr int kFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
    const int at = job.folder != nullptr ? job.folder->descriptor() : -1;
    // A file the listing called regular is not asked what it is: on a card reader that answers
    // one request at a time each request counts. It is opened without following a link (the
    // listing saw none) and read with the size bound, and a read that returns fewer bytes than
    // asked ends it. Whatever took its place since the listing is refused or bounded all the
    // same: a folder fails the read, a pipe opened without waiting reads as empty or fails, and
    // nothing is read past the bound.
    const bool listedRegular = job.listedRegular && at >= 0;
    const int fd = at >= 0 ? ::openat(at, job.name.c_str(), listedRegular ? kFlags | O_NOFOLLOW : kFlags)
                           : ::open(job.file().c_str(), kFlags);
    if (fd < 0)
        throw fail(errno);
    auto refuse = [&](std::error_code reason) {
        ::close(fd);
        return failWith(reason);
    };
    // Reads to the end, never more than one byte past the bound, into one buffer per reading
    // thread, so a small file costs no zero-filled allocation. A read that returns fewer bytes
    // than asked ends the file; when its size is known, only once that size is read.
    auto readToEnd = [&](std::optional<std::size_t> expected) {
        constexpr std::size_t kFirstRead = 64u << 10;
        thread_local std::vector<char> buffer;
        const std::size_t first = std::min(expected ? *expected + 1 : kFirstRead, kMaxCardFileBytes + 1);
        if (buffer.size() < first)
            buffer.resize(first);
        std::size_t done = 0;
        for (;;) {
            if (done == buffer.size())
                buffer.resize(std::min(buffer.size() * 2, kMaxCardFileBytes + 1));
            const std::size_t asked = buffer.size() - done;
            const ssize_t n = ::read(fd, buffer.data() + done, asked);
            if (n == 0)
                break;
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                throw refuse(std::error_code(errno, std::generic_category()));
            }
            done += static_cast<std::size_t>(n);
            // Also a file that grows while it is read.
            if (done > kMaxCardFileBytes)
                throw refuse(makeErrorCode(FileProblem::tooLarge));
            if (static_cast<std::size_t>(n) < asked && (!expected || done == *expected))
                break;
        }
        ::close(fd);
        std::string bytes(buffer.data(), done);
        if (buffer.size() > (1u << 20))
            std::vector<char>(kFirstRead).swap(buffer); // a rare large file does not pin its memory
        return bytes;
    };
    if (listedRegular)
        return readToEnd(std::nullopt);
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        throw refuse(std::error_code(errno, std::generic_category()));
    if (S_ISDIR(info.st_mode))
        throw refuse(std::error_code(EISDIR, std::generic_category()));
    if (!S_ISREG(info.st_mode))
        throw refuse(makeErrorCode(FileProblem::notRegularFile));
    if (static_cast<std::uintmax_t>(info.st_size) > kMaxCardFileBytes)
        throw refuse(makeErrorCode(FileProblem::tooLarge));
    return readToEnd(static_cast<std::size_t>(info.st_size));
#endif
}

FileError refused(const fs::path& item, const fs::path& root, std::error_code reason) {
    return FileError("read", FileError::relativeName(item, root), reason);
}

// The card files of one folder: the kits, the samples of one bank, or the tag list alone.
struct FileGroup {
    std::unique_ptr<ListedFolder> folder; // none for the tag list
    std::int64_t bank = 0;
    std::vector<FileJob> jobs;
    std::vector<std::int64_t> numbers; // per job: the kit slot, or the sample's file number
    std::vector<fs::path> temporaries; // left by interrupted writes
    std::vector<fs::path> unread;      // skipped, with a name the system writes files by
    std::exception_ptr listingError;
};

enum class GroupKind { kits, bank };

// True when the text is one or more ASCII digits.
bool allDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// True when a skipped entry's name, without regard to case, has the form of the files the
// system writes into the folder ("kit007.spd", "07.spd"): on a card that ignores case, writing
// such a file would replace the entry.
bool namesAWrittenFile(std::string_view name, GroupKind kind) {
    const std::string folded = unicode::fileNameKey(name);
    auto stem = spdStem(folded);
    if (!stem)
        return false;
    if (kind == GroupKind::kits)
        return stem->starts_with("kit") && allDigits(stem->substr(3));
    return allDigits(*stem);
}

// Lists the group's folder and picks its card files by name. Whether an entry is a link that
// leads out of the card is asked of leadsOutside. A folder whose parent is open is opened
// relative to it.
template <class LinkCheck>
void listGroup(FileGroup& group, const fs::path& folder, GroupKind kind, OpenFolderBudget& budget,
               const LinkCheck& leadsOutside, const ListedFolder* parent = nullptr) {
    group.folder = std::make_unique<ListedFolder>(folder, budget, parent);
    const ListedFolder& listed = *group.folder;
    for (const ListedEntry& entry : listed.entries()) {
        auto skip = [&] {
            if (namesAWrittenFile(entry.name, kind))
                group.unread.push_back(listed.path() / entry.name);
        };
        auto stem = spdStem(entry.name);
        if (!stem) {
            if (!entry.isLink && fileops::isTemporaryName(entry.name))
                group.temporaries.push_back(listed.path() / entry.name);
            else
                skip();
            continue;
        }
        if (kind == GroupKind::kits && !stem->starts_with("kit")) {
            skip();
            continue;
        }
        auto number = numberIn(kind == GroupKind::kits ? stem->substr(3) : *stem);
        // A sample number whose globalIndex would not fit 64 bits is no number the card can use.
        if (!number || (kind == GroupKind::bank && !Wave::checkedGlobalIndex(group.bank, *number))) {
            skip();
            continue;
        }
        group.numbers.push_back(*number);
        group.jobs.emplace_back(&listed, entry.name,
                                kind == GroupKind::kits ? *number : Wave::makeGlobalIndex(group.bank, *number),
                                leadsOutside(listed, entry), entry.isRegular);
    }
}

// Lists the bank folders not listed yet (groups first … last − 1), then reads and parses every
// file of every group, spread over the machine's cores on the process's worker threads: each
// thread lists one bank folder at a time until all are listed, then takes one file at a time.
// Reading order is the groups' order; files after the first failure in that order may be
// skipped. The caller reports the first failure in order, so the outcome is that of listing and
// reading them one by one.
template <class LinkCheck>
void readAll(std::vector<FileGroup>& groups, std::size_t first, std::size_t last,
             const std::vector<fs::path>& bankPaths, const ListedFolder& bankParent, const fs::path& root,
             OpenFolderBudget& budget, const LinkCheck& leadsOutside, OpenControl& control,
             BackgroundWork& workers) {
    if (last > first) {
        std::atomic<std::size_t> nextFolder{first};
        workers.parallel(std::min(loadThreadCeiling(), last - first), [&] {
            for (std::size_t g; (g = nextFolder.fetch_add(1, std::memory_order_relaxed)) < last;) {
                if (control.cancelled.load(std::memory_order_relaxed))
                    return; // the folders left stay unlisted; the caller drops the result
                try {
                    listGroup(groups[g], bankPaths[g - first], GroupKind::bank, budget, leadsOutside, &bankParent);
                } catch (...) {
                    groups[g].listingError = std::current_exception();
                }
            }
        });
    }

    // Where each group's files start in reading order.
    std::vector<std::size_t> starts(groups.size() + 1, 0);
    for (std::size_t g = 0; g < groups.size(); ++g)
        starts[g + 1] = starts[g] + groups[g].jobs.size();
    control.fileCount.store(starts.back());
    auto jobAt = [&](std::size_t i) -> FileJob& {
        const std::size_t g =
            static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), i) - starts.begin()) - 1;
        return groups[g].jobs[i - starts[g]];
    };

    constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> firstFailure{kNone};
    const std::size_t total = starts.back();
    workers.parallel(RolandLibrary::loadThreadCount(total), [&] {
        for (;;) {
            std::size_t i = next.fetch_add(1, std::memory_order_relaxed);
            if (i >= total || i > firstFailure.load(std::memory_order_relaxed) ||
                control.cancelled.load(std::memory_order_relaxed))
                return;
            FileJob& job = jobAt(i);
            try {
                if (job.refusal)
                    throw refused(job.file(), root, job.refusal);
                DocumentTable one;
                const auto placed = one.emplace(job.key, SpdDocument::parse(readBytes(job, root))).first;
                job.root = placed->second.root;
                job.document = one.extract(placed);
            } catch (...) {
                job.error = std::current_exception();
                std::size_t seen = firstFailure.load();
                while (i < seen && !firstFailure.compare_exchange_weak(seen, i)) {
                }
            }
            control.filesRead.fetch_add(1, std::memory_order_relaxed);
            control.report();
        }
    });
}

// The order of the positions 0 … n − 1 by key, ties in position order: the order a stable
// sort by key gives.
template <class Key>
std::vector<std::uint32_t> sortedPositions(const std::vector<Key>& keys) {
    std::vector<std::uint32_t> order(keys.size());
    for (std::uint32_t i = 0; i < order.size(); ++i)
        order[i] = i;
    if (!std::is_sorted(keys.begin(), keys.end()))
        std::stable_sort(order.begin(), order.end(),
                         [&](std::uint32_t a, std::uint32_t b) { return keys[a] < keys[b]; });
    return order;
}

// Asks for the memory at the address to be brought into the cache, where the compiler can.
inline void prefetch([[maybe_unused]] const void* address) noexcept {
#if defined(__GNUC__)
    __builtin_prefetch(address);
#endif
}

// Adds a document under a key no smaller than any before; for an equal key the later one is
// kept, as when documents are set one by one in listing order.
void appendDocument(DocumentTable& docs, DocumentTable::node_type&& document) {
    if (!docs.empty() && std::prev(docs.end())->first == document.key())
        std::prev(docs.end())->second = std::move(document.mapped());
    else
        docs.insert(docs.end(), std::move(document));
}

} // namespace

std::size_t RolandLibrary::loadThreadCount(std::size_t fileCount) {
    // Small cards are not worth a thread.
    constexpr std::size_t kFilesPerThread = 32;
    return std::min<std::size_t>(loadThreadCeiling(), fileCount / kFilesPerThread + 1);
}

void RolandLibrary::setLoadThreadLimit(std::size_t limit) noexcept {
    loadThreadLimit.store(limit, std::memory_order_relaxed);
}

bool RolandLibrary::isCardRoot(const fs::path& folder) {
    return itemExists(folder / "KIT") && itemExists(folder / "WAVE") && itemExists(folder / "SYSTEM");
}

std::optional<fs::path> RolandLibrary::findCardRoot(const fs::path& folder) {
    for (const fs::path& candidate : {folder, folder / "SPD-SX", folder / "Roland" / "SPD-SX"})
        if (isCardRoot(candidate))
            return candidate;
    for (const fs::path& entry : listFolder(folder)) {
        if (!isFolder(entry))
            continue;
        if (isCardRoot(entry))
            return entry;
        for (const fs::path& inner : listFolder(entry))
            if (isCardRoot(inner))
                return inner;
    }
    return std::nullopt;
}

void RolandLibrary::load(const fs::path& folder) {
    // A synchronous open replaces one running in the background, as a second open does.
    cancelOpen();
    OpenControl control;
    installCard(readCard(folder, control, background_));
}

CardRead RolandLibrary::readCard(const fs::path& folder, OpenControl& control, BackgroundWork& workers) {
    auto found = findCardRoot(folder);
    if (!found)
        throw LibraryError::rootNotFound();
    const fs::path root = *found;
    std::error_code ignored;

    // Nothing is read through a symbolic link that leads out of the card or into a loop: not
    // the card's folders, and not the files. Only links are resolved, so a card without any
    // costs nothing more to open.
    const fs::path realRoot = fileops::resolved(root);
    for (const char* folder : {"KIT", "WAVE", "WAVE/PRM", "WAVE/DATA", "SYSTEM"})
        if (std::error_code reason = fileops::containment(root / folder, realRoot))
            throw refused(root / folder, root, reason);
    auto leadsOutside = [&](const ListedFolder& listed, const ListedEntry& entry) {
        return entry.isLink ? fileops::containment(listed.path() / entry.name, realRoot) : std::error_code();
    };
    // The audio bank folders, which the open does not read, are checked like the others.
    {
        OpenFolderBudget budget;
        const ListedFolder dataFolder(root / "WAVE" / "DATA", budget);
        for (const ListedEntry& bankEntry : dataFolder.entries())
            if (numberIn(bankEntry.name))
                if (std::error_code reason = leadsOutside(dataFolder, bankEntry))
                    throw refused(dataFolder.path() / bankEntry.name, root, reason);
    }

    // Gather every file in the order a one-by-one load reads them: kits, samples, tag list. The
    // bank folders are listed on every core, as the files are read.
    std::vector<FileGroup> groups(1);
    OpenFolderBudget openFolders;
    listGroup(groups[0], root / "KIT", GroupKind::kits, openFolders, leadsOutside);
    const ListedFolder prmFolder(root / "WAVE" / "PRM", openFolders);
    std::vector<fs::path> bankPaths;
    for (const ListedEntry& bankEntry : prmFolder.entries()) {
        auto bank = numberIn(bankEntry.name);
        if (!bank || !Wave::checkedGlobalIndex(*bank, 0))
            continue;
        if (std::error_code reason = leadsOutside(prmFolder, bankEntry))
            throw refused(prmFolder.path() / bankEntry.name, root, reason);
        groups.emplace_back().bank = *bank;
        bankPaths.push_back(prmFolder.path() / bankEntry.name);
    }
    const std::size_t lastBank = groups.size();
    const fs::path tagListFile = root / "SYSTEM" / "tag_list.spd";
    groups.emplace_back().jobs.emplace_back(nullptr, tagListFile.string(), 0,
                                            fs::is_symlink(fs::symlink_status(tagListFile, ignored))
                                                ? fileops::containment(tagListFile, realRoot)
                                                : std::error_code());

    checkCancelled(control);
    readAll(groups, 1, lastBank, bankPaths, prmFolder, root, openFolders, leadsOutside, control, workers);
    checkCancelled(control);
    for (const FileGroup& group : groups)
        if (group.listingError)
            std::rethrow_exception(group.listingError);
    for (const FileGroup& group : groups)
        for (const FileJob& job : group.jobs)
            if (job.error)
                std::rethrow_exception(job.error);

    std::vector<fs::path> temporaries;
    std::set<std::string> unread;
    for (FileGroup& group : groups) {
        std::move(group.temporaries.begin(), group.temporaries.end(), std::back_inserter(temporaries));
        for (const fs::path& file : group.unread)
            unread.insert(unicode::fileNameKey(FileError::relativeName(file, root)));
    }

    // The lists in kit and sample order (stable), and the document tables built in key order.
    // The files' models and nodes were made on the threads that read them, so the two tables
    // are linked on two threads while others fill the sample list.
    FileGroup& kitGroup = groups.front();
    const std::vector<std::int64_t>& kitSlots = kitGroup.numbers;
    std::vector<Kit> newKits;
    std::map<std::int64_t, SpdDocument> newKitDocs;
    auto buildKits = [&] {
        newKits.reserve(kitSlots.size());
        for (std::uint32_t i : sortedPositions(kitSlots)) {
            FileJob& job = kitGroup.jobs[i];
            newKits.push_back(Kit{kitSlots[i], std::move(job.root), false});
            appendDocument(newKitDocs, std::move(job.document));
        }
    };

    std::vector<FileJob*> waveJobs;
    std::vector<std::int64_t> waveNumbers;                      // globalIndex
    std::vector<std::pair<std::int64_t, std::int64_t>> waveIds; // bank, file number
    for (std::size_t g = 1; g < lastBank; ++g) {
        FileGroup& bank = groups[g];
        for (std::size_t j = 0; j < bank.jobs.size(); ++j) {
            waveJobs.push_back(&bank.jobs[j]);
            waveIds.emplace_back(bank.bank, bank.numbers[j]);
            waveNumbers.push_back(Wave::makeGlobalIndex(bank.bank, bank.numbers[j]));
        }
    }
    const std::vector<std::uint32_t> waveOrder = sortedPositions(waveNumbers);
    std::vector<Wave> newWaves(waveOrder.size());
    std::map<std::int64_t, SpdDocument> newWaveDocs;
    auto linkWaveDocs = [&] {
        // The jobs and nodes were last written on other cores: asked for well ahead, their
        // fetches overlap instead of each stalling the linking.
        constexpr std::size_t kJobAhead = 16, kNodeAhead = 8;
        for (std::size_t k = 0; k < waveOrder.size(); ++k) {
            if (k + kJobAhead < waveOrder.size())
                prefetch(waveJobs[waveOrder[k + kJobAhead]]);
            if (k + kNodeAhead < waveOrder.size())
                prefetch(&waveJobs[waveOrder[k + kNodeAhead]]->document.mapped());
            appendDocument(newWaveDocs, std::move(waveJobs[waveOrder[k]]->document));
        }
    };
    constexpr std::size_t kWavesPerPart = 1024;
    const std::size_t waveParts = (waveOrder.size() + kWavesPerPart - 1) / kWavesPerPart;
    auto fillWaves = [&](std::size_t part) {
        for (std::size_t k = part * kWavesPerPart; k < std::min(waveOrder.size(), (part + 1) * kWavesPerPart); ++k) {
            const std::uint32_t i = waveOrder[k];
            newWaves[k] = Wave{waveIds[i].first, waveIds[i].second, std::move(waveJobs[i]->root), false, false};
        }
    };
    std::atomic<std::size_t> nextPart{0};
    workers.parallel(2 + waveParts, [&] {
        for (std::size_t part; (part = nextPart.fetch_add(1, std::memory_order_relaxed)) < 2 + waveParts;) {
            if (part == 0)
                linkWaveDocs();
            else if (part == 1)
                buildKits();
            else
                fillWaves(part - 2);
        }
    });

    FileJob& tagJob = groups.back().jobs.front();
    TagList newTagList{std::move(tagJob.root), false};
    return CardRead{root,
                    std::move(newKits),
                    std::move(newWaves),
                    std::move(newTagList),
                    std::move(newKitDocs),
                    std::move(newWaveDocs),
                    std::move(tagJob.document.mapped()),
                    std::move(temporaries),
                    std::move(unread),
                    std::make_shared<std::vector<FileGroup>>(std::move(groups))};
}

void RolandLibrary::installCard(CardRead&& card) {
    auto& [root, newKits, newWaves, newTagList, newKitDocs, newWaveDocs, newTagListDoc, temporaries,
           unread, leftFromOpen] = card;
    rootURL_ = root;
    kits_ = std::move(newKits);
    replaceWaves(std::move(newWaves));
    tagList_ = std::move(newTagList);
    kitDocs_ = std::move(newKitDocs);
    waveDocs_ = std::move(newWaveDocs);
    tagListDoc_ = std::move(newTagListDoc);
    pendingDeletions_.clear();
    stagedAudioFiles_.clear();
    rootPath_ = root.string();
    isLoaded_ = true;
    lastError_.reset();
    ++cardGeneration_;
    wavelistFiles_.reset();
    unreadCardFiles_ = std::move(unread);
    recountDirty();
    // What the reading needed (the listed folders, still open, and the jobs) is let go in the
    // background, not on the open's path.
    startHousekeeping(std::move(temporaries), std::move(leftFromOpen));
    // Steps recorded on the previous card must never touch this one.
    undoManager_.removeAllActions();

    for (Field field : {Field::kits, Field::waves, Field::tagList, Field::pendingDeletions,
                        Field::rootPath, Field::isLoaded, Field::lastError})
        notify(field);
}

void RolandLibrary::openFolder(const fs::path& folder) {
    startOpen(folder);
}

void RolandLibrary::startOpen(const fs::path& folder) {
    if (openControl_)
        openControl_->cancelled = true;
    auto control = std::make_shared<OpenControl>();
    std::weak_ptr<RolandLibrary*> alive = lifetime_;
    MainQueue& main = mainQueue_;
    // The reading threads post at most one progress report at a time; it shows the latest
    // counts when it runs, so a fast card does not flood the main queue.
    auto posted = std::make_shared<std::atomic<bool>>(false);
    control->progressed = [&main, alive, weak = std::weak_ptr<OpenControl>(control), posted] {
        if (posted->exchange(true))
            return;
        main.post([alive, weak, posted] {
            posted->store(false);
            auto self = alive.lock();
            auto control = weak.lock();
            if (self && *self != nullptr && control)
                (*self)->showOpenProgress(*control);
        });
    };
    openControl_ = control;
    opening_ = OpenProgress{folder, 0, std::nullopt};
    notify(Field::opening);

    // The services outlive the library, and the workers every job they run.
    background_.start([&main, &workers = background_, alive, control, folder] {
        std::shared_ptr<CardRead> card;
        std::exception_ptr error;
        try {
            card = std::make_shared<CardRead>(readCard(folder, *control, workers));
        } catch (const OpenCancelled&) {
        } catch (...) {
            error = std::current_exception();
        }
        // What was read is freed here, off the main thread, when the open was cancelled.
        if (control->cancelled)
            return;
        main.post([alive, control, card = std::move(card), error] {
            if (auto self = alive.lock(); self && *self != nullptr)
                (*self)->finishOpen(*control, card, error);
        });
    });
}

void RolandLibrary::cancelOpen() {
    if (!openControl_)
        return;
    openControl_->cancelled = true;
    openControl_.reset();
    opening_.reset();
    notify(Field::opening);
}

void RolandLibrary::abandonOpen() noexcept {
    if (openControl_)
        openControl_->cancelled = true;
}

void RolandLibrary::showOpenProgress(const OpenControl& control) {
    if (&control != openControl_.get() || !opening_)
        return;
    const std::size_t count = control.fileCount.load();
    opening_->filesRead = control.filesRead.load();
    if (count != OpenControl::kUnknown)
        opening_->fileCount = count;
    notify(Field::opening);
}

void RolandLibrary::finishOpen(const OpenControl& control, std::shared_ptr<CardRead> card,
                               std::exception_ptr error) {
    // A cancelled open, or one replaced by a later one, leaves no trace.
    if (&control != openControl_.get())
        return;
    openControl_.reset();
    opening_.reset();
    if (card)
        installCard(std::move(*card));
    else
        setLastError(errorText(error));
    notify(Field::opening);
}

void RolandLibrary::chooseFolder() {
    FolderRequest request{"Choose", "Choose the SPD-SX volume (or the Roland/SPD-SX folder)",
                          removableMediaFolder(folders_)};
    auto chosen = folderChooser_.chooseFolder(request);
    if (!chosen)
        return;
    if (auto bookmark = bookmarks_.make(*chosen))
        preferences_.setBytes(bookmarkKey, *bookmark);
    bookmarks_.startAccess(*chosen);
    openFolder(*chosen);
}

void RolandLibrary::restoreBookmark() {
    auto bookmark = preferences_.bytesValue(bookmarkKey);
    if (!bookmark)
        return;
    auto folder = bookmarks_.resolve(*bookmark);
    if (!folder)
        return;
    if (!bookmarks_.startAccess(*folder))
        return;
    openFolder(*folder);
}

} // namespace padwright
