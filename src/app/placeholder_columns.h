#pragma once

#include "library/roland_library.h"

#include <QDialog>
#include <QWidget>

#include <cstdint>

class QLabel;
class QListWidget;

// Minimal stand-ins for the main window's columns and the tag sheet, shown until the kit sidebar,
// the kit editor, the sample browser and the tag editor take their places (see ContentColumns).
namespace padwright {

class SamplePlayer;

// The kits by number and name; choosing one selects it in the library.
class KitSidebarPlaceholder final : public QWidget {
    Q_OBJECT

public:
    explicit KitSidebarPlaceholder(RolandLibrary& library, QWidget* parent = nullptr);

    QListWidget* list() const noexcept { return list_; }

private:
    void reload();
    void showSelection();

    RolandLibrary& library_;
    Subscription subscription_;
    QListWidget* list_;
};

// The number, name and subtitle of one kit.
class KitEditorPlaceholder final : public QWidget {
    Q_OBJECT

public:
    KitEditorPlaceholder(RolandLibrary& library, std::int64_t slot, QWidget* parent = nullptr);

    std::int64_t slot() const noexcept { return slot_; }

private:
    void refresh();

    RolandLibrary& library_;
    std::int64_t slot_;
    Subscription subscription_;
    QLabel* title_;
    QLabel* subtitle_;
};

// The samples by number and name; a double click previews one.
class SampleBrowserPlaceholder final : public QWidget {
    Q_OBJECT

public:
    SampleBrowserPlaceholder(RolandLibrary& library, SamplePlayer& player, QWidget* parent = nullptr);

    QListWidget* list() const noexcept { return list_; }

private:
    void reload();

    RolandLibrary& library_;
    SamplePlayer& player_;
    Subscription subscription_;
    QListWidget* list_;
};

// The tag names, read only, with "Done".
class TagEditorPlaceholder final : public QDialog {
    Q_OBJECT

public:
    explicit TagEditorPlaceholder(RolandLibrary& library, QWidget* parent = nullptr);
};

} // namespace padwright
