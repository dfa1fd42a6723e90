/*
 * Provides simple list and label views over the library, plus a tag dialog. The three column
 * widgets fill themselves in their constructors, then subscribe to library changes and rebuild
 * only for the fields they show. User actions go the other way: picking a kit writes the selected
 * slot to the library, and double-clicking a sample goes through the shared player. Rows hold keys
 * rather than pointers, so library objects are looked up again when needed.
 */
#include "app/placeholder_columns.h"

#include "app/palette.h"
#include "app/sample_player.h"
#include "app/type_scale.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace padwright {

namespace {

// Ties a row to its library object: the slot in the kit list, the global index in the sample list.
constexpr int slotRole = Qt::UserRole;

// A kit numbered "12" and named "Funk" gives "12  Funk"; without a name only the number is shown.
QString kitTitle(const Kit& kit) {
    QString name = QString::fromStdString(kit.name());
    QString number = QString::fromStdString(kit.displayNumber());
    return name.isEmpty() ? number : number + QStringLiteral("  ") + name;
}

QVBoxLayout* columnLayout(QWidget* column) {
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

} // namespace

KitSidebarPlaceholder::KitSidebarPlaceholder(RolandLibrary& library, QWidget* parent)
    : QWidget(parent), library_(library), list_(new QListWidget(this)) {
    columnLayout(this)->addWidget(list_);
    list_->setObjectName(QStringLiteral("kitList"));
    // A null item means that no row is current, and it is ignored, so an emptied list does not
    // clear the library's selection.
    connect(list_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (item)
            library_.setSelectedKitSlot(item->data(slotRole).toLongLong());
    });
    subscription_ = library_.subscribe([this](const Change& change) {
        if (change.field == Field::kits)
            reload();
        else if (change.field == Field::selectedKitSlot)
            showSelection();
    });
    reload();
}

void KitSidebarPlaceholder::reload() {
    // Clearing and refilling can move the current row, which would otherwise overwrite the
    // library's selection. The blocker inside showSelection restores the state it found, so
    // signals stay blocked until this one ends.
    QSignalBlocker block(list_);
    list_->clear();
    for (const Kit& kit : library_.kits()) {
        auto* item = new QListWidgetItem(kitTitle(kit), list_);
        item->setData(slotRole, static_cast<qlonglong>(kit.slot));
    }
    showSelection();
}

// Mirrors the library's selection into the list with signals blocked, so the selection is not
// written straight back. With no selected slot, or one that matches no row, the list ends up with
// no current row.
void KitSidebarPlaceholder::showSelection() {
    QSignalBlocker block(list_);
    auto slot = library_.selectedKitSlot();
    for (int row = 0; row < list_->count(); ++row) {
        QListWidgetItem* item = list_->item(row);
        if (slot && item->data(slotRole).toLongLong() == *slot) {
            list_->setCurrentItem(item);
            return;
        }
    }
    list_->setCurrentItem(nullptr);
}

KitEditorPlaceholder::KitEditorPlaceholder(RolandLibrary& library, std::int64_t slot,
                                           QWidget* parent)
    : QWidget(parent), library_(library), slot_(slot), title_(new QLabel(this)),
      subtitle_(new QLabel(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    title_->setObjectName(QStringLiteral("kitTitle"));
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(TypeScale::font(TextStyle::title));
    subtitle_->setTextFormat(Qt::PlainText);
    Palette::setSecondaryText(*subtitle_);
    layout->addWidget(title_);
    layout->addWidget(subtitle_);
    layout->addStretch(1);
    subscription_ = library_.subscribe([this](const Change& change) {
        if (change.field == Field::kits)
            refresh();
    });
    refresh();
}

// Looks the kit up by slot each time instead of keeping a pointer across changes. When the slot
// holds no kit, both labels become blank.
void KitEditorPlaceholder::refresh() {
    const Kit* kit = library_.findKit(slot_);
    title_->setText(kit ? kitTitle(*kit) : QString());
    subtitle_->setText(kit ? QString::fromStdString(kit->subName()) : QString());
}

SampleBrowserPlaceholder::SampleBrowserPlaceholder(RolandLibrary& library, SamplePlayer& player,
                                                   QWidget* parent)
    : QWidget(parent), library_(library), player_(player), list_(new QListWidget(this)) {
    columnLayout(this)->addWidget(list_);
    list_->setObjectName(QStringLiteral("sampleList"));
    // The wave is found again by its index at the click, and a row whose wave is gone does
    // nothing. Double-clicking the sample that is playing stops it.
    connect(list_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        if (const Wave* wave = library_.findWave(item->data(slotRole).toLongLong()))
            player_.toggle(library_, *wave);
    });
    subscription_ = library_.subscribe([this](const Change& change) {
        if (change.field == Field::waves)
            reload();
    });
    reload();
}

void SampleBrowserPlaceholder::reload() {
    list_->clear();
    for (const Wave& wave : library_.waves()) {
        // File number 7 is padded to "07". The name is substituted last, so a "%1" inside it stays
        // as typed.
        QString label = QStringLiteral("%1-%2  %3")
                            .arg(wave.bank)
                            .arg(wave.fileNumber, 2, 10, QLatin1Char('0'))
                            .arg(QString::fromStdString(wave.name()));
        auto* item = new QListWidgetItem(label, list_);
        item->setData(slotRole, static_cast<qlonglong>(wave.globalIndex()));
    }
}

TagEditorPlaceholder::TagEditorPlaceholder(RolandLibrary& library, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Tags"));
    auto* layout = new QVBoxLayout(this);
    auto* list = new QListWidget(this);
    // The tags are read once, when the dialog is built; without a tag list the dialog shows an
    // empty list.
    if (const auto& tags = library.tagList()) {
        for (const Tag& tag : tags->tags())
            list->addItem(QString::fromStdString(tag.name()));
    }
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Done"), QDialogButtonBox::AcceptRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(list);
    layout->addWidget(buttons);
    resize(320, 360);
}

} // namespace padwright
