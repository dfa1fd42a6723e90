/*
 * Builds the main window's content once and then keeps it in step with the library. Changes arrive
 * through one subscription: libraryChanged picks refresh methods by the changed field, and these
 * read the library again and set the widgets. Actions such as save and start therefore act on the
 * library, and the display follows from its notifications. The constructor makes the fixed parts
 * before it subscribes, then runs the refreshes once for the state the library already has. Kit
 * editors, sheets and alerts are made when needed.
 */
#include "app/content_view.h"

#include "app/alert.h"
#include "app/elided_label.h"
#include "app/icons.h"
#include "app/keyboard_shortcuts_help_view.h"
#include "app/palette.h"
#include "app/placeholder_columns.h"
#include "app/sample_player.h"
#include "app/save_prompts.h"
#include "app/type_scale.h"
#include "app/welcome_view.h"
#include "platform/path_text.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMetaObject>
#include <QMimeData>
#include <QPainter>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace padwright {

namespace {

// Qt takes ControlModifier as the Command key on macOS and as Ctrl elsewhere, so one sequence
// serves both the shortcut and the text shown for it.
QKeySequence commandKey(Qt::Key key) {
    return QKeySequence(QKeyCombination(Qt::ControlModifier, key));
}

QString keyText(Qt::Key key) {
    return KeyboardShortcutsHelpView::keyText(commandKey(key));
}

// A bar filled with one colour: the accent line.
class ColourBar final : public QWidget {
public:
    ColourBar(QColor colour, int height, QWidget* parent) : QWidget(parent), colour_(colour) {
        setFixedHeight(height);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), colour_); }

private:
    QColor colour_;
};

// The card path pill: a capsule of translucent gray.
class Capsule final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor gray(Qt::gray);
        gray.setAlphaF(0.15f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(gray);
        // A radius of half the height turns both ends into half circles: a pill 20 px high gets a
        // radius of 10.
        double radius = height() / 2.0;
        painter.drawRoundedRect(QRectF(rect()), radius, radius);
    }
};

// The status bar's ground: the control background with a separator line inside its edge.
class StatusGround final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Base));
        painter.setPen(QPen(palette().color(QPalette::Mid), 1));
        // The pen is centred on its path, so the path moves in by half its width to keep the line
        // inside the widget. In a bar 100 px wide the right edge runs at 99.5; on the plain
        // rectangle it would run at 100, outside.
        painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
};

// The orange dot of the unsaved badge.
class Dot final : public QWidget {
public:
    Dot(QColor colour, QWidget* parent) : QWidget(parent), colour_(colour) { setFixedSize(6, 6); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour_);
        painter.drawEllipse(rect());
    }

private:
    QColor colour_;
};

QToolButton* toolbarButton(const char* objectName, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(objectName));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    return button;
}

QLabel* captionLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(TypeScale::font(TextStyle::caption));
    Palette::setSecondaryText(*label);
    return label;
}

// Equal stretches above and below keep the icon and text in the middle at any height.
QWidget* emptyState(QWidget* parent) {
    auto* view = new QWidget(parent);
    view->setObjectName(QStringLiteral("selectKit"));
    auto* layout = new QVBoxLayout(view);
    layout->addStretch(1);
    auto* icon = new QLabel(view);
    int size = QFontMetrics(TypeScale::sized(40)).height();
    icon->setPixmap(Icons::tinted(Icons::systemImage("square.grid.3x3"), size,
                                  Palette::secondaryText(view->palette())));
    auto* label = new QLabel(QStringLiteral("Select a Kit"), view);
    QFont font = TypeScale::font(TextStyle::title2);
    font.setBold(true);
    label->setFont(font);
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    layout->addWidget(label, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return view;
}

} // namespace

