#include "library/roland_library.h"

#include "format/wavelist.h"
#include "library/file_ops.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <future>
#include <iterator>
#include <memory>
#include <mutex>
#include <span>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace padwright {

namespace fs = std::filesystem;

namespace {

// The entry of a document table, or null.
const SpdDocument* entry(const std::map<std::int64_t, SpdDocument>& docs, std::int64_t key) {
    auto found = docs.find(key);
    return found == docs.end() ? nullptr : &found->second;
}

// The card's folders as the save meets them. A folder that a symbolic link leads out of the
// card would take the card's files somewhere else, so nothing is written, removed or read
// through one. Each folder is resolved once per save.
class CardFolders {
public:
    explicit CardFolders(const fs::path& root) : root_(root), realRoot_(fileops::resolved(root)) {}

    bool inside(const fs::path& folder) {
        auto known = checked_.find(folder);
        if (known == checked_.end())
            known = checked_.emplace(folder, fileops::staysInside(folder, realRoot_)).first;
        return known->second;
    }
    // Throws the failure to write the file when the folder it goes into leads outside the card
    // or into a loop of links.
    void requireInside(const fs::path& folder, const fs::path& file) {
        if (inside(folder))
            return;
        std::error_code reason = fileops::containment(folder, realRoot_);
        throw FileError("write", FileError::relativeName(file, root_),
                        reason ? reason : makeErrorCode(FileProblem::leadsOutsideCard));
    }

private:
    fs::path root_;
    fs::path realRoot_;
    std::map<fs::path, bool> checked_;
};

// Runs work(i) for every i below count, in chunks, on the worker threads (or this thread alone
// when there are none); rethrows the first failure once every run is done.
template <class Work>
void inChunks(BackgroundWork* workers, std::size_t count, std::size_t chunk, const Work& work) {
    const std::size_t chunks = (count + chunk - 1) / chunk;
    std::atomic<std::size_t> next{0};
    auto run = [&] {
        for (std::size_t c; (c = next.fetch_add(1, std::memory_order_relaxed)) < chunks;)
            for (std::size_t i = c * chunk; i < std::min(count, (c + 1) * chunk); ++i)
                work(i);
    };
    if (workers != nullptr && chunks > 1)
        workers->parallel(std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()), chunks), run);
    else
        run();
}

// Hands the pages of freed memory back to the system. glibc keeps what is freed in its arenas
// for later allocations (the read of a card leaves megabytes there); other C libraries give
// freed memory back on their own terms.
void giveBackFreedMemory() noexcept {
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

} // namespace

std::shared_ptr<const RolandLibrary::WavelistFiles>
RolandLibrary::buildWavelistFiles(const std::vector<Wave>& waves, std::uint64_t revision,
                                  std::int64_t tagCount, BackgroundWork* workers) {
    // The name keys are made once, here rather than on the main thread, on every core; each part
    // of the samples keeps its keys in one buffer, and the texts are written without a tree.
    constexpr std::size_t kPart = 512;
    const std::size_t parts = (waves.size() + kPart - 1) / kPart;
    std::vector<std::string> keys(parts);
    std::vector<WavelistItem> items(waves.size());
    inChunks(workers, parts, 1, [&](std::size_t part) {
        const std::size_t begin = part * kPart;
        const std::size_t count = std::min(kPart, waves.size() - begin);
        makeWavelistItems(std::span<const Wave>(waves).subspan(begin, count),
                          std::span<WavelistItem>(items).subspan(begin, count), keys[part]);
    });
    WavelistTexts texts = writeWavelists(items, tagCount);
    auto files = std::make_shared<RolandLibrary::WavelistFiles>();
    files->wavesRevision = revision;
    files->tagCount = tagCount;
    files->byName = std::move(texts.byName);
    files->byTagNumber = std::move(texts.byTagNumber);
    files->byTagName = std::move(texts.byTagName);
    return files;
}

namespace {

// Runs both at once when a worker thread is free, else one after the other; each runs to its
// end whatever the other does. Rethrows first's failure, else second's.
void besideEachOther(BackgroundWork* workers, const std::function<void()>& first,
                     const std::function<void()>& second) {
    const std::function<void()>* parts[] = {&first, &second};
    std::exception_ptr failures[2];
    std::atomic<std::size_t> next{0};
    auto run = [&] {
        for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < 2;) {
            try {
                (*parts[i])();
            } catch (...) {
                failures[i] = std::current_exception();
            }
        }
    };
    if (workers != nullptr)
        workers->parallel(2, run);
    else
        run();
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
}

