#include "library/roland_library.h"

#include "library/file_ops.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <limits>
#include <thread>
#include <utility>

#ifdef _WIN32
#include <fstream>
#include <iterator>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace padwright {

namespace fs = std::filesystem;

namespace {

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

bool isLink(const fs::directory_entry& entry) {
    std::error_code ec;
    return entry.is_symlink(ec);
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

// A file name's extension must be exactly "spd"; returns the name without it.
std::optional<std::string> spdStem(const fs::path& file) {
    if (file.extension() != ".spd")
        return std::nullopt;
    return file.stem().string();
}

// No card file comes near this; a larger one is refused rather than read into memory.
constexpr std::size_t kMaxCardFileBytes = 16u << 20;

// Reads a whole file with plain system calls: stdio streams share one process-wide lock, which
// threads reading thousands of small files at once would queue on.
std::string readBytes(const fs::path& file, const fs::path& root) {
    auto failWith = [&](std::error_code reason) {
        return FileError("read", FileError::relativeName(file, root), reason);
    };
    auto fail = [&](int error) { return failWith(std::error_code(error, std::generic_category())); };
#ifdef _WIN32
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw fail(errno != 0 ? errno : EIO);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        throw fail(EIO);
    return bytes;
#else
    // Opened without waiting, so a pipe in place of a card file cannot hang the load; only a
    // regular file of sane size is read (a device such as /dev/zero never ends).
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw fail(errno);
    auto refuse = [&](std::error_code reason) {
        ::close(fd);
        return failWith(reason);
    };
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        throw refuse(std::error_code(errno, std::generic_category()));
    if (S_ISDIR(info.st_mode))
        throw refuse(std::error_code(EISDIR, std::generic_category()));
    if (!S_ISREG(info.st_mode))
        throw refuse(makeErrorCode(FileProblem::notRegularFile));
    if (static_cast<std::uintmax_t>(info.st_size) > kMaxCardFileBytes)
        throw refuse(makeErrorCode(FileProblem::tooLarge));
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw refuse(std::error_code(errno, std::generic_category()));
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
        // A file that grows while it is read.
        if (bytes.size() > kMaxCardFileBytes)
            throw refuse(makeErrorCode(FileProblem::tooLarge));
    }
    ::close(fd);
    return bytes;
#endif
}

// One file to read and parse, with what came of it.
struct FileJob {
    fs::path file;
    std::optional<SpdDocument> document;
    std::exception_ptr error;
    bool leadsOutside = false; // a link out of the card: refused instead of read
};

FileError outsideTheCard(const fs::path& item, const fs::path& root) {
    return FileError("read", FileError::relativeName(item, root),
                     makeErrorCode(FileProblem::leadsOutsideCard));
}

// Reads and parses every file, spread over the machine's cores. Files after the first failure
// (in job order) may be skipped; the caller reports the first failure in order, so the outcome
// is that of reading them one by one.
void readAll(std::vector<FileJob>& jobs, const fs::path& root) {
    constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> firstFailure{kNone};
    auto work = [&] {
        for (;;) {
            std::size_t i = next.fetch_add(1, std::memory_order_relaxed);
            if (i >= jobs.size() || i > firstFailure.load(std::memory_order_relaxed))
                return;
            try {
                if (jobs[i].leadsOutside)
                    throw outsideTheCard(jobs[i].file, root);
                jobs[i].document = SpdDocument::parse(readBytes(jobs[i].file, root));
            } catch (...) {
                jobs[i].error = std::current_exception();
                std::size_t seen = firstFailure.load();
                while (i < seen && !firstFailure.compare_exchange_weak(seen, i)) {
                }
            }
        }
    };
    const std::size_t wanted = RolandLibrary::loadThreadCount(jobs.size());
    std::vector<std::thread> helpers;
    for (std::size_t t = 1; t < wanted; ++t) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            break; // fewer threads, same result
        }
    }
    work();
    for (auto& helper : helpers)
        helper.join();
}

} // namespace