// showKitInEditor stays unset here, so refreshKitEditor replaces the placeholder editor whenever
// the selected kit changes.
ContentColumns ContentColumns::placeholders() {
    return {
        [](RolandLibrary& library, QWidget* parent) -> QWidget* {
            return new KitSidebarPlaceholder(library, parent);
        },
        [](RolandLibrary& library, SamplePlayer&, std::int64_t slot, QWidget* parent) -> QWidget* {
            return new KitEditorPlaceholder(library, slot, parent);
        },
        [](RolandLibrary& library, SamplePlayer& player, QWidget* parent) -> QWidget* {
            return new SampleBrowserPlaceholder(library, player, parent);
        },
        [](RolandLibrary& library, QWidget* parent) -> QDialog* {
            return new TagEditorPlaceholder(library, parent);
        },
    };
}

// ---- plain functions ----

ContentView::SaveButtonLook ContentView::saveButtonLook(bool hasUnsavedChanges, bool isExporting) {
    // Unsaved changes decide the label, tint and help text, while an export decides the indicator
    // and blocks the button. With both true the look keeps the dotted label and the tint, shows
    // progress and is disabled.
    SaveButtonLook look;
    look.showsProgress = isExporting;
    look.label = hasUnsavedChanges ? QStringLiteral("Save \u25CF") : QStringLiteral("Save");
    look.enabled = hasUnsavedChanges && !isExporting;
    look.unsavedTint = hasUnsavedChanges;
    look.helpText = hasUnsavedChanges
                        ? QStringLiteral("Save changes to the SPD-SX card (%1)").arg(keyText(Qt::Key_S))
                        : QStringLiteral("No changes to save");
    return look;
}

QString ContentView::openingTitle(const RolandLibrary::OpenProgress& progress) {
    QString name = toQString(progress.folder.filename());
    // A path that ends in a separator has an empty filename, as has the root itself. The whole
    // path then stands in for the name, so "/Volumes/CARD/" appears in full rather than as empty
    // quotes.
    if (name.isEmpty())
        name = toQString(progress.folder);
    return QStringLiteral("Opening \u201C%1\u201D\u2026").arg(name);
}

QString ContentView::openingCountText(const RolandLibrary::OpenProgress& progress) {
    // A missing count means that listing is still going on. A count of zero is a real count and
    // gives "0 of 0 files".
    if (!progress.fileCount)
        return QStringLiteral("Listing folders\u2026");
    QLocale locale;
    return QStringLiteral("%1 of %2 files")
        .arg(locale.toString(static_cast<qulonglong>(progress.filesRead)),
             locale.toString(static_cast<qulonglong>(*progress.fileCount)));
}

QString ContentView::countText(std::size_t count, const QString& noun) {
    QString text = QString::number(count) + QLatin1Char(' ') + noun;
    // The plural is made by adding an s, so noun must be a singular that allows this, such as kit
    // or sample.
    if (count != 1)
        text += QLatin1Char('s');
    return text;
}

QString ContentView::cardPathText(const std::optional<std::string>& rootPath) {
    return rootPath ? QString::fromStdString(*rootPath) : QStringLiteral("Not loaded");
}

QString ContentView::tagsHelpText() {
    return QStringLiteral("Manage sample tags (%1)").arg(keyText(Qt::Key_T));
}

// A selection alone is not enough: with slot 5 selected and no kit in slot 5 the result is empty,
// and the editor column falls back to its prompt.
std::optional<std::int64_t> ContentView::editorKitSlot(const RolandLibrary& library) {
    auto slot = library.selectedKitSlot();
    if (!slot || !library.findKit(*slot))
        return std::nullopt;
    return slot;
}

std::optional<std::filesystem::path> ContentView::droppedFolder(const QMimeData& data) {
    // Later items are not looked at, so a file followed by a folder is refused. The check asks the
    // file system whether the path is a directory, and it runs on drag enter, on each drag move
    // and on the drop.
    const QList<QUrl> urls = data.urls();
    if (urls.isEmpty() || !urls.front().isLocalFile())
        return std::nullopt;
    QString path = urls.front().toLocalFile();
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return std::nullopt;
    return toPath(path);
}

// ---- the view ----