// The folders the save writes into, checked in the order it writes, before anything on the card
// is removed: a save that must fail removes nothing.
void requireTargetsInside(const RolandLibrary::SaveSnapshot& snapshot, CardFolders& folders) {
    const fs::path& root = snapshot.root;
    const fs::path prm = root / "WAVE" / "PRM";
    const fs::path data = root / "WAVE" / "DATA";
    for (const Wave& wave : snapshot.waves) {
        const std::string bank = fileops::twoDigits(wave.bank);
        const bool copiesAudio = wave.isPending && snapshot.stagedAudioFiles.contains(wave.globalIndex());
        folders.requireInside(prm / bank, prm / bank / fileops::parameterFileName(wave.fileNumber));
        folders.requireInside(data / bank, copiesAudio ? data / bank / fileops::lastComponent(wave.path())
                                                       : data / bank);
    }
    if (!snapshot.kits.empty())
        folders.requireInside(root / "KIT", root / "KIT" / fileops::kitFileName(snapshot.kits.front().slot));
    if (snapshot.tagList && snapshot.tagList->isDirty)
        folders.requireInside(root / "SYSTEM", root / "SYSTEM" / "tag_list.spd");
    folders.requireInside(root / "SYSTEM", root / "SYSTEM" / "wavelist_name.spd");
}

void removeDeletedSample(const fs::path& root, const Wave& wave, CardFolders& folders) {
    const fs::path bankFolder = root / "WAVE" / "PRM" / fileops::twoDigits(wave.bank);
    if (folders.inside(bankFolder))
        fileops::removeFile(bankFolder / fileops::parameterFileName(wave.fileNumber));
    // Only a file that the path names inside WAVE/DATA goes, never a folder, and nothing that a
    // link leads out of the card.
    if (auto audio = fileops::resolveInside(root, fs::path("WAVE") / "DATA", wave.path());
        audio && fileops::isFile(*audio))
        fileops::removeFile(*audio);
}

} // namespace