std::size_t RolandLibrary::loadThreadCount(std::size_t fileCount) {
    // Small cards are not worth a thread.
    constexpr std::size_t kFilesPerThread = 32;
    return std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()),
                                 fileCount / kFilesPerThread + 1);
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
    auto found = findCardRoot(folder);
    if (!found)
        throw LibraryError::rootNotFound();
    const fs::path root = *found;
    std::error_code ignored;

    // Nothing is read through a symbolic link that leads out of the card: not the folders the
    // card's files are in, and not the files. Only links are resolved, so a card without any
    // costs nothing more to open.
    const fs::path realRoot = fileops::resolved(root);
    for (const char* folder : {"KIT", "WAVE/PRM", "SYSTEM"})
        if (!fileops::staysInside(root / folder, realRoot))
            throw outsideTheCard(root / folder, root);
    auto leadsOutside = [&](const fs::directory_entry& entry) {
        return isLink(entry) && !fileops::staysInside(entry.path(), realRoot);
    };

    // Gather every file in the order a one-by-one load reads them: kits, samples, tag list.
    std::vector<FileJob> jobs;
    std::vector<std::int64_t> kitSlots;
    for (const fs::directory_entry& entry : listFolder(root / "KIT")) {
        auto stem = spdStem(entry.path().filename());
        if (!stem || !stem->starts_with("kit"))
            continue;
        auto slot = numberIn(std::string_view(*stem).substr(3));
        if (!slot)
            continue;
        kitSlots.push_back(*slot);
        jobs.push_back({entry.path(), std::nullopt, nullptr, leadsOutside(entry)});
    }
    struct WaveId {
        std::int64_t bank;
        std::int64_t fileNumber;
    };
    std::vector<WaveId> waveIds;
    for (const fs::directory_entry& bankFolder : listFolder(root / "WAVE" / "PRM")) {
        auto bank = numberIn(bankFolder.path().filename().string());
        if (!bank)
            continue;
        if (leadsOutside(bankFolder))
            throw outsideTheCard(bankFolder.path(), root);
        for (const fs::directory_entry& entry : listFolder(bankFolder.path())) {
            auto stem = spdStem(entry.path().filename());
            if (!stem)
                continue;
            auto fileNumber = numberIn(*stem);
            if (!fileNumber)
                continue;
            waveIds.push_back({*bank, *fileNumber});
            jobs.push_back({entry.path(), std::nullopt, nullptr, leadsOutside(entry)});
        }
    }
    const fs::path tagListFile = root / "SYSTEM" / "tag_list.spd";
    jobs.push_back({tagListFile, std::nullopt, nullptr,
                    fs::is_symlink(fs::symlink_status(tagListFile, ignored)) &&
                        !fileops::staysInside(tagListFile, realRoot)});

    readAll(jobs, root);
    for (const FileJob& job : jobs)
        if (job.error)
            std::rethrow_exception(job.error);

    std::vector<Kit> newKits;
    std::map<std::int64_t, SpdDocument> newKitDocs;
    newKits.reserve(kitSlots.size());
    std::size_t j = 0;
    for (std::int64_t slot : kitSlots) {
        SpdDocument& document = *jobs[j++].document;
        newKits.push_back(Kit{slot, document.root, false});
        newKitDocs.insert_or_assign(slot, std::move(document));
    }
    std::stable_sort(newKits.begin(), newKits.end(),
                     [](const Kit& a, const Kit& b) { return a.slot < b.slot; });

    std::vector<Wave> newWaves;
    std::map<std::int64_t, SpdDocument> newWaveDocs;
    newWaves.reserve(waveIds.size());
    for (const WaveId& id : waveIds) {
        SpdDocument& document = *jobs[j++].document;
        newWaves.push_back(Wave{id.bank, id.fileNumber, document.root, false, false});
        newWaveDocs.insert_or_assign(Wave::makeGlobalIndex(id.bank, id.fileNumber),
                                     std::move(document));
    }
    std::stable_sort(newWaves.begin(), newWaves.end(), [](const Wave& a, const Wave& b) {
        return a.globalIndex() < b.globalIndex();
    });

    SpdDocument& tagDocument = *jobs[j].document;
    TagList newTagList{tagDocument.root, false};

    rootURL_ = root;
    kits_ = std::move(newKits);
    waves_ = std::move(newWaves);
    ++wavesRevision_;
    tagList_ = std::move(newTagList);
    kitDocs_ = std::move(newKitDocs);
    waveDocs_ = std::move(newWaveDocs);
    tagListDoc_ = std::move(tagDocument);
    pendingDeletions_.clear();
    stagedAudioFiles_.clear();
    rootPath_ = root.string();
    isLoaded_ = true;
    lastError_.reset();
    ++cardGeneration_;
    wavelistFiles_.reset();
    // Steps recorded on the previous card must never touch this one.
    undoManager_.removeAllActions();

    for (Field field : {Field::kits, Field::waves, Field::tagList, Field::pendingDeletions,
                        Field::rootPath, Field::isLoaded, Field::lastError})
        notify(field);
}

void RolandLibrary::openFolder(const fs::path& folder) {
    try {
        load(folder);
    } catch (...) {
        setLastError(errorText(std::current_exception()));
    }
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
