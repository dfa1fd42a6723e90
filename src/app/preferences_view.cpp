/*
 * Builds the preferences window and keeps its controls in step with the library. A user's action
 * calls a library setter; the library's change notification then leads to refresh, which copies
 * the stored values back into the controls with their signals blocked, so no write loops back.
 * Refresh also runs when the view is shown or its window becomes active, because the backup folder
 * can appear or vanish on disk without any library change. Changing the card location first
 * settles unsaved changes.
 */
#include "app/preferences_view.h"

#include "app/elided_label.h"
#include "app/palette.h"
#include "app/save_prompts.h"
#include "app/type_scale.h"
#include "platform/path_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QUrl>
#include <QVBoxLayout>

#include <system_error>

namespace padwright {

namespace {

// The box gets a vertical layout at once, so callers can add rows through box->layout().
QGroupBox* section(const QString& title, QWidget* parent) {
    auto* box = new QGroupBox(title, parent);
    auto* layout = new QVBoxLayout(box);
    layout->setSpacing(8);
    return box;
}

} // namespace

// The order matters: the picker's rows are filled from this table, and a row number is used
// directly as an index into it.
const std::array<PreferencesView::IntervalOption, 4>& PreferencesView::intervalOptions() {
    static const std::array<IntervalOption, 4> options{{
        {QStringLiteral("15 seconds"), 15},
        {QStringLiteral("30 seconds"), 30},
        {QStringLiteral("1 minute"), 60},
        {QStringLiteral("5 minutes"), 300},
    }};
    return options;
}

// Exact comparison of doubles works here because these whole seconds are represented exactly. 60
// gives index 2, while 45 gives none.
std::optional<int> PreferencesView::intervalOptionIndex(double seconds) {
    const auto& options = intervalOptions();
    for (std::size_t i = 0; i < options.size(); ++i) {
        if (options[i].seconds == seconds)
            return static_cast<int>(i);
    }
    return std::nullopt;
}

// The Qt::Window flag makes this child a separate top-level window while the owner still deletes
// it. The layout has no margins, so the size hint, and with it the fixed size, comes from the
// view's own fixed 400 by 560.
QWidget* PreferencesView::makeWindow(RolandLibrary& library, QWidget* owner) {
    auto* window = new QWidget(owner, Qt::Window);
    window->setWindowTitle(QStringLiteral("Preferences"));
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new PreferencesView(library, window));
    window->setFixedSize(window->sizeHint());
    return window;
}

// symlink_status does not follow a link, so a link whose target is gone still counts as existing.
// The error_code overload keeps a failed lookup from throwing, and an empty path is rejected
// first.
bool PreferencesView::backupFolderExists(const std::filesystem::path& folder) {
    std::error_code ec;
    return !folder.empty() && std::filesystem::exists(std::filesystem::symlink_status(folder, ec));
}

