// The card's own file systems, FAT32 and exFAT: names compare without regard to case and some
// characters are refused. Each test runs on a real image of each, mounted through FUSE, so they
// run only as root where the tools are installed (scripts/setup) and mounting is allowed, and
// skip otherwise.
#include "save_fixtures.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace padwright::testing {
namespace {

namespace fs = std::filesystem;

// Runs a program with its output on a pipe; returns its exit status (-1 when it cannot run) and
// puts what it wrote on stdout into out.
int run(const std::vector<std::string>& args, std::string* out = nullptr) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(pipeFds[1], STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        std::vector<char*> argv;
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    std::string output;
    char buffer[256];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipeFds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (out != nullptr)
        *out = output;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool installed(const std::string& program) {
    return run({"sh", "-c", "command -v \"$0\"", program}) == 0;
}

enum class CardFormat { fat32, exfat };

std::string formatName(CardFormat format) { return format == CardFormat::fat32 ? "FAT32" : "exFAT"; }

std::ostream& operator<<(std::ostream& out, CardFormat format) { return out << formatName(format); }

// A test with a small card image of one format mounted on a folder of its own temporary folder.
// The mount and the loop device go again in TearDown, whatever the test did.
class CardFileSystem : public ::testing::TestWithParam<CardFormat> {
protected:
    void SetUp() override {
        const CardFormat format = GetParam();
        if (::geteuid() != 0)
            GTEST_SKIP() << "mounting a " << formatName(format) << " image needs root; running as uid "
                         << ::geteuid();
        if (::access("/dev/fuse", R_OK | W_OK) != 0)
            GTEST_SKIP() << "no usable /dev/fuse: " << std::strerror(errno);
        const std::vector<std::string> tools = format == CardFormat::fat32
                                                   ? std::vector<std::string>{"mkfs.vfat", "fusefat"}
                                                   : std::vector<std::string>{"mkfs.exfat", "mount.exfat-fuse", "losetup"};
        for (const std::string& tool : tools)
            if (!installed(tool))
                GTEST_SKIP() << tool << " is not installed (scripts/setup installs it)";

        const fs::path image = h.temp / "card.img";
        mountPoint_ = h.temp / "disk";
        fs::create_directory(mountPoint_);
        {
            const int fd = ::open(image.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            ASSERT_GE(fd, 0) << std::strerror(errno);
            ASSERT_EQ(::ftruncate(fd, 48 << 20), 0) << std::strerror(errno);
            ::close(fd);
        }
        if (format == CardFormat::fat32) {
            ASSERT_EQ(run({"mkfs.vfat", "-F", "32", image.string()}), 0) << "mkfs.vfat failed";
            if (run({"fusefat", "-o", "rw+", image.string(), mountPoint_.string()}) != 0)
                GTEST_SKIP() << "cannot mount a FAT32 image through FUSE here";
        } else {
            ASSERT_EQ(run({"mkfs.exfat", image.string()}), 0) << "mkfs.exfat failed";
            std::string device;
            if (run({"losetup", "--find", "--show", image.string()}, &device) != 0 || device.empty())
                GTEST_SKIP() << "cannot attach the exFAT image to a loop device here";
            loopDevice_ = device.substr(0, device.find('\n'));
            if (run({"mount.exfat-fuse", loopDevice_, mountPoint_.string()}) != 0)
                GTEST_SKIP() << "cannot mount an exFAT image through FUSE here";
        }
        mounted_ = true;
    }

    void TearDown() override {
        if (mounted_ && ::umount2(mountPoint_.c_str(), MNT_DETACH) != 0)
            ADD_FAILURE() << "cannot unmount " << mountPoint_ << ": " << std::strerror(errno);
        mounted_ = false;
        // A device still held by the file system's process is let go as soon as that ends.
        if (!loopDevice_.empty() && run({"losetup", "--detach", loopDevice_}) != 0)
            ADD_FAILURE() << "cannot detach " << loopDevice_;
        loopDevice_.clear();
    }

    fs::path card() const { return mountPoint_ / "card"; }

    LibraryHarness h;

private:
    fs::path mountPoint_;
    std::string loopDevice_;
    bool mounted_ = false;
};

std::string formatLabel(const ::testing::TestParamInfo<CardFormat>& info) { return formatName(info.param); }

// Two imports into one bank whose names are one name on the card get two files.
TEST_P(CardFileSystem, NamesThatDifferOnlyByCaseOrCompositionGetTheirOwnFiles) {
    struct Case {
        const char* label;
        std::string onCard; // a file in WAVE/DATA/02 already, or empty
        std::vector<std::string> imported;
        std::vector<std::string> expected; // the file names chosen, in import order
        bool ascii = true;                  // every name is ASCII
    };
    const Case cases[] = {
        {"case", "", {"Snare Case.wav", "SNARE CASE.WAV"}, {"Snare Case.wav", "SNARE CASE_01.WAV"}},
        {"caseOfACardFile", "kick.wav", {"KICK.WAV"}, {"KICK_01.WAV"}},
        {"fullCaseFolding", "", {"Straße.wav", "STRASSE.wav"}, {"Straße.wav", "STRASSE_01.wav"}, false},
        {"compositionAndCase", "Café.wav", {"CAFE\u0301.WAV"}, {"CAFE\u0301_01.WAV"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The FUSE driver for FAT32 refuses every name that is not ASCII (the kernel's does
        // not): those cases run on exFAT.
        if (!c.ascii && GetParam() == CardFormat::fat32)
            continue;
        fs::remove_all(card());
        CardBuilder builder(card());
        builder.tagList().kit(0);
        if (!c.onCard.empty())
            builder.audio("02/" + c.onCard, "RIFF card");
        RolandLibrary& library = h.open(card());
        std::vector<std::int64_t> numbers;
        for (std::size_t i = 0; i < c.imported.size(); ++i) {
            const fs::path source = h.temp / ("source" + std::to_string(i)) / c.imported[i];
            writeFile(source, "RIFF " + std::to_string(i));
            auto imported = importNow(h, source, "Import");
            ASSERT_TRUE(imported.ok()) << imported.error();
            numbers.push_back((*imported.result)->value());
        }
        auto saved = saveNow(h);
        ASSERT_TRUE(saved.ok()) << saved.error();
        for (std::size_t i = 0; i < numbers.size(); ++i) {
            EXPECT_EQ(library.wave(numbers[i])->path(), "02/" + c.expected[i]);
            EXPECT_EQ(readFile(card() / "WAVE/DATA/02" / c.expected[i]), "RIFF " + std::to_string(i));
        }
        if (!c.onCard.empty()) {
            EXPECT_EQ(readFile(card() / "WAVE/DATA/02" / c.onCard), "RIFF card");
        }
    }
}

// A file name the card refuses gets one it accepts; the sample keeps the name it was given.
TEST_P(CardFileSystem, AnImportedFileGetsANameTheCardAccepts) {
    const std::pair<std::string, std::string> cases[] = {
        {"what?.wav", "what_.wav"},        {"a:b*c.wav", "a_b_c.wav"},
        {"q\"<>|.wav", "q____.wav"},       {"back\\slash.wav", "back_slash.wav"},
        {"tab\there\x01.wav", "tab_here_.wav"}, {"ends with dot.", "ends with dot_"},
        {"ends with space ", "ends with space_"}, {"dots and spaces. .", "dots and spaces___"},
    };
    CardBuilder(card()).tagList().kit(0);
    RolandLibrary& library = h.open(card());
    std::vector<std::int64_t> numbers;
    for (const auto& [name, onCard] : cases) {
        const fs::path source = h.temp / "sources" / name;
        writeFile(source, "RIFF " + name);
        auto imported = importNow(h, source, name);
        ASSERT_TRUE(imported.ok()) << name << ": " << imported.error();
        numbers.push_back((*imported.result)->value());
    }
    auto saved = saveNow(h);
    ASSERT_TRUE(saved.ok()) << saved.error();
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const auto& [name, onCard] = cases[i];
        SCOPED_TRACE(name);
        const std::optional<Wave> wave = library.wave(numbers[i]);
        ASSERT_TRUE(wave);
        EXPECT_EQ(wave->name(), name.substr(0, 12)); // the first 12 code points, as given
        EXPECT_EQ(wave->path(), "02/" + onCard);
        EXPECT_EQ(readFile(card() / "WAVE/DATA/02" / onCard), "RIFF " + name);
    }
}

// A kit or sample file that the open skipped (its name in the wrong case) is never replaced:
// its slot and its number are not free.
TEST_P(CardFileSystem, ANewKitOrSampleNeverTakesAFileTheOpenSkipped) {
    const std::string skippedKit = kitFileText({.name = "Skipped"});
    const std::string skippedSample = waveFileText({.name = "Skipped", .path = "02/skipped.wav"});
    CardBuilder(card())
        .tagList()
        .kit(0, {.name = "Read"})
        .file("KIT/KIT001.SPD", skippedKit)
        .file("WAVE/PRM/02/00.SPD", skippedSample);
    RolandLibrary& library = h.open(card());
    ASSERT_EQ(library.kits().size(), 1u);
    ASSERT_TRUE(library.waves().empty());

    EXPECT_EQ(library.duplicateKit(0, false), std::optional<std::int64_t>(2));
    writeFile(h.temp / "new.wav", "RIFF new");
    auto imported = importNow(h, h.temp / "new.wav", "New");
    ASSERT_TRUE(imported.ok()) << imported.error();
    EXPECT_EQ((*imported.result)->value(), 201);
    auto saved = saveNow(h);
    ASSERT_TRUE(saved.ok()) << saved.error();
    EXPECT_EQ(readFile(card() / "KIT/KIT001.SPD"), skippedKit);
    EXPECT_EQ(readFile(card() / "WAVE/PRM/02/00.SPD"), skippedSample);
    EXPECT_TRUE(fs::exists(card() / "KIT/kit002.spd"));
    EXPECT_TRUE(fs::exists(card() / "WAVE/PRM/02/01.spd"));
}

// An export folder whose name the card refuses fails naming that folder.
TEST_P(CardFileSystem, AnExportFolderThatCannotBeMadeIsNamed) {
    CardBuilder(card()).tagList().kit(0, {.name = "Set"});
    RolandLibrary& library = h.open(card());
    const fs::path target = card().parent_path() / "Exports" / "Live?";
    Captured<void> exported;
    library.exportKit(0, target, exported.callback());
    h.platform.mainQueue.pump();
    const std::string prefix = "Couldn't create \"" + target.string() + "\": ";
    EXPECT_EQ(exported.error().substr(0, prefix.size()), prefix) << exported.error();
    EXPECT_GT(exported.error().size(), prefix.size());
}

INSTANTIATE_TEST_SUITE_P(Formats, CardFileSystem, ::testing::Values(CardFormat::fat32, CardFormat::exfat),
                         formatLabel);

} // namespace
} // namespace padwright::testing
