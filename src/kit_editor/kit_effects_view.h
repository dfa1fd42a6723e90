#pragma once

#include "library/roland_library.h"

#include <QWidget>

#include <cstdint>

namespace padwright {

// The kit's two effect units: switch, type and parameters of each, in a collapsible panel.
class KitEffectsView final : public QWidget {
    Q_OBJECT

public:
    KitEffectsView(RolandLibrary& library, std::int64_t kitSlot, QWidget* parent = nullptr);

    // Shows the effects of another kit without building the view again.
    void setKitSlot(std::int64_t kitSlot);

    std::int64_t kitSlot() const noexcept { return kitSlot_; }

private:
    RolandLibrary& library_;
    std::int64_t kitSlot_;
};

} // namespace padwright
