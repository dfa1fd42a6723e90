#pragma once

#include "library/roland_library.h"

#include <QString>
#include <QWidget>

#include <array>
#include <filesystem>
#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;

namespace padwright {

class ElidedLabel;

// The preferences window's content: the card location, autosave and the backup. Every control
// is bound to the library, which stores the values.
class PreferencesView final : public QWidget {
    Q_OBJECT

public:
    struct IntervalOption {
        QString label;
        double seconds;
    };

    explicit PreferencesView(RolandLibrary& library, QWidget* parent = nullptr);

    // The preferences window: a window of its own holding the view, owned by owner (the main
    // window, so that closing the main window still ends the application).
    static QWidget* makeWindow(RolandLibrary& library, QWidget* owner);

    // "15 seconds", "30 seconds", "1 minute", "5 minutes".
    static const std::array<IntervalOption, 4>& intervalOptions();
    // The option whose value equals the interval exactly; none for any other interval.
    static std::optional<int> intervalOptionIndex(double seconds);
    // Whether anything exists at the backup folder's path.
    static bool backupFolderExists(const std::filesystem::path& folder);

    QCheckBox* autoSaveToggle() const noexcept { return autoSave_; }
    QComboBox* intervalPicker() const noexcept { return interval_; }
    QWidget* intervalRow() const noexcept { return intervalRow_; }
    QCheckBox* backupToggle() const noexcept { return backup_; }
    QPushButton* showBackupButton() const noexcept { return showBackup_; }
    QPushButton* changeLocationButton() const noexcept { return changeLocation_; }
    ElidedLabel* pathLabel() const noexcept { return path_; }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    void changeLocation();

    RolandLibrary& library_;
    Subscription subscription_;
    ElidedLabel* path_;
    QPushButton* changeLocation_;
    QCheckBox* autoSave_;
    QWidget* intervalRow_;
    QComboBox* interval_;
    QCheckBox* backup_;
    QPushButton* showBackup_;
};

} // namespace padwright
