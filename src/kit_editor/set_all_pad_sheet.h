#pragma once

#include "format/kit.h"
#include "library/roland_library.h"

#include <QDialog>
#include <QString>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>

class QCheckBox;
class QPushButton;

namespace padwright {

// The sheet that copies chosen settings of one pad to every other pad slot of its kit (pads,
// trigger inputs and footswitches). Sound, sub sound and note number are never offered. Each
// changed pad is one "Pad Change"; the app groups one apply into one undo.
class SetAllPadSheet final : public QDialog {
    Q_OBJECT

public:
    // The settings the sheet offers; their titles are the toggles' texts.
    using Field = Pad::Setting;

    // Every field, in the order of the toggles (and of the writes to one pad).
    static const std::array<Field, Pad::kSettingCount>& fields();
    // "Pad Volume", "Pan", "Mute Group", …
    static QString title(Field field);
    // The field with the title; none for any other text.
    static std::optional<Field> field(const QString& title);
    // "Apply Settings from Pad 14 to All Pads" for source index 13.
    static QString headline(std::int64_t sourcePadIndex);

    // The source pad: the pad at sourcePadIndex of the first kit with the slot, or none.
    static std::optional<Pad> sourcePad(const RolandLibrary& library, std::int64_t kitSlot,
                                        std::int64_t sourcePadIndex);
    // Copies the selected fields from the source pad, as it is now, onto every other pad of the
    // kit, one library pad update each, in the order of fields(). False, and nothing written,
    // when the kit or the source pad is missing.
    static bool apply(RolandLibrary& library, std::int64_t kitSlot, std::int64_t sourcePadIndex,
                      const std::set<Field>& selected);

    SetAllPadSheet(RolandLibrary& library, std::int64_t kitSlot, std::int64_t sourcePadIndex,
                   QWidget* parent = nullptr);

    std::int64_t kitSlot() const noexcept { return kitSlot_; }
    std::int64_t sourcePadIndex() const noexcept { return sourcePadIndex_; }
    const std::set<Field>& selected() const noexcept { return selected_; }

    QCheckBox* toggle(Field field) const { return toggles_.at(field); }
    QPushButton* applyButton() const noexcept { return apply_; }
    QPushButton* cancelButton() const noexcept { return cancel_; }

private:
    void applySelection();

    RolandLibrary& library_;
    std::int64_t kitSlot_;
    std::int64_t sourcePadIndex_;
    std::set<Field> selected_;
    std::map<Field, QCheckBox*> toggles_;
    QPushButton* apply_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

} // namespace padwright
