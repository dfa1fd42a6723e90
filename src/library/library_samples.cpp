#include "library/roland_library.h"

#include "format/unicode.h"
#include "library/file_ops.h"

#include <set>
#include <string>
#include <system_error>
#include <utility>

namespace padwright {

namespace fs = std::filesystem;

namespace {

// Banks an import may fill: 2 to 99, 100 numbers each.
constexpr std::int64_t kFirstImportBank = 2;
constexpr std::int64_t kLastImportBank = 99;
constexpr std::int64_t kFilesPerBank = 100;

// Shown when a card is opened while an import into the previous one was copying.
constexpr std::string_view kCardChanged = "The card was reopened before the import finished.";

// The tree of a new sample, its elements in the order the device writes them.
SpdNode newSampleTree(std::string_view name, std::int64_t tag, const std::string& path) {
    SpdNode root = SpdNode::container("WvPrm");
    root.encodeName(name, "Nm", Wave::kNameLength);
    root.setChildText("Tag", std::to_string(tag));
    root.setChildText("Tempo", "1200");
    root.setChildText("Beat", "4");
    root.setChildText("Measure", "0");
    root.setChildText("Start", "0");
    root.setChildText("End", "0");
    root.setChildText("Path", path);
    return root;
}

} // namespace

std::string WaveUsage::id() const {
    return std::to_string(kitSlot) + "-" + std::to_string(padIndex) + "-" +
           (isSub ? "true" : "false");
}

std::vector<WaveUsage> RolandLibrary::usages(std::int64_t globalIndex) const {
    std::vector<WaveUsage> found;
    for (const Kit& kit : kits_) {
        std::int64_t padIndex = 0;
        for (const SpdNode* pad : kit.node.children("PadPrm")) {
            if (pad->intValue("Wv", -1) == globalIndex)
                found.push_back(WaveUsage{kit.slot, kit.name(), padIndex, false});
            if (pad->intValue("SubWv", -1) == globalIndex)
                found.push_back(WaveUsage{kit.slot, kit.name(), padIndex, true});
            ++padIndex;
        }
    }
    return found;
}

void RolandLibrary::deleteWave(std::int64_t globalIndex) {
    const Wave* found = findWave(globalIndex);
    if (found == nullptr || found->bank < kFirstImportBank || isOpening())
        return;
    const auto position = found - waves_->data();
    std::vector<Wave>& waves = changeWaves();
    Wave removed = std::move(waves[static_cast<std::size_t>(position)]);
    waves.erase(waves.begin() + position);
    countWave(removed.isDirty, false);
    notify(Field::waves, Change::Kind::removed, {globalIndex});

    // A pending sample that the running save is writing may reach the card all the same, so it
    // is removed from there by the next save like a saved one; its staged file may still be
    // being read and stays. So is a pending one without a staged copy: only an undo after its
    // save gives a sample that mark back, and its files are on the card.
    const bool beingSaved = savingWaves_.contains(globalIndex);
    const auto staged = stagedAudioFiles_.find(globalIndex);
    if (removed.isPending && !beingSaved && staged != stagedAudioFiles_.end()) {
        fileops::removeFile(staged->second);
        stagedAudioFiles_.erase(staged);
    } else {
        stagedAudioFiles_.erase(globalIndex);
        pendingDeletions_.insert_or_assign(globalIndex, std::move(removed));
        notify(Field::pendingDeletions, Change::Kind::inserted, {globalIndex});
    }
    waveDocs_.erase(globalIndex);
}

std::string RolandLibrary::uniqueFileName(std::string_view fileName, std::int64_t bank) const {
    const fs::path original{std::string(fileName)};
    const std::string base = original.stem().string();
    std::string extension = original.extension().string();
    if (!extension.empty())
        extension.erase(0, 1);

    // The card ignores case: names are taken under their case-folded key.
    std::set<std::string, std::less<>> taken;
    for (const Wave& wave : *waves_)
        if (wave.bank == bank)
            taken.insert(unicode::fileNameKey(fileops::lastComponent(wave.path())));
    // Names chosen by imports still copying count as taken as well.
    for (const auto& [number, name] : importReservations_)
        if (number / kFilesPerBank == bank)
            taken.insert(unicode::fileNameKey(name));

    // The card's bank folder, unless a link leads it out of the card: nothing there is looked at.
    std::optional<fs::path> folder;
    if (rootURL_) {
        fs::path bankFolder = *rootURL_ / "WAVE" / "DATA" / fileops::twoDigits(bank);
        if (fileops::staysInside(bankFolder, fileops::resolved(*rootURL_)))
            folder = std::move(bankFolder);
    }
    // Once the folder is listed to its end, every name in it is taken already; only a listing
    // that failed leaves each candidate to be looked up on its own.
    bool listed = false;
    if (folder) {
        std::error_code ec;
        fs::directory_iterator it(*folder, ec);
        for (fs::directory_iterator end; !ec && it != end; it.increment(ec))
            taken.insert(unicode::fileNameKey(it->path().filename().string()));
        listed = !ec;
    }

    std::string candidate(fileName);
    for (std::int64_t k = 1;; ++k) {
        bool inUse = taken.contains(unicode::fileNameKey(candidate));
        if (!inUse && folder && !listed) {
            std::error_code ec;
            inUse = fs::exists(fs::symlink_status(*folder / candidate, ec));
        }
        if (!inUse)
            return candidate;
        candidate = base + "_" + fileops::twoDigits(k) + (extension.empty() ? "" : "." + extension);
    }
}

void RolandLibrary::copyIntoStaging(const fs::path& source, const fs::path& stagedFile,
                                    const fs::path& stagingBankFolder) {
    fileops::createFolders(stagingBankFolder, {});
    fileops::copyAtomically(source, stagedFile, {}, {});
}

void RolandLibrary::importSample(const fs::path& file, std::string_view name, std::int64_t tag,
                                 Completion<std::int64_t> done) {
    std::weak_ptr<RolandLibrary*> alive = lifetime_;
    auto fail = [&](std::string message) {
        mainQueue_.post([alive, done = std::move(done), message = std::move(message)] {
            if (auto self = alive.lock(); self && *self != nullptr && done)
                done(Failure{message});
        });
    };
    if (!rootURL_)
        return fail(std::string(LibraryError::text(LibraryError::Code::notLoaded)));
    if (isOpening())
        return fail(std::string(LibraryError::text(LibraryError::Code::opening)));

    // The number: the first free one of banks 2 to 99, skipping imports still copying, the
    // samples the running save writes, and numbers whose parameter file name the open skipped
    // (05.SPD on a card that ignores case): saving the sample would replace that file. The
    // skipped names are kept case-folded, and the names written are lower-case ASCII.
    auto unreadParameterFile = [this](std::int64_t g) {
        return !unreadCardFiles_.empty() &&
               unreadCardFiles_.contains("wave/prm/" + fileops::twoDigits(g / kFilesPerBank) + "/" +
                                         fileops::parameterFileName(g % kFilesPerBank));
    };
    std::optional<std::int64_t> number;
    for (std::int64_t g = kFirstImportBank * kFilesPerBank;
         g < (kLastImportBank + 1) * kFilesPerBank && !number; ++g)
        if (findWave(g) == nullptr && !importReservations_.contains(g) && !savingWaves_.contains(g) &&
            !unreadParameterFile(g))
            number = g;
    if (!number)
        return fail(std::string(LibraryError::text(LibraryError::Code::noFreeSlot)));

    const std::int64_t g = *number;
    const std::int64_t bank = g / kFilesPerBank;
    const std::string sourceName = file.filename().string();
    if (!fileops::isPlainFileName(sourceName))
        return fail(FileError("read", file.string(),
                              std::make_error_code(std::errc::invalid_argument))
                        .what());
    if (stagingDir_.empty())
        return fail(FileError("create", "padwright/staging",
                              std::make_error_code(std::errc::no_such_file_or_directory))
                        .what());
    // The card's file systems refuse some characters: the file gets a name they accept, the
    // sample keeps the name it was given.
    const std::string fileName = uniqueFileName(fileops::cardFileName(sourceName), bank);
    const fs::path bankFolder = stagingDir_ / fileops::twoDigits(bank);
    const fs::path staged = bankFolder / fileName;
    importReservations_.emplace(g, fileName);

    runInBackground<void>(
        background_, mainQueue_, [file, staged, bankFolder] { copyIntoStaging(file, staged, bankFolder); },
        [alive, generation = cardGeneration_, g, bank, fileName, staged, sampleName = std::string(name), tag,
         done = std::move(done)](Result<void> copied) {
            auto self = alive.lock();
            if (!self || *self == nullptr)
                return;
            RolandLibrary& library = **self;
            library.importReservations_.erase(g);
            if (!copied) {
                if (done)
                    done(Failure{copied.error()});
                return;
            }
            // Opening a card meanwhile replaced the state this import chose its number in.
            if (library.cardGeneration_ != generation || library.findWave(g) != nullptr) {
                if (done)
                    done(Failure{std::string(kCardChanged)});
                return;
            }
            SpdNode tree = newSampleTree(sampleName, tag, fileops::twoDigits(bank) + "/" + fileName);
            // The staged entry first: observers told of the new sample may ask for its audio.
            library.stagedAudioFiles_.insert_or_assign(g, staged);
            library.insertWaveSorted(Wave{bank, g % kFilesPerBank, std::move(tree), true, true});
            if (done)
                done(g);
        });
}

void RolandLibrary::duplicateWave(std::int64_t globalIndex, Completion<void> done) {
    std::weak_ptr<RolandLibrary*> alive = lifetime_;
    auto finishNow = [&](Result<void> result) {
        mainQueue_.post([alive, done = std::move(done), result = std::move(result)] {
            if (auto self = alive.lock(); self && *self != nullptr && done)
                done(result);
        });
    };
    const Wave* found = findWave(globalIndex);
    if (found == nullptr)
        return finishNow(Result<void>());
    Wave source = *found;
    std::optional<fs::path> audio = audioURL(source);
    if (!audio)
        return finishNow(Failure{std::string(LibraryError::text(LibraryError::Code::notLoaded))});

    const bool accessStarted = bookmarks_.startAccess(*audio);
    importSample(*audio, source.name() + " Copy", source.tag(),
                 [alive, audio = *audio, accessStarted, source,
                  done = std::move(done)](Result<std::int64_t> imported) {
                     auto self = alive.lock();
                     if (!self || *self == nullptr)
                         return;
                     RolandLibrary& library = **self;
                     if (imported && source.hasMeasure())
                         library.copyWaveTiming(imported.value(), source);
                     if (accessStarted)
                         library.bookmarks_.stopAccess(audio);
                     if (!done)
                         return;
                     if (imported)
                         done(Result<void>());
                     else
                         done(Failure{imported.error()});
                 });
}

void RolandLibrary::copyWaveTiming(std::int64_t globalIndex, const Wave& source) {
    editWave(globalIndex, [&source](SpdNode& node) {
        Wave target{0, 0, std::move(node)};
        target.copyTimingParameters(source.node);
        node = std::move(target.node);
    });
}

} // namespace padwright
