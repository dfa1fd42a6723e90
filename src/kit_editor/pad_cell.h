#pragma once

#include "library/roland_library.h"

#include <QColor>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

class QLabel;
class QMenu;


namespace padwright {

class SamplePlayer;

// The tile of one pad slot in the kit editor: its label, the name of its sound, the sample number
// and note, coloured by selection and by whether the sound exists. Samples dragged from the
// sample list drop onto it; its context menu copies, plays, removes and pastes the sound,
// exchanges the pad with another slot and resets it. Clicks are reported to the editor, which
// selects (and on a double click previews).
class PadCell final : public QWidget {
    Q_OBJECT

public:
    // Everything the tile shows, derived from the library each time it is refreshed.
    struct Look {
        QString label;
        QString soundName;               // the sample's name, or "—"
        std::optional<QString> detail;   // "[12] C4 (middle C)"; none when the pad is missing
        QColor fill;
        QColor stroke;
        double strokeWidth = 1;

        friend bool operator==(const Look&, const Look&) = default;
    };

    // One entry of the context menu.
    struct MenuItem {
        enum class Kind { copySound, play, removeSound, pasteSound, exchange, reset, divider };
        Kind kind;
        QString title;
        QString helpText;
        bool destructive = false;

        friend bool operator==(const MenuItem&, const MenuItem&) = default;
    };

    // ---- what the tile shows, as plain functions ----

    // The look of a tile: pad is none when the kit or the pad is missing; wave is the sample its
    // sound number names, or null.
    static Look look(const QString& label, std::int64_t padIndex, const Pad* pad, const Wave* wave,
                     bool isSelected);
    // "[" sound number "] " note name.
    static QString detailLine(std::int64_t soundNumber, std::int64_t noteNumber);
    // The context menu's entries, in order.
    static std::vector<MenuItem> menuItems(bool sampleExists, bool soundCopied);
    // A dropped text as a sample number: an optional sign, then ASCII digits only, in 64 bits.
    static std::optional<std::int64_t> parseSampleNumber(const QString& text);
    // The "Exchange With" entries of pad padIndex in a kit of padCount pads (15 when there is
    // no kit): every other slot, in order, with its label.
    static std::vector<std::pair<std::int64_t, QString>>
    exchangeTargets(std::optional<std::int64_t> padCount, std::int64_t padIndex);
    // "Pad 3", "Trig 2", "FS 1"; slots past the footswitches go on as FS 3, FS 4, …
    static QString slotName(std::int64_t index);
    // "Reset " label "?"
    static QString resetTitle(const QString& label);
    static QString resetMessage();

    // ---- the tile ----

    PadCell(RolandLibrary& library, SamplePlayer& player, std::int64_t kitSlot,
            std::int64_t padIndex, QString label, QWidget* parent = nullptr);

    // Shows another slot (the same tile reused for another kit or pad); refreshes.
    void setSlot(std::int64_t kitSlot, std::int64_t padIndex, QString label);
    void setSelected(bool selected);
    // Reads the library again and repaints when the look changed; true when it did.
    bool refresh();

    std::int64_t kitSlot() const noexcept { return kitSlot_; }
    std::int64_t padIndex() const noexcept { return padIndex_; }
    const QString& label() const noexcept { return label_; }
    bool isSelected() const noexcept { return isSelected_; }
    const Look& currentLook() const noexcept { return look_; }
    // How many times the tile took a new look (for tests: what a change redrew).
    int lookChanges() const noexcept { return lookChanges_; }

    // ---- operations ----

    // The pad: the kit's PadPrm at padIndex, or none.
    std::optional<Pad> pad() const;
    std::vector<std::pair<std::int64_t, QString>> exchangeTargets() const;
    // Sets the pad's sound to the first text's sample number; false when it is not one.
    bool handleDrop(const QStringList& texts);
    // Exchanges this pad with the other slot, whole.
    void exchange(std::int64_t other);
    // Builds the context menu for the pad as it is now.
    QMenu* makeContextMenu(QWidget* parent);
    // Asks before resetting the pad (the "Reset Pad" item).
    void confirmReset();
    // The reset question while it is shown, else null.
    QMessageBox* resetConfirmation() const noexcept { return confirmation_; }
    bool showingInitConfirm() const noexcept { return confirmation_ != nullptr; }

signals:
    void clicked(std::int64_t padIndex);
    void doubleClicked(std::int64_t padIndex);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    const Wave* sample(const Pad& pad) const;
    void runMenuItem(MenuItem::Kind kind);

    RolandLibrary& library_;
    SamplePlayer& player_;
    std::int64_t kitSlot_;
    std::int64_t padIndex_;
    QString label_;
    bool isSelected_ = false;
    Look look_;
    int lookChanges_ = 0;
    QLabel* labelText_;
    QLabel* nameText_;
    QLabel* detailText_;
    QPointer<QMessageBox> confirmation_;
};

} // namespace padwright
