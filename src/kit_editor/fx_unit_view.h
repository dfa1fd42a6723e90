#pragma once

#include "format/fx_catalog.h"
#include "library/roland_library.h"

#include <QWidget>

#include <cstdint>
#include <optional>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace padwright {

class FXParamRow;
class OptionPicker;
class SwitchToggle;

// ---- what a unit shows, read from the kit ----

// Whether the unit is on: its switch element (default 0) is not 0; off when the kit is missing.
bool fxIsOn(const Kit* kit, int unit);
// The unit's stored type number (default 0); 0 when the kit is missing.
std::int64_t fxTypeIndex(const Kit* kit, int unit);
// The catalogue entry of a type number; "Thru" for a number outside the catalogue.
const FXTypeDef& fxCurrentType(std::int64_t typeIndex);
// The type menu's selected entry: the number when the catalogue has it, else none.
std::optional<int> fxTypeSelection(std::int64_t typeIndex);
// The stored value of parameter i (default 0); 0 when the kit is missing.
std::int64_t fxParamValue(const Kit* kit, int unit, int index);
// How many parameter rows the unit shows: those of its type while it is on and its type is
// known, else none.
std::size_t fxVisibleParamCount(const Kit* kit, int unit);

// One effect unit of a kit: its switch, its title, its effect type and, while on, one row per
// parameter of the type. Reads everything from the kit on refresh; writes through the library.
class FXUnitView final : public QWidget {
    Q_OBJECT

public:
    FXUnitView(RolandLibrary& library, std::int64_t kitSlot, int unit, QWidget* parent = nullptr);

    void setKitSlot(std::int64_t kitSlot);
    // Reads the kit again: the parameter rows are rebuilt when the type or the switch changed,
    // otherwise their values are updated in place.
    void refresh();

    int unit() const noexcept { return unit_; }
    SwitchToggle* switchToggle() const noexcept { return switch_; }
    QLabel* titleLabel() const noexcept { return title_; }
    OptionPicker* typePicker() const noexcept { return type_; }
    const std::vector<FXParamRow*>& rows() const noexcept { return rows_; }

private:
    void rebuildRows(const FXTypeDef* type);

    RolandLibrary& library_;
    std::int64_t kitSlot_;
    int unit_;
    SwitchToggle* switch_ = nullptr;
    QLabel* title_ = nullptr;
    OptionPicker* type_ = nullptr;
    QWidget* rowsBox_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
    std::vector<FXParamRow*> rows_;
    // The type whose rows are shown; null while none are.
    const FXTypeDef* shownType_ = nullptr;
};

} // namespace padwright
