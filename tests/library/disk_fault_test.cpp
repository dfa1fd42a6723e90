// Saves onto a real file system that fills up or turns read-only. These need a tmpfs mount of
// their own, so they run only as root where mounting is allowed, and skip otherwise.
#include "save_fixtures.h"

#include "library/file_ops.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <regex>
#include <string>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace padwright::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSize = "size=1m";

// A test with a small tmpfs mounted on a folder of its own temporary folder, so tests running
// in parallel never share one. The mount goes again in TearDown, whatever the test did.
class DiskFault : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0)
            GTEST_SKIP() << "mounting a tmpfs needs root; running as uid " << ::geteuid();
        mountPoint_ = h.temp / "disk";
        fs::create_directory(mountPoint_);
        if (::mount("padwright-test", mountPoint_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, kSize) != 0)
            GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
        mounted_ = true;
    }

    void TearDown() override {
        if (mounted_ && ::umount2(mountPoint_.c_str(), MNT_DETACH) != 0)
            ADD_FAILURE() << "cannot unmount " << mountPoint_ << ": " << std::strerror(errno);
        mounted_ = false;
    }

    fs::path card() const { return mountPoint_ / "card"; }

    // Remounts read-only or writable again.
    void remount(bool readOnly) {
        unsigned long flags = MS_REMOUNT | MS_NOSUID | MS_NODEV | (readOnly ? MS_RDONLY : 0);
        ASSERT_EQ(::mount("padwright-test", mountPoint_.c_str(), "tmpfs", flags, kSize), 0)
            << "cannot remount: " << std::strerror(errno);
    }

    // Grows or shrinks a file filling the disk, so that exactly that many bytes are free.
    void leaveFree(std::uintmax_t wanted) {
        const fs::path filler = mountPoint_ / "filler";
        int fd = ::open(filler.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        struct stat info {};
        struct statvfs disk {};
        ASSERT_EQ(::fstat(fd, &info), 0);
        ASSERT_EQ(::statvfs(mountPoint_.c_str(), &disk), 0);
        const auto available = static_cast<std::intmax_t>(disk.f_bavail * disk.f_frsize);
        const std::intmax_t size = info.st_size + available - static_cast<std::intmax_t>(wanted);
        ASSERT_GE(size, 0) << "the card alone leaves less than " << wanted << " bytes free";
        ASSERT_EQ(::ftruncate(fd, size), 0) << std::strerror(errno);
        if (size > 0) {
            ASSERT_EQ(::fallocate(fd, 0, 0, size), 0) << std::strerror(errno);
        }
        ::close(fd);
        ASSERT_EQ(::statvfs(mountPoint_.c_str(), &disk), 0);
        ASSERT_EQ(disk.f_bavail * disk.f_frsize, wanted);
    }

    // A raw element of about that many bytes.
    static std::string memo(std::uintmax_t bytes) { return "<Memo>" + std::string(bytes, 'm') + "</Memo>"; }

    static std::uintmax_t pageSize() { return static_cast<std::uintmax_t>(::sysconf(_SC_PAGESIZE)); }

    // A card like the standard one, with kit files of five and six pages and one more sample
    // to delete, opened and given every kind of unsaved change: two dirty kits, two dirty
    // samples, a renamed tag, an import of a file of four pages, and a deletion.
    RolandLibrary& openAndEdit() {
        KitSpec first{.name = "Rock", .extra = memo(4 * pageSize() + pageSize() / 2)};
        first.pads[0].wave = 0;
        first.pads[1].wave = 200;
        CardBuilder(card())
            .tagList()
            .kit(0, first)
            .kit(1, {.name = "Jazz", .extra = memo(5 * pageSize() + pageSize() / 2)})
            .wave(0, 0, {.name = "Kick", .path = "00/kick.wav"}, "RIFF kick")
            .wave(0, 1, {.name = "Snare", .tag = 1, .path = "00/snare.wav"}, "RIFF snare")
            .wave(2, 0, {.name = "Loop", .measure = true, .path = "02/loop.wav"}, "RIFF loop")
            .wave(3, 0, {.name = "Gone", .path = "03/gone.wav"}, "RIFF gone");
        RolandLibrary& library = h.open(card());
        library.setKitLevel(0, 50);
        library.setKitName(1, "Moved");
        library.setWaveTag(1, 2);
        library.renameWave(200, "Loop B");
        library.renameTag(0, "Boom");
        importedBytes_ = "RIFF" + std::string(3 * pageSize() + 1, 'a');
        writeFile(h.temp / "big.wav", importedBytes_);
        auto imported = importNow(h, h.temp / "big.wav", "Big");
        EXPECT_TRUE(imported.ok()) << imported.error();
        library.deleteWave(300);
        return library;
    }

    // What a complete save must have put on the card.
    void expectEverythingWritten(const RolandLibrary& library) {
        EXPECT_FALSE(library.hasUnsavedChanges());
        EXPECT_TRUE(library.stagedAudioFiles().empty());
        for (const Kit& kit : library.kits())
            EXPECT_EQ(readFile(card() / "KIT" / ("kit" + fileops::threeDigits(kit.slot) + ".spd")),
                      library.kitDocs().at(kit.slot).serialize())
                << kit.slot;
        for (const Wave& wave : library.waves())
            EXPECT_EQ(readFile(card() / "WAVE/PRM" / fileops::twoDigits(wave.bank) /
                               (fileops::twoDigits(wave.fileNumber) + ".spd")),
                      library.waveDocs().at(wave.globalIndex()).serialize())
                << wave.globalIndex();
        EXPECT_EQ(readFile(card() / "SYSTEM/tag_list.spd"), library.tagListDoc()->serialize());
        EXPECT_EQ(readFile(card() / "WAVE/DATA/02/big.wav"), importedBytes_);
        EXPECT_FALSE(fs::exists(card() / "WAVE/PRM/03/00.spd"));
        EXPECT_FALSE(fs::exists(card() / "WAVE/DATA/03/gone.wav"));
        EXPECT_TRUE(temporariesBelow(card()).empty());
    }

    LibraryHarness h;
    std::string importedBytes_;

private:
    fs::path mountPoint_;
    bool mounted_ = false;
};

