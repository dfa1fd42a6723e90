#pragma once

#include "library/roland_library.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <vector>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QScrollArea;

namespace padwright {

class KitEffectsView;
class PadCell;
class PadDetailView;
class SamplePlayer;
class ThrottledSlider;

// The editing column of one kit: its name, subtitle, volume and tempo; its pads in the 3 × 3
// grid, the trigger inputs and the footswitches; the inspector of the selected pad and the kit's
// effects. It keeps no card data: it reads the library and changes it through its operations,
// and on a change redraws only what the change touched.
class KitEditorView final : public QWidget {
    Q_OBJECT

public:
    // One pad slot of a group: the pad's index and the label of its tile.
    struct PadSlot {
        std::int64_t index = 0;
        QString label;

        friend bool operator==(const PadSlot&, const PadSlot&) = default;
    };

    // The kit's pads sorted into the grid, the trigger inputs and the footswitches.
    struct PadGroups {
        std::vector<PadSlot> grid;
        std::vector<PadSlot> triggers;
        std::vector<PadSlot> footswitches;

        friend bool operator==(const PadGroups&, const PadGroups&) = default;
    };

    // ---- what the editor shows, as plain functions ----

    // The groups of a kit with padCount pads: all of them in the grid below 10 pads, else 0…8 in
    // the grid, 9…12 as "Trig n", 13…14 as "FS n"; pads from 15 on are not shown.
    static PadGroups padGroups(std::int64_t padCount);
    // The pad an arrow key moves the selection to, clamped to the 3 × 3 grid; none when a
    // trigger input or a footswitch is selected.
    static std::optional<std::int64_t> movedSelection(std::int64_t selected, int rowStep,
                                                      int columnStep);
    // The selection kept when the editor appears: the selected pad while the kit has it, else 0.
    static std::int64_t appearedPadIndex(std::int64_t selected, std::int64_t padCount);
    // The column title: the kit's name, or "Kit" when there is no kit.
    static QString title(const Kit* kit);
    static QString volumeText(double value);
    static QString tempoText(double bpm);

    // ---- the view ----

    KitEditorView(RolandLibrary& library, SamplePlayer& player, std::int64_t kitSlot,
                  QWidget* parent = nullptr);
    ~KitEditorView() override;

    std::int64_t kitSlot() const noexcept { return kitSlot_; }
    // Shows another kit in this view (runs kitSlotChanged when the slot differs).
    void setKitSlot(std::int64_t slot);

    // ---- operations ----

    // The first kit with the slot, or null.
    const Kit* kit() const;
    // Ends text editing, selects the pad and, with preview, plays its sound.
    void selectPad(std::int64_t index, bool preview);
    void selectPadOnly(std::int64_t index);
    // Arrow-key navigation inside the 3 × 3 grid.
    void moveSelection(int rowStep, int columnStep);
    // The editor came on screen: selects its kit, keeps a valid pad, takes the focus.
    void appeared();
    // The editor is reused for another kit: selects it and its first pad, takes the focus.
    void kitSlotChanged(std::int64_t slot);

    // Whether the pad area has the keyboard focus.
    bool gridFocused() const;

    // ---- parts, for the window and tests ----

    QLabel* titleLabel() const noexcept { return title_; }
    QLineEdit* nameField() const noexcept { return name_; }
    QLineEdit* subtitleField() const noexcept { return subtitle_; }
    ThrottledSlider* volumeSlider() const noexcept { return volume_; }
    ThrottledSlider* tempoSlider() const noexcept { return tempo_; }
    QScrollArea* padArea() const noexcept { return scroll_; }
    QWidget* triggerGroup() const noexcept { return triggerGroup_; }
    QWidget* footswitchGroup() const noexcept { return footswitchGroup_; }
    // The tiles in group order: grid, trigger inputs, footswitches.
    const std::vector<PadCell*>& cells() const noexcept { return cells_; }
    // The tile of the pad, or null when it is not shown.
    PadCell* cell(std::int64_t padIndex) const;
    PadDetailView* inspector() const noexcept { return inspector_; }
    KitEffectsView* effects() const noexcept { return effects_; }
    // How many times the tiles were made (for tests: what a change rebuilt).
    int cellBuilds() const noexcept { return cellBuilds_; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* makeHeader(QWidget* parent);
    void libraryChanged(const Change& change);
    // Reads the kit again: title, header, tiles (made again only when the groups differ).
    void refreshKit();
    void refreshHeader(const Kit& kit);
    void buildCells(const PadGroups& groups);
    void refreshSelection();

    RolandLibrary& library_;
    SamplePlayer& player_;
    std::int64_t kitSlot_;
    Subscription subscription_;

    QLabel* title_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* content_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLineEdit* subtitle_ = nullptr;
    ThrottledSlider* volume_ = nullptr;
    ThrottledSlider* tempo_ = nullptr;
    QWidget* grid_ = nullptr;
    QGridLayout* gridLayout_ = nullptr;
    QWidget* triggerGroup_ = nullptr;
    QHBoxLayout* triggerRow_ = nullptr;
    QWidget* footswitchGroup_ = nullptr;
    QHBoxLayout* footswitchRow_ = nullptr;
    QWidget* inspectorDivider_ = nullptr;
    PadDetailView* inspector_ = nullptr;
    KitEffectsView* effects_ = nullptr;

    std::vector<PadCell*> cells_;
    PadGroups groups_;
    bool cellsBuilt_ = false;
    int cellBuilds_ = 0;
};

} // namespace padwright
