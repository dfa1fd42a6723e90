#include "app_test_support.h"

#include "app/sample_player.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <vector>

namespace padwright {
namespace {

// A short mono 16-bit PCM WAV file of silence.
void writeWav(const std::filesystem::path& file, int milliseconds = 50) {
    const std::uint32_t rate = 8000;
    const std::uint32_t samples = rate * static_cast<std::uint32_t>(milliseconds) / 1000;
    const std::uint32_t dataBytes = samples * 2;
    std::ofstream out(file, std::ios::binary);
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.put(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    auto u16 = [&](std::uint16_t v) {
        out.put(static_cast<char>(v & 0xff));
        out.put(static_cast<char>(v >> 8));
    };
    out.write("RIFF", 4);
    u32(36 + dataBytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1); // PCM
    u16(1); // mono
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(dataBytes);
    for (std::uint32_t i = 0; i < dataBytes; ++i)
        out.put('\0');
}

// Records every announced value of playingIndex.
class Recorder {
public:
    explicit Recorder(SamplePlayer& player) : player_(player) {
        QObject::connect(&player, &SamplePlayer::playingIndexChanged, &context_,
                         [this] { values.push_back(player_.playingIndex()); });
    }
    std::vector<std::optional<std::int64_t>> values;

private:
    SamplePlayer& player_;
    QObject context_;
};

class SamplePlayerTest : public ::testing::Test {
protected:
    SamplePlayerTest() {
        writeWav(temp / "one.wav");
        writeWav(temp / "two.wav");
    }

    TempFolder temp;
    SamplePlayer player;
    Recorder recorded{player};
};

TEST_F(SamplePlayerTest, StartsSilent) {
    EXPECT_EQ(player.playingIndex(), std::nullopt);
}

TEST_F(SamplePlayerTest, PlayingAnotherSamplePassesThroughSilence) {
    player.play(temp / "one.wav", 1);
    EXPECT_EQ(player.playingIndex(), 1);
    recorded.values.clear();
    player.play(temp / "two.wav", 205);
    EXPECT_EQ(recorded.values, (std::vector<std::optional<std::int64_t>>{std::nullopt, 205}));
    EXPECT_EQ(player.playingIndex(), 205);
}

TEST_F(SamplePlayerTest, PlayingTheSameSampleAgainRestartsIt) {
    player.play(temp / "one.wav", 1);
    recorded.values.clear();
    player.play(temp / "one.wav", 1);
    EXPECT_EQ(recorded.values, (std::vector<std::optional<std::int64_t>>{std::nullopt, 1}));
}

TEST_F(SamplePlayerTest, AMissingFileStaysSilent) {
    player.play(temp / "missing.wav", 7);
    EXPECT_EQ(player.playingIndex(), std::nullopt);
    for (const auto& value : recorded.values)
        EXPECT_EQ(value, std::nullopt);
    player.play(temp.path(), 8); // a folder is no audio file either
    EXPECT_EQ(player.playingIndex(), std::nullopt);
}

TEST_F(SamplePlayerTest, StopWhileSilentAnnouncesNoneAgain) {
    player.stop();
    player.stop();
    EXPECT_EQ(recorded.values, (std::vector<std::optional<std::int64_t>>{std::nullopt, std::nullopt}));
}

// Whether the preview reaches its end or the offscreen platform has no audio output, the player
// returns to silence by itself.
TEST_F(SamplePlayerTest, TheEndOfPlaybackReturnsToSilence) {
    player.play(temp / "one.wav", 3);
    ASSERT_EQ(player.playingIndex(), 3);
    EXPECT_TRUE(testing::processUntil([&] { return !player.playingIndex(); }, 20000));
    EXPECT_EQ(recorded.values.back(), std::nullopt);
}

TEST_F(SamplePlayerTest, AFileThatIsNoAudioReturnsToSilence) {
    testing::writeFile(temp / "text.wav", "this is not audio");
    player.play(temp / "text.wav", 4);
    EXPECT_TRUE(testing::processUntil([&] { return !player.playingIndex(); }, 20000));
}

TEST_F(SamplePlayerTest, TogglingStopsThePlayingSampleAndPlaysAnother) {
    testing::LibraryHarness harness;
    RolandLibrary& library = harness.start();
    testing::CardBuilder(harness.cardFolder())
        .wave(0, 0, {.name = "Kick", .path = "00/kick.wav"})
        .wave(0, 1, {.name = "Gone", .path = "00/gone.wav"})
        .tagList();
    std::filesystem::create_directories(harness.cardFolder() / "WAVE" / "DATA" / "00");
    writeWav(harness.cardFolder() / "WAVE" / "DATA" / "00" / "kick.wav");
    harness.open(harness.cardFolder());

    player.toggle(library, *library.findWave(0));
    EXPECT_EQ(player.playingIndex(), 0);
    player.toggle(library, *library.findWave(0));
    EXPECT_EQ(player.playingIndex(), std::nullopt);
    player.toggle(library, *library.findWave(1)); // its audio file is missing
    EXPECT_EQ(player.playingIndex(), std::nullopt);
}

} // namespace
} // namespace padwright
