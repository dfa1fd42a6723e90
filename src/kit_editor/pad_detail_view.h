#pragma once

#include "library/roland_library.h"

#include <QWidget>

#include <cstdint>

namespace padwright {

class SamplePlayer;

// The inspector of one pad: its sound, levels, pan, playback settings, MIDI note and sub sound.
class PadDetailView final : public QWidget {
    Q_OBJECT

public:
    PadDetailView(RolandLibrary& library, SamplePlayer& player, std::int64_t kitSlot,
                  std::int64_t padIndex, QWidget* parent = nullptr);

    // Shows another pad (or the same pad of another kit) without building the view again.
    void setPad(std::int64_t kitSlot, std::int64_t padIndex);

    std::int64_t kitSlot() const noexcept { return kitSlot_; }
    std::int64_t padIndex() const noexcept { return padIndex_; }

private:
    RolandLibrary& library_;
    SamplePlayer& player_;
    std::int64_t kitSlot_;
    std::int64_t padIndex_;
};

} // namespace padwright