void RolandLibrary::save(Completion<void> done) {
    std::weak_ptr<RolandLibrary*> alive = lifetime_;
    if (!rootURL_) {
        mainQueue_.post([alive, done = std::move(done)] {
            if (auto self = alive.lock(); self && *self != nullptr && done)
                done(Failure{std::string(LibraryError::text(LibraryError::Code::notLoaded))});
        });
        return;
    }
    // The card that an open in the background is about to replace is not written meanwhile.
    if (isOpening()) {
        mainQueue_.post([alive, done = std::move(done)] {
            if (auto self = alive.lock(); self && *self != nullptr && done)
                done(Failure{std::string(LibraryError::text(LibraryError::Code::opening))});
        });
        return;
    }
    if (isExporting_) {
        saveQueued_ = true;
        queuedSaveCompletions_.push_back(std::move(done));
        return;
    }
    isExporting_ = true;
    notify(Field::isExporting);

    // Only values are copied here; the trees they hold are shared, not duplicated. The document
    // and staging tables are copied for the samples and kits the worker writes, the only
    // entries it reads.
    auto snapshot = std::make_shared<SaveSnapshot>();
    snapshot->root = *rootURL_;
    snapshot->pendingDeletions = pendingDeletions_;
    // Without a dirty sample the list is not walked.
    for (const Wave& wave : dirtyWaves_ == 0 ? std::span<const Wave>() : std::span<const Wave>(*waves_)) {
        if (!wave.isDirty)
            continue;
        const std::int64_t g = wave.globalIndex();
        snapshot->waves.push_back(wave);
        if (auto doc = waveDocs_.find(g); doc != waveDocs_.end())
            snapshot->waveDocs.insert(*doc);
        if (auto staged = stagedAudioFiles_.find(g); staged != stagedAudioFiles_.end())
            snapshot->stagedAudioFiles.insert(*staged);
        savingWaves_.insert(g);
    }
    for (const Kit& kit : kits_) {
        if (!kit.isDirty)
            continue;
        snapshot->kits.push_back(kit);
        if (auto doc = kitDocs_.find(kit.slot); doc != kitDocs_.end())
            snapshot->kitDocs.insert(*doc);
    }
    snapshot->tagList = tagList_;
    snapshot->tagCount = tagList_ ? tagList_->count() : 0;
    snapshot->wavesRevision = wavesRevision_;
    if (wavelistFiles_ && wavelistFiles_->wavesRevision == wavesRevision_ &&
        wavelistFiles_->tagCount == snapshot->tagCount) {
        snapshot->wavelists = wavelistFiles_;
    } else {
        // Shared, not copied: the next change of the list copies it while the save holds it.
        snapshot->allWaves = lendWaves();
    }
    snapshot->tagListDoc = tagListDoc_;
    snapshot->backupBeforeSave = backupBeforeSaveEnabled_;
    snapshot->backupDestination = backupFolder();
    snapshot->workers = &background_;

    runInBackground<ExportResult>(
        background_, mainQueue_,
        [snapshot] {
            // The snapshot lets go of the sample list here, before the result is posted: a list
            // the library has replaced meanwhile is freed on this thread, not the main one.
            struct Release {
                SaveSnapshot& snapshot;
                ~Release() { snapshot.allWaves.reset(); }
            } release{*snapshot};
            return performExport(*snapshot);
        },
        [alive, snapshot, generation = cardGeneration_, lent = snapshot->allWaves != nullptr,
         version = wavesVersion_, done = std::move(done)](Result<ExportResult> result) {
            auto self = alive.lock();
            if (!self || *self == nullptr)
                return;
            RolandLibrary& library = **self;
            library.savingWaves_.clear();
            // The worker let go of the sample list before posting this.
            if (lent)
                library.returnWaves(version);
            // A card opened meanwhile is not the one that was written.
            if (result && library.cardGeneration_ == generation) {
                library.wavelistFiles_ = result.value().wavelists;
                library.apply(snapshot->pendingDeletions, result.value());
            } else {
                library.isExporting_ = false;
                library.notify(Field::isExporting);
            }
            if (library.saveQueued_) {
                library.saveQueued_ = false;
                auto waiting = std::exchange(library.queuedSaveCompletions_, {});
                library.save([waiting = std::move(waiting)](Result<void> queued) {
                    for (const auto& complete : waiting)
                        if (complete)
                            complete(queued);
                });
            }
            if (!done)
                return;
            if (result)
                done(Result<void>());
            else
                done(Failure{result.error()});
        });
}

RolandLibrary::ExportResult RolandLibrary::performExport(const SaveSnapshot& snapshot) {
    const fs::path& root = snapshot.root;
    ExportResult result;

    // The wavelists, when the last ones no longer fit, are built beside the file work.
    std::shared_ptr<const WavelistFiles> wavelistFiles = snapshot.wavelists;
    auto buildLists = [&] {
        static const std::vector<Wave> none;
        const std::vector<Wave>& waves = snapshot.allWaves ? *snapshot.allWaves : none;
        wavelistFiles = buildWavelistFiles(waves, snapshot.wavesRevision, snapshot.tagCount, snapshot.workers);
    };
    auto writeFiles = [&] { writeCardFiles(snapshot, result); };
    if (wavelistFiles)
        writeFiles();
    else
        besideEachOther(snapshot.workers, writeFiles, buildLists);

    CardFolders folders(root);
    result.wavelists = wavelistFiles;
    const std::pair<const char*, const std::string&> wavelists[] = {
        {"wavelist_name.spd", result.wavelists->byName},
        {"wavelist_tagnum.spd", result.wavelists->byTagNumber},
        {"wavelist_tagname.spd", result.wavelists->byTagName},
    };
    for (const auto& [name, bytes] : wavelists) {
        folders.requireInside(root / "SYSTEM", root / "SYSTEM" / name);
        fileops::writeAtomically(root / "SYSTEM" / name, bytes, root);
    }

    return result;
}

