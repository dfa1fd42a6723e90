// Saves cut short by SIGKILL. A helper process (save_crash_child) opens a large card, edits it and
// saves, and is killed at a random moment of the save. Every card file must then hold either its
// bytes from before the save or those a whole save writes, and the backup must be the old one or
// a whole new one. A fresh run on the killed card then redoes the edits and saves to the end: the
// card is as after one uninterrupted save and no temporary file is left.
//
// The moments are fractions of the time an uninterrupted save takes, drawn from a seeded
// generator (PADWRIGHT_CRASH_SEED overrides the seed); the seed is printed with every failure.
#include "save_fixtures.h"

#include "format/spd_document.h"
#include "library/file_ops.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace padwright::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Files = std::map<std::string, std::string>;

constexpr int kKits = 120;
constexpr int kBanks = 12;                // samples 0 … 1199, 100 per bank
constexpr std::int64_t kFreeNumber = 250; // the one free number, which the import takes
constexpr int kKillsPerRun = 10;          // in each of two runs, which ctest runs side by side
constexpr const char* kImportedAudio = "WAVE/DATA/02/big.wav";
constexpr const char* kImportedParameters = "WAVE/PRM/02/50.spd";
constexpr const char* kDeletedAudio = "WAVE/DATA/11/s1105.wav";
constexpr const char* kDeletedParameters = "WAVE/PRM/11/05.spd";
constexpr const char* kBackupName = "Padwright Backup";

std::uint64_t seed() {
    if (const char* text = std::getenv("PADWRIGHT_CRASH_SEED"))
        return std::strtoull(text, nullptr, 10);
    return 20261219;
}

// The helper process, its standard output read through a pipe.
class Child {
  public:
    Child(std::string_view mode, const fs::path& card, const fs::path& base, const fs::path& audio) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        std::string args[] = {PADWRIGHT_SAVE_CRASH_CHILD, std::string(mode), card.string(), base.string(),
                              audio.string()};
        char* argv[] = {args[0].data(), args[1].data(), args[2].data(),
                        args[3].data(), args[4].data(), nullptr};
        const int error = ::posix_spawn(&pid_, args[0].c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        out_ = fds[0];
        if (error != 0) {
            ::close(out_);
            throw std::runtime_error(std::string("cannot start the helper: ") + std::strerror(error));
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            wait();
        }
        ::close(out_);
    }

