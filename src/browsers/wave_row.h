#pragma once

#include "library/roland_library.h"

#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QRect>
#include <QSpinBox>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

class QPainter;
class QLineEdit;
class QLocale;
class QAbstractSpinBox;
class QHBoxLayout;
class QToolButton;

namespace padwright {

class SamplePlayer;

// Names the stepper and the text field inside it, which assistive tools reach on their own.
void setStepperName(QAbstractSpinBox& stepper, const QString& name);

// One option of a tag picker: the tag's name, or "Tag <index>" when it has none.
struct TagOption {
    QString label;
    std::int64_t index = 0;

    friend bool operator==(const TagOption&, const TagOption&) = default;
};

// The tag list's options in order; none without a tag list.
std::vector<TagOption> tagOptions(const std::optional<TagList>& tagList);

// What a row shows of a sample, as the row widget and the list's painted rows show it.
struct WaveRowLook {
    QString name;
    // The tag button's text ("Kick  ▾") and the tag's name or "Tag <index>".
    QString tagText;
    QString tagLabel;
    QString number;
    bool playing = false;
    bool pending = false;
    // Banks 2 and above can be deleted.
    bool deletable = false;
    bool hasLoopSettings = false;
    bool loopSettingsOpen = false;
    // The assign button works only with a selected kit.
    bool kitSelected = false;

    friend bool operator==(const WaveRowLook&, const WaveRowLook&) = default;
};

// The look of the sample's row, given the sample's name as decoded.
WaveRowLook waveRowLook(const Wave& wave, std::string_view name, bool loopSettingsOpen, bool playing,
                        bool kitSelected, const std::optional<TagList>& tagList);

// Where a row's parts stand on its main line, relative to the row, and the fonts of its texts.
struct WaveRowParts {
    QRect play;
    QRect name;
    QRect tag;
    QRect number;
    QRect pending;
    QRect assign;
    QRect remove;
    QRect loop;
    QFont nameFont;
    QFont tagFont;
};

// The sample's name, shortened with an ellipsis when the row is narrow; a double click starts
// renaming it. Presses and moves go on to the list below, which selects the row and starts the
// drag.
class WaveNameLabel final : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;

    void setName(const QString& name);
    const QString& name() const noexcept { return name_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QString name_;
};

// The Tempo stepper: tenths of a beat per minute, shown as beats per minute with one decimal.
class TempoSpinBox final : public QSpinBox {
    Q_OBJECT

public:
    explicit TempoSpinBox(QWidget* parent = nullptr);

protected:
    QString textFromValue(int value) const override;
    int valueFromText(const QString& text) const override;
    QValidator::State validate(QString& input, int& pos) const override;
};

// One line of the sample browser: play/stop, the name (renamed in place), the tag, the number,
// the unsaved mark, assign to the selected pad, delete (banks 2 and above) and the loop panel
// (Tempo, Beat, Start, End) for samples with loop settings; its context menu adds, copies and
// duplicates the sound. The list lends a row to each visible sample and gives it a fresh copy
// whenever the sample changes; every change goes through the library.
class WaveRow final : public QWidget {
    Q_OBJECT

public:
    WaveRow(RolandLibrary& library, SamplePlayer& player, QWidget* parent = nullptr);

    // Shows the sample. Another sample than the one shown ends a rename in progress.
    void setWave(const Wave& wave, bool showLoopSettings);
    const Wave& wave() const noexcept { return wave_; }
    bool showLoopSettings() const noexcept { return showLoopSettings_; }
    bool isEditingName() const noexcept { return isEditingName_; }
    // Reads again what the row shows of the library and the player: the selected kit and pad,
    // the tag list and the playing sample.
    void refreshContext();

    // Where the parts stand with the row laid out at the width, without its loop panel.
    WaveRowParts partsAt(int width);
    // Paints a row as a row widget at the parts' places shows it with no pointer over it; the
    // list paints the rows that have no widget this way.
    static void paint(QPainter& painter, const QRect& row, const WaveRowParts& parts, const WaveRowLook& look,
                      const QPalette& palette);
    // Opens the context menu at the global position.
    void showContextMenu(const QPoint& globalPosition);

    // ---- actions ----

