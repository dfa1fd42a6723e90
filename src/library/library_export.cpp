/*
 * Exports one kit with the samples it uses into a folder of its own. exportKit gathers the kit,
 * its samples, their documents and the staged audio paths into a snapshot, then writeKitPackage
 * writes the files in the background from that snapshot alone. Outcomes reach the caller through
 * finish, which drops them if the library is gone.
 */
#include "library/roland_library.h"

#include "library/file_ops.h"

#include <memory>
#include <set>
#include <utility>

namespace padwright {

namespace fs = std::filesystem;

fs::path RolandLibrary::exportTarget(const fs::path& chosenFolder, const Kit& kit) {
    std::string name = kit.name();
    // The name becomes a folder name, so one that is not a plain file name is replaced by the
    // kit's number.
    if (!fileops::isPlainFileName(name))
        name = "Kit " + kit.oneBasedSlot();
    return chosenFolder / fs::path(name);
}

void RolandLibrary::exportKit(std::int64_t slot, const fs::path& target, Completion<void> done) {
    std::weak_ptr<RolandLibrary*> alive = lifetime_;
    auto finish = [alive, done = std::move(done)](Result<void> result) {
        if (auto self = alive.lock(); self && *self != nullptr && done)
            done(std::move(result));
    };
    const Kit* kit = findKit(slot);
    // An empty slot is reported as success with nothing written. The result is posted, as the
    // other outcomes are, instead of calling done from here.
    if (kit == nullptr) {
        mainQueue_.post([finish] { finish(Result<void>()); });
        return;
    }
    if (!rootURL_) {
        mainQueue_.post([finish] {
            finish(Failure{std::string(LibraryError::text(LibraryError::Code::notLoaded))});
        });
        return;
    }

    // Collects the main and sub sample of each pad. Missing or negative values mean no sample, and
    // repeats collapse: 5, 5 and -1 give just 5.
    std::set<std::int64_t> used;
    for (const SpdNode* pad : kit->node.children("PadPrm"))
        for (const char* element : {"Wv", "SubWv"})
            if (std::int64_t g = pad->intValue(element, -1); g >= 0)
                used.insert(g);

    // Copied so that later edits to the library do not affect the running job.
    auto snapshot = std::make_shared<KitExportSnapshot>();
    snapshot->target = target;
    snapshot->root = *rootURL_;
    snapshot->kit = *kit;
    // A pad may refer to a sample that is not in the list; it then adds nothing to the package.
    for (const Wave& wave : *waves_) {
        const std::int64_t g = wave.globalIndex();
        if (!used.contains(g))
            continue;
        snapshot->waves.push_back(wave);
        if (auto doc = waveDocs_.find(g); doc != waveDocs_.end())
            snapshot->waveDocs.insert(*doc);
        if (auto staged = stagedAudioFiles_.find(g); staged != stagedAudioFiles_.end())
            snapshot->stagedAudioFiles.insert(*staged);
    }
    if (auto doc = kitDocs_.find(slot); doc != kitDocs_.end())
        snapshot->kitDoc = doc->second;

    runInBackground<void>(background_, mainQueue_, [snapshot] { writeKitPackage(*snapshot); },
                          std::move(finish));
}

void RolandLibrary::writeKitPackage(const KitExportSnapshot& snapshot) {
    const fs::path& target = snapshot.target;
    fileops::createFolders(target, target);

    const SpdDocument kitDocument = fileops::documentFor(
        snapshot.kit.node, snapshot.kitDoc ? &*snapshot.kitDoc : nullptr, "\n", "");
    fileops::writeAtomically(target / fileops::kitFileName(snapshot.kit.slot),
                             kitDocument.serialize(), target);

    // The parameter file is written before the audio is looked up, so a sample skipped further
    // down still has its parameters in the package.
    for (const Wave& wave : snapshot.waves) {
        const std::int64_t g = wave.globalIndex();
        const std::string bank = fileops::twoDigits(wave.bank);
        const fs::path prm = target / "WAVE" / "PRM" / bank;
        const fs::path audioFolder = target / "WAVE" / "DATA" / bank;
        fileops::createFolders(prm, target);
        fileops::createFolders(audioFolder, target);

        auto read = snapshot.waveDocs.find(g);
        const SpdDocument document = fileops::documentFor(
            wave.node, read == snapshot.waveDocs.end() ? nullptr : &read->second, "\n", "\n");
        fileops::writeAtomically(prm / fileops::parameterFileName(wave.fileNumber),
                                 document.serialize(), target);

        // The audio: the staged copy of a pending sample, else the card's file. A sample whose
        // audio cannot be named is exported without it.
        const std::string path = wave.path();
        const std::string name = fileops::lastComponent(path);
        if (!fileops::isPlainFileName(name))
            continue;
        std::optional<fs::path> source;
        fs::path sourceBase;
        // A pending sample takes its audio only from the staged files; without an entry there, no
        // audio is copied.
        if (wave.isPending) {
            if (auto staged = snapshot.stagedAudioFiles.find(g); staged != snapshot.stagedAudioFiles.end())
                source = staged->second;
        } else if (auto onCard = fileops::resolveInside(snapshot.root, fs::path("WAVE") / "DATA", path)) {
            std::error_code ec;
            // On an error is_directory returns false, so a missing file still becomes the source
            // and is left to copyAtomically.
            if (!fs::is_directory(*onCard, ec))
                source = *onCard;
            sourceBase = snapshot.root;
        }
        if (!source)
            continue;
        fileops::copyAtomically(*source, audioFolder / name, sourceBase, target);
    }
}

} // namespace padwright
