// The process that the save-crash test kills part way through a save. It opens a card with the
// library on test ports and the real file system, makes the same edits on every run, writes one
// byte to standard output just before the save starts, and saves.
//
//   save_crash_child edit  <card> <base> <audio>   edit, then save
//   save_crash_child plain <card> <base> <audio>   save without edits
//
// <base> holds the preferences' folders (staging, Documents with the backup). The import of
// <audio> is made only while the card has no sample named "Big", so a run on a card that an
// earlier run saved part of redoes what is missing. Exits 0 once the save has succeeded.
#include "library/roland_library.h"
#include "library/test_ports.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace {

using namespace padwright;

// Sample 1105 is deleted; the import takes the one free number below it.
constexpr std::int64_t kDeletedSample = 1105;

int fail(std::string_view what) {
    std::fprintf(stderr, "save_crash_child: %.*s\n", static_cast<int>(what.size()), what.data());
    return 1;
}

void edit(RolandLibrary& library, ManualMainQueue& mainQueue, const std::filesystem::path& audio) {
    // Half the kits, an eighth of the samples, a tag name, an import and a deletion: every kind
    // of file a save writes, copies or removes.
    for (const Kit& kit : std::vector<Kit>(library.kits())) {
        if (kit.slot % 2 != 0)
            continue;
        library.setKitLevel(kit.slot, static_cast<double>(40 + kit.slot % 50));
        library.setKitName(kit.slot, "Saved" + std::to_string(kit.slot));
    }
    std::vector<std::int64_t> samples;
    bool hasImport = false;
    for (const Wave& wave : library.waves()) {
        if (wave.globalIndex() % 8 == 0)
            samples.push_back(wave.globalIndex());
        hasImport = hasImport || wave.name() == "Big";
    }
    for (std::int64_t g : samples) {
        library.renameWave(g, "Edited " + std::to_string(g));
        library.setWaveTag(g, 1 + g % 2);
    }
    library.renameTag(0, "Boom");
    if (!hasImport) {
        std::optional<std::string> error;
        library.importSample(audio, "Big", 1, [&error](Result<std::int64_t> result) {
            if (!result)
                error = result.error();
        });
        mainQueue.pump();
        if (error)
            throw std::runtime_error("import: " + *error);
    }
    library.deleteWave(kDeletedSample);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5)
        return fail("usage: save_crash_child edit|plain <card> <base> <audio>");
    const std::string_view mode = argv[1];
    try {
        TestPlatform platform(argv[3]);
        RolandLibrary library(platform.services());
        library.load(argv[2]);
        if (mode == "edit")
            edit(library, platform.mainQueue, argv[4]);
        else if (mode != "plain")
            return fail("unknown mode");

        if (::write(STDOUT_FILENO, "s", 1) != 1)
            return fail("cannot signal the start of the save");
        std::optional<std::string> error;
        bool done = false;
        library.save([&](Result<void> result) {
            done = true;
            if (!result)
                error = result.error();
        });
        platform.mainQueue.pump();
        if (!done)
            return fail("the save never completed");
        if (error)
            return fail("save: " + *error);
        return 0;
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}