    void togglePreview();
    void beginRename();
    void commitRename();
    void addToSelectedPad();
    void requestDelete();
    void toggleLoopSettings();
    void copySound();
    void duplicateSound();
    // Writes the value through one of the library's sample setters.
    void setWaveValue(std::int64_t value,
                      void (RolandLibrary::*setter)(std::int64_t globalIndex, std::int64_t value));

    // ---- what the row shows, as plain functions ----

    // "Select a kit and a pad first", or "Assign to pad <n> in <kit name or Kit n>".
    static QString assignHelpText(std::optional<std::int64_t> selectedKitSlot,
                                  std::int64_t selectedPadIndex, std::span<const Kit> kits);
    // The drag's plain text: the globalIndex in decimal.
    static QString dragPayload(std::int64_t globalIndex);
    // "120.0" for 1200.
    static QString tempoText(std::int64_t tempo);
    // "[205]".
    static QString numberText(std::int64_t globalIndex);
    // Start and End as the locale writes integers, group separators included; text that is not
    // an integer of the locale gives none.
    static QString integerText(std::int64_t value, const QLocale& locale);
    static std::optional<std::int64_t> parseInteger(const QString& text, const QLocale& locale);
    static QString nameHelpText();
    static QString loopHelpText();
    static QString pendingHelpText();
    static QString copySoundHelpText();
    static QString duplicateSoundHelpText();

    // ---- parts, for the list and tests ----

    QToolButton* playButton() const noexcept { return play_; }
    WaveNameLabel* nameLabel() const noexcept { return nameLabel_; }
    // The name field; null until the first rename.
    QLineEdit* nameField() const noexcept { return nameField_; }
    QToolButton* tagPicker() const noexcept { return tagPicker_; }
    // The tag menu the tag button opens: one checkable entry per tag of the tag list.
    std::unique_ptr<QMenu> tagMenu();
    QLabel* numberLabel() const noexcept { return number_; }
    QLabel* pendingMark() const noexcept { return pending_; }
    QToolButton* assignButton() const noexcept { return assign_; }
    QToolButton* deleteButton() const noexcept { return delete_; }
    QToolButton* loopButton() const noexcept { return loop_; }
    // The loop panel's controls; null until the panel first opens.
    QSpinBox* tempoStepper() const noexcept { return tempo_; }
    QSpinBox* beatStepper() const noexcept { return beat_; }
    QLineEdit* startField() const noexcept { return start_; }
    QLineEdit* endField() const noexcept { return end_; }
    QWidget* loopPanel() const noexcept { return loopPanel_; }
    // The context menu's actions, in order.
    QList<QAction*> contextActions() const;

signals:
    // The row asks for the sample's deletion; the browser confirms it.
    void deleteRequested(const Wave& wave);
    // The loop panel opened or closed (the row's height changes).
    void loopSettingsToggled(std::int64_t globalIndex, bool open);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void makeLoopPanel();
    void showNameField(bool editing);
    void showValues();
    void showLoopValues();
    // Shows what of the look depends on the library and the player.
    void showContext(const WaveRowLook& look);
    WaveRowLook look() const;
    void commitIntegerField(QLineEdit* field,
                            void (RolandLibrary::*setter)(std::int64_t, std::int64_t),
                            std::int64_t current);

    RolandLibrary& library_;
    SamplePlayer& player_;
    Wave wave_;
    bool hasWave_ = false;
    bool showLoopSettings_ = false;
    bool isEditingName_ = false;
    bool updating_ = false;
    // What the controls show now, so a new sample sets only what differs.
    std::optional<bool> shownPlaying_;
    std::optional<bool> shownKitSelected_;
    std::optional<bool> shownLoopOpen_;

    QToolButton* play_;
    QHBoxLayout* lineLayout_;
    WaveNameLabel* nameLabel_;
    QLineEdit* nameField_ = nullptr;
    QToolButton* tagPicker_;
    QLabel* number_;
    QLabel* pending_;
    QToolButton* assign_;
    QToolButton* delete_;
    QToolButton* loop_;
    QWidget* loopPanel_ = nullptr;
    QSpinBox* tempo_ = nullptr;
    QSpinBox* beat_ = nullptr;
    QLineEdit* start_ = nullptr;
    QLineEdit* end_ = nullptr;
    // The tag menu or context menu while it is open.
    QPointer<QMenu> openMenu_;
    QAction* addAction_;
    QAction* copyAction_;
    QAction* duplicateAction_;
};

} // namespace padwright