void RolandLibrary::writeCardFiles(const SaveSnapshot& snapshot, ExportResult& result) {
    const fs::path& root = snapshot.root;
    const fs::path prm = root / "WAVE" / "PRM";
    const fs::path data = root / "WAVE" / "DATA";
    // Every folder written below is checked here, once, before anything is removed.
    CardFolders folders(root);
    requireTargetsInside(snapshot, folders);

    if (snapshot.backupBeforeSave) {
        try {
            backupCard(root, snapshot.backupDestination);
        } catch (const std::exception&) {
            // A failed backup does not stop the save.
        }
    }

    for (const auto& [number, wave] : snapshot.pendingDeletions)
        removeDeletedSample(root, wave, folders);

    for (const Wave& wave : snapshot.waves) {
        const std::int64_t g = wave.globalIndex();
        const std::string bank = fileops::twoDigits(wave.bank);
        const fs::path prmFile = prm / bank / fileops::parameterFileName(wave.fileNumber);
        const auto staged = snapshot.stagedAudioFiles.find(g);
        const bool copiesAudio = wave.isPending && staged != snapshot.stagedAudioFiles.end();
        const std::string name = fileops::lastComponent(wave.path());
        fileops::createFolders(prm / bank, root);
        fileops::createFolders(data / bank, root);
        if (copiesAudio) {
            // A pending sample's audio must reach the card: a path that names no file there is a
            // failure of the save, not a step to skip.
            if (!fileops::isPlainFileName(name))
                throw FileError("copy", "WAVE/DATA/" + bank + "/" + name,
                                std::make_error_code(std::errc::invalid_argument));
            fileops::copyAtomically(staged->second, data / bank / name, {}, root);
        }
        SpdDocument document = fileops::documentFor(wave.node, entry(snapshot.waveDocs, g), "\n", "\n");
        fileops::writeAtomically(prmFile, document.serialize(), root);
        result.updatedWaveDocs.insert_or_assign(g, std::move(document));
    }

    for (const Kit& kit : snapshot.kits) {
        SpdDocument document = fileops::documentFor(kit.node, entry(snapshot.kitDocs, kit.slot), "\n", "");
        const fs::path file = root / "KIT" / fileops::kitFileName(kit.slot);
        fileops::writeAtomically(file, document.serialize(), root);
        result.updatedKitDocs.insert_or_assign(kit.slot, std::move(document));
    }

    if (snapshot.tagList && snapshot.tagList->isDirty) {
        SpdDocument document =
            fileops::documentFor(snapshot.tagList->node,
                                 snapshot.tagListDoc ? &*snapshot.tagListDoc : nullptr, "\r\n", "\r\n");
        fileops::writeAtomically(root / "SYSTEM" / "tag_list.spd", document.serialize(), root);
        result.updatedTagListDoc = std::move(document);
    }
}

void RolandLibrary::startHousekeeping(std::vector<fs::path> temporaries, std::shared_ptr<void> leftFromOpen) {
    std::weak_ptr<RolandLibrary*> alive = lifetime_;
    const std::int64_t tagCount = tagList_ ? tagList_->count() : 0;
    background_.startHousekeeping([alive, &main = mainQueue_, workers = &background_, root = *rootURL_,
                                   temporaries = std::move(temporaries), waves = lendWaves(),
                                   version = wavesVersion_, revision = wavesRevision_, tagCount,
                                   generation = cardGeneration_, leftFromOpen = std::move(leftFromOpen)]() mutable {
        // The read's scratch goes first and its pages back to the system, so that building the
        // lists never raises the process's peak above the open's own.
        leftFromOpen.reset();
        giveBackFreedMemory();
        std::shared_ptr<const WavelistFiles> files;
        try {
            files = buildWavelistFiles(*waves, revision, tagCount, workers);
        } catch (const std::exception&) {
            // The first save builds them.
        }
        // Let go here: a list the library has replaced meanwhile is freed on this thread.
        waves.reset();
        main.post([alive, files, version, generation] {
            auto self = alive.lock();
            if (!self || *self == nullptr)
                return;
            RolandLibrary& library = **self;
            library.returnWaves(version);
            // Kept only while the samples and the tag count are still those they list.
            if (files && library.cardGeneration_ == generation && !library.wavelistFiles_ &&
                library.wavesRevision_ == files->wavesRevision &&
                (library.tagList_ ? library.tagList_->count() : 0) == files->tagCount)
                library.wavelistFiles_ = files;
        });
        removeLeftoverTemporaries(root, temporaries);
        // What the build needed for a moment is handed back too: what stays is the card and
        // the finished lists.
        giveBackFreedMemory();
    });
}

