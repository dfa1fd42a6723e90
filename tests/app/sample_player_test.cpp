/*
 * Plays small generated WAV files through the real sample player and follows its playing index,
 * where an empty value means silence. The fixture writes two files and attaches a Recorder before
 * anything plays, so that the order of announcements can be checked and not just the final state.
 * Starting and stopping show their effect at once, while the end of a file and a decoding error
 * arrive later through the event loop. Tests of those wait with processUntil and use a MediaLog to
 * learn why playback ended.
 */
#include "app_test_support.h"

#include "app/sample_player.h"

#include <QMediaPlayer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <optional>
#include <vector>

namespace padwright {
namespace {

// A short mono 16-bit PCM WAV file of silence.
void writeWav(const std::filesystem::path& file, int milliseconds = 50) {
    const std::uint32_t rate = 8000;
    // For the default 50 ms this gives 8000 * 50 / 1000 = 400 samples, or 800 bytes at two bytes a
    // sample.
    const std::uint32_t samples = rate * static_cast<std::uint32_t>(milliseconds) / 1000;
    const std::uint32_t dataBytes = samples * 2;
    std::ofstream out(file, std::ios::binary);
    // WAV numbers are little-endian, so the bytes are written lowest first by shifting, which
    // gives the same file on any host.
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.put(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    auto u16 = [&](std::uint16_t v) {
        out.put(static_cast<char>(v & 0xff));
        out.put(static_cast<char>(v >> 8));
    };
    out.write("RIFF", 4);
    // The RIFF size leaves out its own 8-byte tag and length: 36 bytes of header remain, plus the
    // data, so 836 for 800 bytes.
    u32(36 + dataBytes);
    // Writes two tags together, the WAVE form type and the name of the format chunk. The trailing
    // space belongs to the name, which must be four characters long.
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1); // PCM
    u16(1); // mono
    u32(rate);
    // Bytes per second: 8000 samples of 2 bytes make 16000. The next two fields, 2 bytes per
    // sample frame and 16 bits per sample, have to agree with it.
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
        // The index is read back from the player during the signal, so the list also proves that
        // the new value is already in place when it is announced.
        QObject::connect(&player, &SamplePlayer::playingIndexChanged, &context_,
                         [this] { values.push_back(player_.playingIndex()); });
    }
    std::vector<std::optional<std::int64_t>> values;

private:
    SamplePlayer& player_;
    // Ends the connection when the recorder is destroyed. Being the last member it goes first, so
    // no signal can reach a list that is already gone.
    QObject context_;
};

class SamplePlayerTest : public ::testing::Test {
protected:
    SamplePlayerTest() {
        writeWav(temp / "one.wav");
        writeWav(temp / "two.wav");
    }