PreferencesView::PreferencesView(RolandLibrary& library, QWidget* parent)
    : QWidget(parent), library_(library) {
    setFixedSize(400, 560);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(16);

    // SPD-SX Card
    QGroupBox* card = section(QStringLiteral("SPD-SX Card"), this);
    path_ = new ElidedLabel(Qt::ElideMiddle, card);
    path_->setObjectName(QStringLiteral("cardPath"));
    path_->setFont(TypeScale::font(TextStyle::caption));
    Palette::setSecondaryText(*path_);
    changeLocation_ = new QPushButton(QStringLiteral("Change Location\u2026"), card);
    connect(changeLocation_, &QPushButton::clicked, this, &PreferencesView::changeLocation);
    card->layout()->addWidget(path_);
    card->layout()->addWidget(changeLocation_);
    layout->addWidget(card);

    // Autosave
    QGroupBox* autosave = section(QStringLiteral("Autosave"), this);
    autoSave_ = new QCheckBox(QStringLiteral("Save Changes Automatically"), autosave);
    // toggled also fires when code changes the box, which is why refresh blocks signals around
    // setChecked.
    connect(autoSave_, &QCheckBox::toggled, this,
            [this](bool on) { library_.setAutoSaveEnabled(on); });
    intervalRow_ = new QWidget(autosave);
    auto* intervalLayout = new QHBoxLayout(intervalRow_);
    intervalLayout->setContentsMargins(0, 0, 0, 0);
    auto* intervalTitle = new QLabel(QStringLiteral("Interval"), intervalRow_);
    interval_ = new QComboBox(intervalRow_);
    for (const auto& option : intervalOptions())
        interval_->addItem(option.label, option.seconds);
    intervalTitle->setBuddy(interval_);
    // activated reports only the user's choices, not setCurrentIndex, so refreshing the picker
    // cannot overwrite a stored interval that is missing from the table.
    connect(interval_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            library_.setAutoSaveInterval(intervalOptions()[static_cast<std::size_t>(index)].seconds);
    });
    intervalLayout->addWidget(intervalTitle);
    intervalLayout->addStretch(1);
    intervalLayout->addWidget(interval_);
    autosave->layout()->addWidget(autoSave_);
    autosave->layout()->addWidget(intervalRow_);
    layout->addWidget(autosave);

    // Safety
    QGroupBox* safety = section(QStringLiteral("Safety"), this);
    backup_ = new QCheckBox(QStringLiteral("Back Up Card Before Saving"), safety);
    connect(backup_, &QCheckBox::toggled, this,
            [this](bool on) { library_.setBackupBeforeSaveEnabled(on); });
    auto* caption = new QLabel(
        QStringLiteral("Copies your kits, samples metadata, and tags to Documents/Padwright Backup "
                       "before every save. Doesn't include audio files."),
        safety);
    caption->setWordWrap(true);
    caption->setFont(TypeScale::font(TextStyle::caption2));
    Palette::setSecondaryText(*caption);
    showBackup_ = new QPushButton(QStringLiteral("Show Backup Folder"), safety);
    showBackup_->setFont(TypeScale::font(TextStyle::caption));
    connect(showBackup_, &QPushButton::clicked, this, [this] {
        QDesktopServices::openUrl(QUrl::fromLocalFile(toQString(library_.backupFolder())));
    });
    safety->layout()->addWidget(backup_);
    safety->layout()->addWidget(caption);
    safety->layout()->addWidget(showBackup_);
    safety->layout()->setAlignment(showBackup_, Qt::AlignLeft);
    layout->addWidget(safety);
    layout->addStretch(1);

    // Only the fields shown here cause a refresh, so edits to kits or samples do not trigger a
    // disk lookup for the backup folder.
    subscription_ = library_.subscribe([this](const Change& change) {
        switch (change.field) {
        case Field::rootPath:
        case Field::autoSaveEnabled:
        case Field::autoSaveInterval:
        case Field::backupBeforeSaveEnabled:
        case Field::isExporting: // a finished save may have made the backup folder
            refresh();
            break;
        default:
            break;
        }
    });
    refresh();
}

// Copies the library's state into every bound control. It can be repeated at any time, since it
// changes nothing in the library.
void PreferencesView::refresh() {
    const auto& root = library_.rootPath();
    path_->setText(root ? QString::fromStdString(*root) : QString());
    // Without an open card there is no path, and the label is hidden rather than left as an empty
    // line.
    path_->setVisible(root.has_value());

    {
        QSignalBlocker blockToggle(autoSave_);
        autoSave_->setChecked(library_.autoSaveEnabled());
    }
    intervalRow_->setVisible(library_.autoSaveEnabled());
    {
        QSignalBlocker blockPicker(interval_);
        // An interval that matches no option, such as 45, becomes index -1, which leaves the
        // picker without a selection instead of showing a wrong value.
        interval_->setCurrentIndex(intervalOptionIndex(library_.autoSaveInterval()).value_or(-1));
    }
    {
        QSignalBlocker blockToggle(backup_);
        backup_->setChecked(library_.backupBeforeSaveEnabled());
    }
    showBackup_->setEnabled(backupFolderExists(library_.backupFolder()));
}

// The question is modal over the preferences window. The continuation may run much later, after
// the question and a save, so it captures the library and not this view, which may be gone by
// then.
void PreferencesView::changeLocation() {
    RolandLibrary& library = library_;
    settleUnsavedChanges(window(), library_, UnsavedChangesReason::openingCard,
                         [&library] { library.chooseFolder(); });
}

void PreferencesView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refresh();
}

// ActivationChange arrives both when the window gains and when it loses activation; the second
// test keeps only the gain, for instance on returning from a file manager.
void PreferencesView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        refresh();
}

} // namespace padwright
