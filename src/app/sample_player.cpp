/*
 * Plays one sample file at a time and publishes the index of the one playing. Each play builds a
 * fresh QMediaPlayer and first stops the previous one; the end of playback and errors come back
 * through the event loop to playerEnded, which stops only the player that is still current. Every
 * change of the index goes through setPlayingIndex, so the signal always follows the assignment.
 */
#include "app/sample_player.h"

#include "library/roland_library.h"
#include "platform/path_text.h"

#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QMetaObject>
#include <QUrl>

namespace padwright {

SamplePlayer::SamplePlayer(QObject* parent) : QObject(parent) {}

// The platform player is a child: it goes with the window's player, without being stopped.
SamplePlayer::~SamplePlayer() = default;

void SamplePlayer::play(const std::filesystem::path& file, std::int64_t index) {
    stop();
    QString path = toQString(file);
    QFileInfo info(path);
    if (path.isEmpty() || !info.isFile() || !info.isReadable()) {
        setPlayingIndex(std::nullopt);
        return;
    }
    auto* player = new QMediaPlayer(this);
    auto* output = new QAudioOutput(player);
    player->setAudioOutput(output);
    // The queued call may run after this player is deleted; the guarded pointer is then null and
    // playerEnded ignores it.
    QPointer<QMediaPlayer> guarded(player);
    // Both notifications may come from the middle of the player's own work: hand them to the
    // event loop before touching the player.
    connect(player, &QMediaPlayer::mediaStatusChanged, this, [this, guarded](auto status) {
        if (status == QMediaPlayer::EndOfMedia || status == QMediaPlayer::InvalidMedia) {
            QMetaObject::invokeMethod(
                this, [this, guarded] { playerEnded(guarded); }, Qt::QueuedConnection);
        }
    });
    connect(player, &QMediaPlayer::errorOccurred, this, [this, guarded](auto error, const QString&) {
        if (error != QMediaPlayer::NoError) {
            QMetaObject::invokeMethod(
                this, [this, guarded] { playerEnded(guarded); }, Qt::QueuedConnection);
        }
    });
    player_ = player;
    // A failure reported from inside these calls is queued, so it is handled after the index is
    // set below and clears it again.
    player->setSource(QUrl::fromLocalFile(info.absoluteFilePath()));
    player->play();
    setPlayingIndex(index);
}

void SamplePlayer::stop() {
    if (QMediaPlayer* player = player_.data()) {
        // Forgetting and disconnecting the player before stopping it keeps its own status changes
        // from coming back here.
        player_ = nullptr;
        player->disconnect(this);
        player->stop();
        player->deleteLater();
    }
    setPlayingIndex(std::nullopt);
}

void SamplePlayer::toggle(const RolandLibrary& library, const Wave& wave) {
    if (playingIndex_ == wave.globalIndex()) {
        stop();
        return;
    }
    if (auto file = library.audioURL(wave))
        play(*file, wave.globalIndex());
}

void SamplePlayer::setPlayingIndex(std::optional<std::int64_t> index) {
    playingIndex_ = index;
    emit playingIndexChanged();
}

// An ending may be queued twice or belong to a player already replaced; the comparison drops both.
void SamplePlayer::playerEnded(QMediaPlayer* player) {
    if (player && player == player_.data())
        stop();
}

} // namespace padwright