void RolandLibrary::removeLeftoverTemporaries(const fs::path& root,
                                              const std::vector<fs::path>& listed) noexcept {
    try {
        CardFolders folders(root);
        for (const fs::path& file : listed)
            if (folders.inside(file.parent_path()))
                fileops::removeTemporaryFile(file);
        if (folders.inside(root / "SYSTEM"))
            fileops::removeTemporaries(root / "SYSTEM");
        if (folders.inside(root / "WAVE" / "DATA"))
            fileops::removeTemporariesInSubfolders(
                root / "WAVE" / "DATA", [&](const fs::path& linked) { return folders.inside(linked); });
    } catch (const std::exception&) {
        // Left for the next open.
    }
}

void RolandLibrary::backupCard(const fs::path& root, const fs::path& backup) {
    if (backup.empty())
        throw FileError("create", "Padwright Backup",
                        std::make_error_code(std::errc::no_such_file_or_directory));
    // Built beside the old backup, which is replaced only once the new one is complete.
    const fs::path building = fileops::besideName(backup, "padwright-tmp");
    std::error_code ignored;
    fs::remove_all(building, ignored);
    fileops::createFolders(building, backup.parent_path());
    const fs::path realRoot = fileops::resolved(root);
    try {
        for (const char* part : {"KIT", "WAVE/PRM", "SYSTEM"}) {
            const fs::path source = root / part;
            std::error_code ec;
            // A part that a link leads out of the card is not the card's to copy.
            if (!fs::exists(source, ec) || !fileops::staysInside(source, realRoot))
                continue;
            const fs::path copy = building / part;
            fileops::createFolders(copy.parent_path(), building);
            fileops::copyTree(source, copy, root);
        }
        fileops::replaceFolder(building, backup);
    } catch (...) {
        fs::remove_all(building, ignored);
        throw;
    }
}

void RolandLibrary::apply(const std::map<std::int64_t, Wave>& savedDeletions,
                          const ExportResult& result) {
    std::vector<std::int64_t> cleared;
    for (const auto& [g, wave] : savedDeletions) {
        waveDocs_.erase(g);
        // A deletion made while the save ran is kept for the next one.
        if (auto pending = pendingDeletions_.find(g);
            pending != pendingDeletions_.end() && pending->second == wave) {
            pendingDeletions_.erase(pending);
            cleared.push_back(g);
        }
    }

    // What was edited while the save ran keeps its marks: only a tree equal to the one written
    // is clean now. A sample or kit gone meanwhile gets back no document.
    std::vector<std::int64_t> savedWaves;
    for (const auto& [g, document] : result.updatedWaveDocs) {
        // Only the marks change: the wavelists just written still list the samples.
        Wave* wave = findWaveToMark(g);
        if (wave == nullptr)
            continue;
        waveDocs_.insert_or_assign(g, document);
        if (wave->node != document.root)
            continue;
        countWave(wave->isDirty, false);
        wave->isDirty = false;
        wave->isPending = false;
        stagedAudioFiles_.erase(g);
        savedWaves.push_back(g);
    }

    std::vector<std::int64_t> savedKits;
    for (const auto& [slot, document] : result.updatedKitDocs) {
        Kit* kit = findKitMutable(slot);
        if (kit == nullptr)
            continue;
        kitDocs_.insert_or_assign(slot, document);
        if (kit->node != document.root)
            continue;
        countKit(kit->isDirty, false);
        kit->isDirty = false;
        savedKits.push_back(slot);
    }

    bool tagListSaved = false;
    if (result.updatedTagListDoc && tagList_) {
        tagListDoc_ = result.updatedTagListDoc;
        if (tagList_->node == result.updatedTagListDoc->root) {
            tagList_->isDirty = false;
            tagListSaved = true;
        }
    }

    isExporting_ = false;

    if (!cleared.empty())
        notify(Field::pendingDeletions, Change::Kind::removed, std::move(cleared));
    if (!savedWaves.empty())
        notify(Field::waves, Change::Kind::updated, std::move(savedWaves));
    if (!savedKits.empty())
        notify(Field::kits, Change::Kind::updated, std::move(savedKits));
    if (tagListSaved)
        notify(Field::tagList);
    notify(Field::isExporting);
}

} // namespace padwright