    // Declared first so that the files outlive the player that may still have one open; the
    // recorder comes last because it needs the player.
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
    // Drops what the first play announced, so the list below holds just the switch: silence, then
    // 205.
    recorded.values.clear();
    player.play(temp / "two.wav", 205);
    EXPECT_EQ(recorded.values, (std::vector<std::optional<std::int64_t>>{std::nullopt, 205}));
    EXPECT_EQ(player.playingIndex(), 205);
}

TEST_F(SamplePlayerTest, PlayingTheSameSampleAgainRestartsIt) {
    player.play(temp / "one.wav", 1);
    recorded.values.clear();
    player.play(temp / "one.wav", 1);
    // The index is 1 before and after, so only the recorded silence in between shows that the
    // sample was restarted.
    EXPECT_EQ(recorded.values, (std::vector<std::optional<std::int64_t>>{std::nullopt, 1}));
}

TEST_F(SamplePlayerTest, AMissingFileStaysSilent) {
    player.play(temp / "missing.wav", 7);
    EXPECT_EQ(player.playingIndex(), std::nullopt);
    // Announcing silence is allowed, and so is announcing nothing; what must not appear is 7, even
    // briefly.
    for (const auto& value : recorded.values)
        EXPECT_EQ(value, std::nullopt);
    player.play(temp.path(), 8); // a folder is no audio file either
    EXPECT_EQ(player.playingIndex(), std::nullopt);
}

TEST_F(SamplePlayerTest, StopWhileSilentAnnouncesNoneAgain) {
    player.stop();
    player.stop();
    // stop() announces even when nothing was playing, so two calls leave two empty values.
    EXPECT_EQ(recorded.values, (std::vector<std::optional<std::int64_t>>{std::nullopt, std::nullopt}));
}

// What the platform player of a preview reported: its media states in order, and its errors.
class MediaLog {
public:
    // The search finds only a child that exists at this moment, so the log is created after
    // play(), and attached() must be checked before its lists are relied on.
    explicit MediaLog(SamplePlayer& player) : media_(player.findChild<QMediaPlayer*>()) {
        if (!media_)
            return;
        QObject::connect(media_, &QMediaPlayer::mediaStatusChanged, &context_,
                         [this](QMediaPlayer::MediaStatus status) { statuses.push_back(status); });
        QObject::connect(media_, &QMediaPlayer::errorOccurred, &context_,
                         [this](QMediaPlayer::Error error, const QString&) { errors.push_back(error); });
    }
    bool attached() const { return media_ != nullptr; }
    bool saw(QMediaPlayer::MediaStatus status) const {
        return std::find(statuses.begin(), statuses.end(), status) != statuses.end();
    }

    std::vector<QMediaPlayer::MediaStatus> statuses;
    std::vector<QMediaPlayer::Error> errors;

private:
    QMediaPlayer* media_;
    QObject context_;
};

// A valid WAV file the test wrote plays to its end, without an error, and the player then
// returns to silence by itself.
TEST_F(SamplePlayerTest, AWavFilePlaysToItsEndAndReturnsToSilence) {
    player.play(temp / "one.wav", 3);
    // Makes sure playback has begun; otherwise the wait below would end at once on a silent
    // player.
    ASSERT_EQ(player.playingIndex(), 3);
    MediaLog log(player);
    ASSERT_TRUE(log.attached());
    // The sound lasts 50 ms; the 5000 ms limit leaves room for a slow audio start and is not an
    // expected duration.
    EXPECT_TRUE(testing::processUntil([&] { return !player.playingIndex(); }, 5000));
    // Silence alone could also follow a failure, so the log has to show that the end of the file
    // was reached.
    EXPECT_TRUE(log.saw(QMediaPlayer::EndOfMedia));
    EXPECT_FALSE(log.saw(QMediaPlayer::InvalidMedia));
    EXPECT_TRUE(log.errors.empty());
    EXPECT_EQ(recorded.values.back(), std::nullopt);
}

// A file that is no audio fails as invalid media, and the player returns to silence.
TEST_F(SamplePlayerTest, AFileThatIsNoAudioReturnsToSilence) {
    testing::writeFile(temp / "text.wav", "this is not audio");
    player.play(temp / "text.wav", 4);
    MediaLog log(player);
    ASSERT_TRUE(log.attached());
    EXPECT_TRUE(testing::processUntil([&] { return !player.playingIndex(); }, 5000));
    // Either report is accepted as the sign of failure, an invalid media status or an error.
    EXPECT_TRUE(log.saw(QMediaPlayer::InvalidMedia) || !log.errors.empty());
    EXPECT_FALSE(log.saw(QMediaPlayer::EndOfMedia));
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
    // Index 0 counts as playing. Treating it like an empty value would make the second toggle
    // restart the sample instead of stopping it.
    EXPECT_EQ(player.playingIndex(), 0);
    player.toggle(library, *library.findWave(0));
    EXPECT_EQ(player.playingIndex(), std::nullopt);
    player.toggle(library, *library.findWave(1)); // its audio file is missing
    EXPECT_EQ(player.playingIndex(), std::nullopt);
}

} // namespace
} // namespace padwright
