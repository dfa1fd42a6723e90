#pragma once

#include "library/roland_library.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

class QComboBox;
class QPushButton;

namespace padwright {

// The "New Kit" sheet: a blank kit, or a full copy of the kit chosen under "Based On". Create
// (the Return key) makes it and hands its slot to onCreated; Cancel closes the sheet. Either
// closes it, whether or not a kit was made.
class NewKitSheet final : public QDialog {
    Q_OBJECT

  public:
    // One choice of "Based On": a label and the kit to copy (none: a blank kit).
    struct Option {
        QString label;
        std::optional<std::int64_t> templateSlot;
    };

    NewKitSheet(RolandLibrary& library, std::function<void(std::int64_t)> onCreated,
                QWidget* parent = nullptr);

    // "Blank Kit", then every kit as "005 – Name" (or "(untitled)"), in list order.
    static std::vector<Option> basedOnOptions(std::span<const Kit> kits);

    std::optional<std::int64_t> templateSlot() const;
    void setTemplateSlot(std::optional<std::int64_t> slot);
    void create();
    void cancel();

    QComboBox* basedOn() const noexcept { return basedOn_; }
    QPushButton* createButton() const noexcept { return createButton_; }
    QPushButton* cancelButton() const noexcept { return cancelButton_; }

  private:
    RolandLibrary& library_;
    std::function<void(std::int64_t)> onCreated_;
    QComboBox* basedOn_;
    QPushButton* createButton_;
    QPushButton* cancelButton_;
};

} // namespace padwright