ContentView::ContentView(RolandLibrary& library, Preferences& preferences, ContentColumns columns,
                         QWidget* parent)
    : QWidget(parent), library_(library), preferences_(preferences), columns_(std::move(columns)),
      player_(new SamplePlayer(this)) {
    setAcceptDrops(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The opening bar sits above the page stack rather than inside a page, so it can appear with
    // the welcome screen as well as with a loaded card.
    layout->addWidget(makeOpeningBar());
    pages_ = new QStackedWidget(this);
    welcome_ = new WelcomeView(library_, pages_);
    main_ = makeMainLayout();
    pages_->addWidget(welcome_);
    pages_->addWidget(main_);
    layout->addWidget(pages_);

    // Subscribing waits until the widgets exist, because the refresh methods use them without null
    // checks. The calls below then cover whatever the library held before the subscription began.
    subscription_ = library_.subscribe([this](const Change& change) { libraryChanged(change); });
    refreshPage();
    refreshToolbar();
    refreshStatusBar();
    refreshKitEditor();
    refreshOpening();
}

ContentView::~ContentView() {
    // Dropped before the members and child widgets are destroyed, so that a library change during
    // teardown does not reach a view that is partly gone.
    subscription_.reset();
}

QWidget* ContentView::makeMainLayout() {
    auto* page = new QWidget(pages_);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeToolbar(page));

    QColor accent = Palette::red();
    accent.setAlphaF(0.6f);
    column->addWidget(new ColourBar(accent, 3, page));

    splitter_ = new QSplitter(Qt::Horizontal, page);
    splitter_->setChildrenCollapsible(false);
    QWidget* sidebar = columns_.sidebar(library_, splitter_);
    content_ = new QStackedWidget(splitter_);
    // The prompt stays in the stack for the life of the view. Being the first page added, it is
    // also the current one until an editor is made.
    selectKit_ = emptyState(content_);
    content_->addWidget(selectKit_);
    QWidget* browser = columns_.sampleBrowser(library_, *player_, splitter_);
    // Widgets created with the splitter as parent may already have joined it. Adding them again
    // moves each to the end, which fixes the order as sidebar, editor, browser; the stretch
    // factors and sizes below go by that order.
    splitter_->addWidget(sidebar);
    splitter_->addWidget(content_);
    splitter_->addWidget(browser);
    splitter_->setStretchFactor(0, 0);
    // Extra width goes to the middle column when the window grows, while the outer two keep
    // theirs.
    splitter_->setStretchFactor(1, 1);
    splitter_->setStretchFactor(2, 0);
    // At first the sidebar takes 230 px and the sample browser the room it asks for (its names
    // need 420 px); the kit editor gets the rest, about 540 px in a window 1200 px wide.
    splitter_->setSizes({230, 540, std::max({340, browser->minimumWidth(), browser->minimumSizeHint().width()})});
    column->addWidget(splitter_, 1);

    column->addWidget(makeStatusBar(page));
    return page;
}

