#pragma once

#include "library/roland_library.h"

#include <QWidget>

#include <cstdint>

namespace padwright {

class DisclosureGroup;
class FXUnitView;

// The kit's two effect units: switch, type and parameters of each, in a collapsible panel
// ("Effects", collapsed at first). Follows the library's changes of its kit.
class KitEffectsView final : public QWidget {
    Q_OBJECT

public:
    KitEffectsView(RolandLibrary& library, std::int64_t kitSlot, QWidget* parent = nullptr);

    // Shows the effects of another kit without building the view again.
    void setKitSlot(std::int64_t kitSlot);

    std::int64_t kitSlot() const noexcept { return kitSlot_; }

    DisclosureGroup* group() const noexcept { return group_; }
    FXUnitView* unitView(int unit) const noexcept { return unit == 1 ? unit1_ : unit2_; }

private:
    RolandLibrary& library_;
    std::int64_t kitSlot_;
    Subscription subscription_;
    DisclosureGroup* group_ = nullptr;
    FXUnitView* unit1_ = nullptr;
    FXUnitView* unit2_ = nullptr;
};

} // namespace padwright
