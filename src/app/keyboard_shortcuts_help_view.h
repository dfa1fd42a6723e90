#pragma once

#include <QDialog>
#include <QKeySequence>
#include <QString>

#include <vector>

namespace padwright {

// The sheet that lists the keyboard and mouse shortcuts. It only shows its table; "Close" and
// Escape dismiss it.
class KeyboardShortcutsHelpView final : public QDialog {
    Q_OBJECT

public:
    struct Shortcut {
        QString keys; // the key combination or mouse gesture, as shown; its identity in a section
        QString description;
        friend bool operator==(const Shortcut&, const Shortcut&) = default;
    };
    struct Section {
        QString title;
        std::vector<Shortcut> shortcuts;
    };

    static constexpr int keyColumnWidth = 130;

    KeyboardShortcutsHelpView(std::vector<Section> sections, QWidget* parent = nullptr);

    const std::vector<Section>& sections() const noexcept { return sections_; }

    // The fixed table: General, Sounds, Navigation. Key combinations use the platform's own
    // key names (⌘ on macOS, Ctrl elsewhere).
    static std::vector<Section> fixedSections();
    // A key combination in the platform's own names.
    static QString keyText(const QKeySequence& keys);

private:
    std::vector<Section> sections_;
};

} // namespace padwright