QWidget* ContentView::makeToolbar(QWidget* parent) {
    auto* bar = new QWidget(parent);
    bar->setObjectName(QStringLiteral("toolbar"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(8);

    auto* pill = new Capsule(bar);
    pill->setObjectName(QStringLiteral("cardPathPill"));
    auto* pillRow = new QHBoxLayout(pill);
    pillRow->setContentsMargins(14, 2, 14, 2);
    pillRow->setSpacing(8);
    auto* drive = new QLabel(pill);
    QFont caption = TypeScale::font(TextStyle::caption);
    int iconSize = QFontMetrics(caption).height();
    drive->setPixmap(Icons::tinted(Icons::systemImage("internaldrive.fill"), iconSize,
                                   Palette::secondaryText(drive->palette())));
    pathLabel_ = new ElidedLabel(Qt::ElideLeft, pill);
    pathLabel_->setObjectName(QStringLiteral("cardPath"));
    pathLabel_->setFont(caption);
    Palette::setSecondaryText(*pathLabel_);
    pillRow->addWidget(drive);
    pillRow->addWidget(pathLabel_, 1);
    // The pill hugs the path and gives way (eliding its head) when the toolbar is narrow.
    pill->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    row->addWidget(pill);
    row->addStretch(1);

    // The action carries the shortcut, text, icon and tooltip, and the button takes them from it.
    // Disabling the action in refreshOpening therefore stops the key as well as the click.
    auto* tags = new QAction(Icons::tintedIcon(Icons::systemImage("tag"), Palette::blue()),
                             QStringLiteral("Tags"), this);
    tags->setShortcut(commandKey(Qt::Key_T));
    tags->setShortcutContext(Qt::WindowShortcut);
    tags->setToolTip(tagsHelpText());
    connect(tags, &QAction::triggered, this, &ContentView::showTagEditor);
    tagsButton_ = toolbarButton("tagsButton", bar);
    tagsButton_->setDefaultAction(tags);
    Palette::setTextColor(*tagsButton_, Palette::blue());
    row->addWidget(tagsButton_);

    // The button and the busy indicator share one place in the row. refreshToolbar fixes the stack
    // to the button's size, so the toolbar does not shift when an export starts or ends.
    saveStack_ = new QStackedWidget(bar);
    saveButton_ = toolbarButton("saveButton", saveStack_);
    connect(saveButton_, &QToolButton::clicked, this, &ContentView::save);
    auto* progress = new QProgressBar(saveStack_);
    progress->setObjectName(QStringLiteral("saveProgress"));
    // A range of 0 to 0 makes QProgressBar show a moving busy indicator instead of a percentage.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setAccessibleName(QStringLiteral("Saving"));
    progress->setFixedSize(48, 8);
    // A stack gives its page the whole area, so this plain widget fills it and its layout centres
    // the 48 by 8 px bar inside.
    saveProgress_ = new QWidget(saveStack_);
    auto* progressRow = new QHBoxLayout(saveProgress_);
    progressRow->setContentsMargins(0, 0, 0, 0);
    progressRow->addWidget(progress, 0, Qt::AlignCenter);
    saveStack_->addWidget(saveButton_);
    saveStack_->addWidget(saveProgress_);
    saveStack_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(saveStack_);
    return bar;
}

QWidget* ContentView::makeOpeningBar() {
    auto* bar = new StatusGround(this);
    openingBar_ = bar;
    bar->setObjectName(QStringLiteral("openingBar"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(12);
    openingLabel_ = new QLabel(bar);
    openingLabel_->setObjectName(QStringLiteral("openingTitle"));
    // The title contains a folder name, which could hold characters that look like markup. Plain
    // text shows them as they are.
    openingLabel_->setTextFormat(Qt::PlainText);
    openingProgress_ = new QProgressBar(bar);
    openingProgress_->setObjectName(QStringLiteral("openingProgress"));
    openingProgress_->setAccessibleName(QStringLiteral("Opening progress"));
    openingProgress_->setTextVisible(false);
    openingProgress_->setFixedHeight(8);
    openingProgress_->setMinimumWidth(160);
    openingProgress_->setMaximumWidth(360);
    openingCount_ = captionLabel(bar);
    openingCount_->setObjectName(QStringLiteral("openingCount"));
    cancelOpen_ = new QPushButton(QStringLiteral("Cancel"), bar);
    cancelOpen_->setObjectName(QStringLiteral("cancelOpenButton"));
    cancelOpen_->setAccessibleName(QStringLiteral("Cancel Opening"));
    // Clicking changes no widget here. The bar goes away when the library reports that its opening
    // state has ended.
    connect(cancelOpen_, &QPushButton::clicked, this, [this] { library_.cancelOpen(); });
    row->addWidget(openingLabel_, 0, Qt::AlignVCenter);
    row->addWidget(openingProgress_, 1, Qt::AlignVCenter);
    row->addWidget(openingCount_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(cancelOpen_, 0, Qt::AlignVCenter);
    return bar;
}

QWidget* ContentView::makeStatusBar(QWidget* parent) {
    auto* bar = new StatusGround(parent);
    bar->setObjectName(QStringLiteral("statusBar"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(16);
    kitCount_ = captionLabel(bar);
    kitCount_->setObjectName(QStringLiteral("kitCount"));
    auto* bullet = new QLabel(QStringLiteral("\u2022"), bar);
    Palette::setTertiaryText(*bullet);
    sampleCount_ = captionLabel(bar);
    sampleCount_->setObjectName(QStringLiteral("sampleCount"));
    // The dot and its text share one parent, so refreshStatusBar shows or hides both with a single
    // call.
    unsavedBadge_ = new QWidget(bar);
    unsavedBadge_->setObjectName(QStringLiteral("unsavedBadge"));
    auto* badgeRow = new QHBoxLayout(unsavedBadge_);
    badgeRow->setContentsMargins(0, 0, 0, 0);
    badgeRow->setSpacing(6);
    auto* badgeText = new QLabel(QStringLiteral("Unsaved changes"), unsavedBadge_);
    badgeText->setFont(TypeScale::font(TextStyle::caption));
    Palette::setTextColor(*badgeText, Palette::orange());
    badgeRow->addWidget(new Dot(Palette::orange(), unsavedBadge_), 0, Qt::AlignVCenter);
    badgeRow->addWidget(badgeText);
    row->addWidget(kitCount_, 0, Qt::AlignVCenter);
    row->addWidget(bullet, 0, Qt::AlignVCenter);
    row->addWidget(sampleCount_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(unsavedBadge_, 0, Qt::AlignVCenter);
    return bar;
}

bool ContentView::isShowingWelcome() const {
    return pages_->currentWidget() == welcome_;
}

void ContentView::libraryChanged(const Change& change) {
    // Cases that break go on to refresh the toolbar and status bar at the end; cases that return
    // skip that. A new field that affects the counts, the unsaved state or the Save button has to
    // break.
    switch (change.field) {
    case Field::isLoaded:
        refreshPage();
        break;
    case Field::selectedKitSlot:
        // Clearing the selection stores nothing, so the last real slot stays remembered for the
        // next start.
        if (auto slot = library_.selectedKitSlot())
            preferences_.setInteger(lastKitSlotKey, *slot);
        refreshKitEditor();
        return;
    case Field::showingShortcutsHelp:
        refreshShortcutsSheet();
        return;
    case Field::rootPath:
        refreshToolbar();
        return;
    case Field::kits:
        // The selected slot may have gained or lost its kit without the selection itself changing.
        refreshKitEditor();
        break;
    case Field::waves:
    case Field::tagList:
    case Field::pendingDeletions:
    case Field::isExporting:
        break;
    case Field::opening:
        // The toolbar refresh after the switch is needed too, because the Save button is disabled
        // while a card opens.
        refreshOpening();
        break;
    case Field::lastError:
        // While a card is shown the welcome screen's error line is not: a failed open says so here.
        if (library_.isLoaded() && library_.lastError()) {
            // An earlier alert is closed first, so repeated failures leave one alert with the
            // newest message instead of a pile.
            if (openAlert_)
                openAlert_->close();
            openAlert_ = Alert::show(this, QStringLiteral("Couldn't Open"),
                                     QString::fromStdString(*library_.lastError()));
        }
        return;
    default:
        return;
    }
    refreshToolbar();
    refreshStatusBar();
}

void ContentView::refreshPage() {
    pages_->setCurrentWidget(library_.isLoaded() ? main_ : static_cast<QWidget*>(welcome_));
    // The shortcuts sheet needs a loaded card. A request made on the welcome screen waits, and
    // this call opens the sheet once the main page appears.
    refreshShortcutsSheet();
}

void ContentView::refreshToolbar() {
    pathLabel_->setText(cardPathText(library_.rootPath()));
    SaveButtonLook look = saveButtonLook(library_.hasUnsavedChanges(), library_.isExporting());
    saveButton_->setText(look.label);
    // saveButtonLook knows nothing of opening, so that condition is added here. saveFromKey reads
    // the resulting state, which makes the key obey it as well.
    saveButton_->setEnabled(look.enabled && !library_.isOpening());
    saveButton_->setToolTip(look.helpText);
    saveProgress_->setToolTip(look.helpText);
    if (look.unsavedTint)
        Palette::setTextColor(*saveButton_, Palette::red());
    else
        Palette::setSecondaryText(*saveButton_);
    // The image takes the label's colour.
    QColor ink = saveButton_->palette().color(QPalette::Active, QPalette::ButtonText);
    // The colour is read after the tint above has been set. The icon is drawn again just when that
    // colour differs from the last one used; saveIconInk_ starts as an invalid colour, so the
    // first refresh makes the icon.
    if (ink != saveIconInk_) {
        saveIconInk_ = ink;
        saveButton_->setIcon(Icons::tintedIcon(Icons::systemImage("square.and.arrow.down"), ink));
    }
    saveStack_->setCurrentWidget(look.showsProgress ? saveProgress_ : saveButton_);
    // The size is taken from the button even while the indicator is shown. It is worked out on
    // each refresh because "Save" and the dotted label differ in width.
    saveStack_->setFixedSize(saveButton_->sizeHint());
}

void ContentView::refreshOpening() {
    const auto& opening = library_.opening();
    openingBar_->setVisible(opening.has_value());
    // The card being replaced takes no changes until the open ends.
    splitter_->setEnabled(!opening);
    tagsButton_->defaultAction()->setEnabled(!opening);
    if (!opening)
        return;
    openingLabel_->setText(openingTitle(*opening));
    openingCount_->setText(openingCountText(*opening));
    if (opening->fileCount) {
        // A folder with no files would give the range 0 to 0, which Qt shows as busy, so the
        // maximum is at least 1 and the bar stands at 0 of 1.
        openingProgress_->setRange(0, static_cast<int>(std::max<std::size_t>(*opening->fileCount, 1)));
        // The value follows the range because QProgressBar ignores a value outside its current
        // range. With the old range still 0 to 0, a value of 120 would be lost.
        openingProgress_->setValue(static_cast<int>(opening->filesRead));
    } else {
        openingProgress_->setRange(0, 0);
    }
}

void ContentView::refreshStatusBar() {
    kitCount_->setText(countText(library_.kits().size(), QStringLiteral("kit")));
    sampleCount_->setText(countText(library_.waves().size(), QStringLiteral("sample")));
    unsavedBadge_->setVisible(library_.hasUnsavedChanges());
}

void ContentView::refreshKitEditor() {
    auto slot = editorKitSlot(library_);
    // When the slot is unchanged and an editor exists exactly if there is a slot, the present page
    // is already right. A kits change that leaves the selected kit in place thus keeps its editor,
    // and the first call without a selection leaves the prompt showing.
    if (slot == kitEditorSlot_ && (kitEditor_ != nullptr) == slot.has_value())
        return;
    if (kitEditor_ && slot && columns_.showKitInEditor) {
        // The slot is recorded before the call, so if showing the kit changes the library and
        // leads back here, the test above ends that inner call at once. When the editor answers
        // false, control falls through and a new editor replaces it.
        kitEditorSlot_ = slot;
        if (columns_.showKitInEditor(kitEditor_, *slot))
            return;
    }
    if (kitEditor_) {
        // removeWidget takes the editor out of the stack but does not delete it. Deletion waits
        // for the event loop, since the change that led here may come from the editor's own code,
        // which must finish first. The pointer is cleared now so that nothing uses the old editor
        // meanwhile.
        content_->removeWidget(kitEditor_);
        kitEditor_->deleteLater();
        kitEditor_ = nullptr;
    }
    kitEditorSlot_ = slot;
    if (!slot) {
        content_->setCurrentWidget(selectKit_);
        return;
    }
    // The factory must return a widget, since it goes into the stack unchecked. The stack is
    // passed as its parent and so can own it.
    kitEditor_ = columns_.kitEditor(library_, *player_, *slot, content_);
    content_->addWidget(kitEditor_);
    content_->setCurrentWidget(kitEditor_);
}

void ContentView::refreshShortcutsSheet() {
    // Opening needs both the library's flag and a loaded card, but closing depends on the flag
    // alone: a sheet already open stays if the card is unloaded.
    bool wanted = library_.showingShortcutsHelp() && library_.isLoaded();
    if (wanted && !shortcutsSheet_) {
        auto* sheet = new KeyboardShortcutsHelpView(KeyboardShortcutsHelpView::fixedSections(), this);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->setWindowModality(Qt::WindowModal);
        connect(sheet, &QDialog::finished, this, [this] {
            // The pointer is cleared before the flag, because resetting the flag can bring a
            // notification back into this method. With the pointer already null neither branch
            // runs; otherwise reject would be called on a sheet that is just finishing.
            shortcutsSheet_ = nullptr;
            library_.setShowingShortcutsHelp(false);
        });
        shortcutsSheet_ = sheet;
        sheet->open();
    } else if (!library_.showingShortcutsHelp() && shortcutsSheet_) {
        // Rejecting emits finished, so the handler above clears the pointer on this path as well
        // as when the user closes the sheet.
        shortcutsSheet_->reject();
    }
}

void ContentView::showTagEditor() {
    // A second trigger while the sheet is up does nothing, and without a card there is nothing to
    // edit.
    if (tagEditor_ || !library_.isLoaded())
        return;
    QDialog* sheet = columns_.tagEditor(library_, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    // Cleared on finish rather than on deletion, which WA_DeleteOnClose may carry out later, so
    // the sheet can be asked for again straight away.
    connect(sheet, &QDialog::finished, this, [this] { tagEditor_ = nullptr; });
    tagEditor_ = sheet;
    sheet->open();
}

void ContentView::save() {
    // The result may come after the view has been destroyed, so the callback holds a QPointer and
    // checks it. Success needs no action here: the button and badge follow the library's
    // notifications.
    QPointer<ContentView> self(this);
    library_.save([self](Result<void> result) {
        if (self && !result)
            self->showExportError(QString::fromStdString(result.error()));
    });
}

void ContentView::saveFromKey() {
    if (saveButton_->isEnabled())
        save();
}

void ContentView::showExportError(const QString& message) {
    // Closing the earlier alert may run its callback, which resets exportError_. The new message
    // is therefore stored after the close; in the other order it could be wiped at once.
    if (alert_)
        alert_->close();
    exportError_ = message;
    alert_ = showCouldntSaveAlert(this, message, [self = QPointer<ContentView>(this)] {
        if (self)
            self->exportError_.reset();
    });
}

void ContentView::start() {
    if (started_)
        return;
    // Set before the work begins, so a second call does nothing, even one made while the card is
    // being restored.
    started_ = true;
    // Restoring comes first because it may bring a selection of its own, which wins over the
    // remembered slot. If the remembered slot has no kit on the card, editorKitSlot is empty and
    // the prompt remains.
    library_.restoreBookmark();
    if (library_.selectedKitSlot())
        return;
    if (auto slot = preferences_.integerValue(lastKitSlotKey))
        library_.setSelectedKitSlot(*slot);
}

void ContentView::openDroppedFolder(const std::filesystem::path& folder) {
    // The callback holds the library by reference and the folder by value, but not the view, so it
    // does not depend on the view still existing when the question is answered. The library has to
    // outlive it.
    RolandLibrary& library = library_;
    settleUnsavedChanges(window(), library_, UnsavedChangesReason::openingCard,
                         [&library, folder] { library.openFolder(folder); });
}

void ContentView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Show events come again after each hide, and several can be queued before the first call
    // runs; the check in start covers that case. Queuing lets the show finish before a card is
    // restored, which may take time or open a dialog.
    if (!started_) {
        QMetaObject::invokeMethod(this, &ContentView::start, Qt::QueuedConnection);
    }
}

void ContentView::dragEnterEvent(QDragEnterEvent* event) {
    if (droppedFolder(*event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void ContentView::dragMoveEvent(QDragMoveEvent* event) {
    // Each move repeats the test made on entry and gives the same answer, so a refused item stays
    // refused while it is over the view.
    if (droppedFolder(*event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void ContentView::dropEvent(QDropEvent* event) {
    auto folder = droppedFolder(*event->mimeData());
    if (!folder) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // Opening may ask a question: leave the drop's own handling first.
    QPointer<ContentView> self(this);
    // The folder is copied into the call because the event and its mime data no longer exist when
    // the event loop runs it.
    QMetaObject::invokeMethod(
        this, [self, folder = *folder] {
            if (self)
                self->openDroppedFolder(folder);
        },
        Qt::QueuedConnection);
}

} // namespace padwright