    // Waits for the byte the helper writes as its save starts; false when it ends or stays
    // silent for a minute first.
    bool waitForSave() {
        pollfd ready{out_, POLLIN, 0};
        if (::poll(&ready, 1, 60'000) != 1)
            return false;
        char byte = 0;
        return ::read(out_, &byte, 1) == 1 && byte == 's';
    }

    // Waits for the helper to end; its wait status.
    int wait() {
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        return status;
    }

    void kill() { ::kill(pid_, SIGKILL); }

  private:
    pid_t pid_ = -1;
    int out_ = -1;
};

bool exitedCleanly(int status) {
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A kit whose pads use fifteen of the samples.
KitSpec kitSpec(int slot) {
    KitSpec spec{.name = "Kit" + std::to_string(slot)};
    for (int pad = 0; pad < 15; ++pad)
        spec.pads[static_cast<std::size_t>(pad)].wave = (slot * 15 + pad) % (kBanks * 100);
    return spec;
}

bool isTemporary(const std::string& path) {
    return fileops::isTemporaryName(fileops::lastComponent(path));
}

Files withoutTemporaries(Files files) {
    std::erase_if(files, [](const auto& file) { return isTemporary(file.first); });
    return files;
}

// The files of a card listing that a backup copies: KIT, WAVE/PRM and SYSTEM.
Files backedUpPart(const Files& card) {
    Files part;
    for (const auto& [path, bytes] : card)
        if (path.starts_with("KIT/") || path.starts_with("WAVE/PRM/") || path.starts_with("SYSTEM/"))
            part.emplace(path, bytes);
    return part;
}

// The parameter is the number of the run, added to the seed. The card: 120 kits, 1,199 samples
// with audio (every number of banks 0 to 11 but 250), a tag list, and wavelists from a first save
// without edits.
class SaveCrash : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override {
        template_ = temp / "template";
        importFile_ = temp / "big.wav";
        writeFile(importFile_, "RIFF" + std::string(64 * 1024, 'b'));
        CardBuilder card(template_);
        card.tagList();
        for (int slot = 0; slot < kKits; ++slot)
            card.kit(slot, kitSpec(slot));
        for (int g = 0; g < kBanks * 100; ++g) {
            if (g == kFreeNumber)
                continue;
            const std::string bank = fileops::twoDigits(g / 100);
            const std::string name = "s" + std::to_string(g) + ".wav";
            card.wave(g / 100, g % 100,
                      {.name = "S" + std::to_string(g), .tag = g % 4, .path = bank + "/" + name},
                      "RIFF" + std::string(512, static_cast<char>('a' + g % 26)));
        }
        ASSERT_NO_FATAL_FAILURE(runToEnd("plain", template_, temp / "plain"));
        before_ = filesBelow(template_);
        ASSERT_FALSE(before_.contains(kImportedAudio));
    }

    // Runs the helper on the card until it ends, which must be with a finished save. Returns how
    // long the save took.
    Clock::duration runToEnd(std::string_view mode, const fs::path& card, const fs::path& base) {
        Child child(mode, card, base, importFile_);
        const bool started = child.waitForSave();
        const auto start = Clock::now();
        const int status = child.wait();
        EXPECT_TRUE(started && exitedCleanly(status)) << mode << " run on " << card << ": status " << status;
        return Clock::now() - start;
    }

    // A copy of the template card with the helper's edits saved to the end, with extra files
    // planted first.
    Files savedCopy(const std::string& name, const Files& planted, Clock::duration* took = nullptr) {
        const fs::path card = temp / name;
        fs::copy(template_, card, fs::copy_options::recursive);
        for (const auto& [path, bytes] : planted)
            writeFile(card / path, bytes);
        const auto duration = runToEnd("edit", card, temp / (name + "-base"));
        if (took != nullptr)
            *took = duration;
        return filesBelow(card);
    }

    TempFolder temp;
    fs::path template_;
    fs::path importFile_;
    Files before_;
};

TEST_P(SaveCrash, ASaveKilledAtAnyMomentLeavesEveryFileOldOrNewAndTheNextSaveFinishesIt) {
    const std::uint64_t theSeed = seed() + static_cast<std::uint64_t>(GetParam());
    SCOPED_TRACE("seed " + std::to_string(theSeed) + " (set PADWRIGHT_CRASH_SEED to repeat it)");

    Clock::duration saveTime{};
    const Files after = savedCopy("reference", {}, &saveTime);
    ASSERT_FALSE(HasFailure());
    // A kill between the copy of the imported audio and the write of its parameter file leaves
    // the audio on the card, so the redone import takes the next free file name.
    const Files afterWithOrphan = savedCopy("orphan", {{kImportedAudio, after.at(kImportedAudio)}});
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(after.contains(kImportedParameters));
    ASSERT_EQ(compareFiles(before_, after).removed,
              (std::set<std::string>{kDeletedAudio, kDeletedParameters}));
    ASSERT_GT(compareFiles(before_, after).changed.size(), 200u);

    // The backup that a killed save replaces.
    const Files oldBackup{{"KIT/kit000.spd", "an older backup\n"}};
    const Files oldDocuments{{std::string(kBackupName) + "/KIT/kit000.spd", "an older backup\n"}};

    std::mt19937_64 random(theSeed);
    const auto longest = std::chrono::duration_cast<std::chrono::microseconds>(saveTime).count();
    // Half the moments spread evenly over the save, half evenly over the scales from 20 us up,
    // so the short first steps (temporaries, backup, deletions) are hit as well.
    std::uniform_real_distribution<double> fraction(0.0, 1.0);
    auto nextDelay = [&, round = 0]() mutable {
        const double f = fraction(random);
        const double shortest = 20.0;
        const double longestMicros = std::max<double>(static_cast<double>(longest), shortest);
        return static_cast<std::int64_t>(round++ % 2 == 0 ? f * longestMicros
                                                          : shortest * std::pow(longestMicros / shortest, f));
    };
    int cutShort = 0;
    const fs::path card = temp / "card";
    fs::copy(template_, card, fs::copy_options::recursive);
    for (int round = 0; round < kKillsPerRun; ++round) {
        const std::int64_t delay = nextDelay();
        SCOPED_TRACE("round " + std::to_string(round) + ", killed " + std::to_string(delay) +
                     " us into a save of " + std::to_string(longest) + " us");
        const fs::path base = temp / ("base" + std::to_string(round));
        const fs::path documents = base / "Documents";
        for (const auto& [path, bytes] : oldBackup)
            writeFile(documents / kBackupName / path, bytes);

        {
            Child child("edit", card, base, importFile_);
            ASSERT_TRUE(child.waitForSave());
            std::this_thread::sleep_for(std::chrono::microseconds(delay));
            child.kill();
            const int status = child.wait();
            ASSERT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) || exitedCleanly(status))
                << "status " << status;
        }

        // Every card file is whole: old or new bytes, missing only where it is missing before or
        // after, and every parameter file parses.
        const Files killedCard = withoutTemporaries(filesBelow(card));
        EXPECT_EQ(neitherOldNorNew(before_, after, killedCard), std::set<std::string>{});
        for (const auto& [path, bytes] : killedCard) {
            if (path.ends_with(".spd")) {
                EXPECT_NO_THROW(SpdDocument::parse(bytes)) << path;
            }
        }

        // The backup is the old one, whole (perhaps still set aside), or the new one, whole.
        if (fs::exists(documents / kBackupName)) {
            const Files backup = filesBelow(documents / kBackupName);
            EXPECT_TRUE(backup == oldBackup || backup == backedUpPart(before_))
                << compareFiles(backedUpPart(before_), backup);
        } else {
            EXPECT_EQ(filesBelow(fileops::besideName(documents / kBackupName, "padwright-old")), oldBackup);
        }
        // The kill came inside the save when the save had begun to back up or write and had not
        // yet written the card to the end.
        if (killedCard != after && (killedCard != before_ || filesBelow(documents) != oldDocuments))
            ++cutShort;

        // A fresh run redoes the edits and saves to the end.
        {
            Child child("edit", card, base, importFile_);
            ASSERT_TRUE(child.waitForSave());
            ASSERT_TRUE(exitedCleanly(child.wait()));
        }
        // Audio goes onto the card before the parameter file that names it and leaves it after
        // that file, so a kill in between leaves audio that no sample names: the imported audio,
        // whose import the fresh run redoes under the next free name, or the deleted sample's.
        const bool importOrphaned =
            killedCard.contains(kImportedAudio) && !killedCard.contains(kImportedParameters);
        Files expected = importOrphaned ? afterWithOrphan : after;
        if (killedCard.contains(kDeletedAudio) && !killedCard.contains(kDeletedParameters))
            expected.emplace(kDeletedAudio, before_.at(kDeletedAudio));
        const Files recovered = filesBelow(card);
        EXPECT_EQ(temporariesBelow(card), std::set<std::string>{});
        EXPECT_TRUE(recovered == expected) << compareFiles(expected, recovered);
        // That save backed the card up as the killed save left it, and nothing of the killed
        // backup is left beside the new one.
        Files backedUp;
        for (const auto& [path, bytes] : backedUpPart(killedCard))
            backedUp.emplace(std::string(kBackupName) + "/" + path, bytes);
        const Files documentsNow = filesBelow(documents);
        EXPECT_TRUE(documentsNow == backedUp) << compareFiles(backedUp, documentsNow);
        if (HasFailure())
            return;

        // Back to the card before the save: only the files the save changed are put back.
        for (const auto& [path, bytes] : recovered)
            if (!before_.contains(path))
                fs::remove(card / path);
        for (const auto& [path, bytes] : before_)
            if (auto now = recovered.find(path); now == recovered.end() || now->second != bytes)
                writeFile(card / path, bytes);
        fs::remove_all(base);
    }
    // A fair share of the kills must land inside the save, or the rounds test little.
    EXPECT_GE(cutShort, kKillsPerRun / 4);
}

INSTANTIATE_TEST_SUITE_P(Runs, SaveCrash, ::testing::Values(0, 1));

} // namespace
} // namespace padwright::testing