TEST_F(DiskFault, ASaveOntoAFullDiskFailsAtEachStepAndWritesEverythingOnceThereIsRoom) {
    RolandLibrary& library = openAndEdit();
    const CardState state = CardState::of(library);
    const auto before = filesBelow(card());
    const std::regex noSpace("Couldn't write \"([^\"]+)\": No space left on device");

    // One more free page each round, until the save has room for everything.
    std::vector<std::string> failedOn;
    std::vector<std::map<std::string, std::string>> leftBehind;
    bool saved = false;
    for (std::uintmax_t pages = 0; pages <= 64; ++pages) {
        ASSERT_NO_FATAL_FAILURE(leaveFree(pages * pageSize()));
        auto result = saveNow(h);
        if (result.ok()) {
            saved = true;
            break;
        }
        std::smatch match;
        const std::string error = result.error();
        ASSERT_TRUE(std::regex_match(error, match, noSpace)) << error;
        if (failedOn.empty() || failedOn.back() != match[1])
            failedOn.push_back(match[1]);
        EXPECT_FALSE(library.isExporting());
        EXPECT_TRUE(CardState::of(library) == state) << "after " << error;
        EXPECT_TRUE(temporariesBelow(card()).empty()) << "after " << error;
        leftBehind.push_back(filesBelow(card()));
    }
    ASSERT_TRUE(saved);
    // The deletion frees two pages and the imported audio needs four; once it is on the card
    // the new parameter file needs a page, and then the first kit five for its temporary file.
    EXPECT_EQ(failedOn, (std::vector<std::string>{"WAVE/DATA/02/big.wav", "WAVE/PRM/02/01.spd",
                                                  "KIT/kit000.spd"}));

    expectEverythingWritten(library);
    const auto after = filesBelow(card());
    for (const auto& files : leftBehind)
        EXPECT_EQ(neitherOldNorNew(before, after, files), std::set<std::string>{});
}

TEST_F(DiskFault, ASaveOntoAReadOnlyDiskFailsAndWritesEverythingOnceWritable) {
    RolandLibrary& library = openAndEdit();
    const CardState state = CardState::of(library);
    const auto before = filesBelow(card());
    ASSERT_NO_FATAL_FAILURE(remount(true));

    auto failed = saveNow(h);
    EXPECT_EQ(failed.error(), "Couldn't write \"WAVE/PRM/00/01.spd\": Read-only file system");
    EXPECT_FALSE(library.isExporting());
    EXPECT_TRUE(CardState::of(library) == state);
    EXPECT_TRUE(library.hasUnsavedChanges());
    EXPECT_EQ(filesBelow(card()), before);

    ASSERT_NO_FATAL_FAILURE(remount(false));
    auto saved = saveNow(h);
    ASSERT_TRUE(saved.ok()) << saved.error();
    expectEverythingWritten(library);
}

} // namespace
} // namespace padwright::testing
