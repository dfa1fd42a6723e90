#pragma once

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <filesystem>
#include <optional>

class QMediaPlayer;

namespace padwright {

class RolandLibrary;
struct Wave;

// The preview player of one window: plays one sample file at a time through Qt Multimedia and
// announces which sample plays, so every Play/Stop control of the window shows the right state.
// Silent on every failure. Lives on the GUI thread.
class SamplePlayer final : public QObject {
    Q_OBJECT

public:
    explicit SamplePlayer(QObject* parent = nullptr);
    ~SamplePlayer() override;

    // The globalIndex of the sample being previewed; none when silent.
    std::optional<std::int64_t> playingIndex() const noexcept { return playingIndex_; }

    // Stops any preview, then plays the file as the sample with the index. A file that cannot
    // be opened leaves the player silent; playback that fails later returns it to silent.
    void play(const std::filesystem::path& file, std::int64_t index);
    // Stops and drops the current player, then announces none (also when already silent).
    void stop();
    // What every preview control does: stops the sample when it plays, otherwise plays its
    // audio when the library knows where it is.
    void toggle(const RolandLibrary& library, const Wave& wave);

signals:
    // After every assignment of playingIndex, also of the value it already had.
    void playingIndexChanged();

private:
    void setPlayingIndex(std::optional<std::int64_t> index);
    // Playback of player ended or failed: back to silent when it is still the current one.
    void playerEnded(QMediaPlayer* player);

    QPointer<QMediaPlayer> player_;
    std::optional<std::int64_t> playingIndex_;
};

} // namespace padwright
