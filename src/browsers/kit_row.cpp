/*
 * Supplies the texts, menu entries and library steps for one kit row, and draws, measures and
 * edits rows in the list. The delegate reads what it draws from the model's roles and keeps no kit
 * data, only row heights cached for the current application font. nameColumn is the shared
 * measure: the painted name, the rename field and the list's double-click test all use it, so a
 * change there moves all three. Row heights already allow for the rename field, so opening it
 * needs no taller row.
 */
#include "browsers/kit_row.h"

#include "app/palette.h"
#include "app/type_scale.h"
#include "browsers/kit_list_model.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>

namespace padwright {

// ---- texts and rules ----

QString KitRow::numberText(std::int64_t slot) {
    // Slots count from 0 and shown numbers from 1: slot 0 gives "001" and slot 11 gives "012".
    // Three is a minimum width, so slot 999 gives "1000".
    return QStringLiteral("%1").arg(slot + 1, 3, 10, QLatin1Char('0'));
}

QString KitRow::numberAccessibleText(std::int64_t slot) {
    return QStringLiteral("Kit ") + QString::number(slot + 1);
}

QString KitRow::nameText(std::string_view name) {
    if (name.empty())
        return QStringLiteral("(untitled)");
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

QString KitRow::subtitleAccessibleText(std::string_view subtitle) {
    return QStringLiteral("Kit subtitle: ") +
           QString::fromUtf8(subtitle.data(), static_cast<qsizetype>(subtitle.size()));
}

// Joins only the parts that apply, for example "Kit 5, Rock, Unsaved changes" for slot 4 without a
// subtitle.
QString KitRow::accessibleText(const Kit& kit) {
    QStringList parts{numberAccessibleText(kit.slot), nameText(kit.name())};
    if (std::string subtitle = kit.subName(); !subtitle.empty())
        parts << subtitleAccessibleText(subtitle);
    if (kit.isDirty)
        parts << QStringLiteral("Unsaved changes");
    return parts.join(QStringLiteral(", "));
}

QString KitRow::deleteTitle(std::string_view name) {
    // The name goes in with a single arg call, so a "%1" inside it is left as text.
    return QStringLiteral("Delete kit \"%1\"?").arg(nameText(name));
}

QString KitRow::deleteMessage() {
    return QStringLiteral("This can't be undone until you save to SPD-SX.");
}

// The order here is the order in the menu. With copied pads there are eight entries, two of them
// separators; without them, seven.
std::vector<KitRow::MenuItem> KitRow::menuItems(bool hasCopiedPads) {
    std::vector<MenuItem> items{
        {Command::duplicateKit, QStringLiteral("Duplicate Kit"),
         QStringLiteral("Make a copy of this kit with all its pads")},
        {Command::copyPads, QStringLiteral("Copy Pads"), QStringLiteral("Copy all pads from this kit")},
    };
    if (hasCopiedPads)
        items.push_back(
            {Command::pastePads, QStringLiteral("Paste Pads"), QStringLiteral("Paste the copied pads here")});
    // An entry without a command becomes a separator in the menu.
    items.push_back({});
    items.push_back(
        {Command::rename, QStringLiteral("Rename"), QStringLiteral("Double-click to rename directly")});
    items.push_back({Command::exportKit, QStringLiteral("Export Kit\u2026"),
                     QStringLiteral("Save this kit and the samples it uses as a standalone folder, "
                                    "for backup or sharing")});
    items.push_back({});
    // The last value marks the entry as destructive, which gives it the trash icon.
    items.push_back({Command::deleteKit, QStringLiteral("Delete Kit"),
                     QStringLiteral("This can't be undone until you save to SPD-SX"), true});
    return items;
}

FolderRequest KitRow::exportRequest(const std::filesystem::path& startFolder) {
    return {"Export", "Choose a folder to export the kit to", startFolder};
}

// The stored name, not nameText: an unnamed kit starts with an empty field, so pressing Return
// cannot store "(untitled)" as its name.
QString KitRow::renameStartText(const Kit& kit) {
    return QString::fromStdString(kit.name());
}

// Passes the text on as UTF-8, neither trimmed nor checked here, even when it is empty.
void KitRow::commitRename(RolandLibrary& library, std::int64_t slot, const QString& name) {
    library.renameKit(slot, name.toStdString());
}

void KitRow::duplicateKit(RolandLibrary& library, std::int64_t slot) {
    // Without a new slot the duplication gave no kit, and the selection stays where it was.
    if (auto copy = library.duplicateKit(slot, false))
        library.setSelectedKitSlot(*copy);
}

void KitRow::deleteKit(RolandLibrary& library, std::int64_t slot) {
    library.removeKits(slot);
    library.removeKitDocument(slot);
    // Deleting a kit that is not selected leaves the selection alone.
    if (library.selectedKitSlot() != slot)
        return;
    const auto& kits = library.kits();
    // The list is read after the removal: with slots 0, 3 and 5, deleting the selected 3 selects
    // 0. When no kit is left the selection becomes empty. The cast gives both branches a common
    // type.
    library.setSelectedKitSlot(kits.empty() ? std::nullopt : std::optional<std::int64_t>(kits.front().slot));
}

// ---- drawing ----

namespace {

// Used for both drawing and measuring titles, so their row height fits the bold text.
QFont sectionFont() {
    QFont font = TypeScale::font(TextStyle::caption);
    font.setBold(true);
    return font;
}

} // namespace

// After the number, before the unsaved mark.
QRect KitRowDelegate::nameColumn(const QRect& row) {
    int left = row.left() + horizontalMargin + numberWidth + spacing;
    // Room for the unsaved mark is kept in every row, so a name does not change its width when its
    // kit becomes dirty.
    int right = row.right() - horizontalMargin - dotSize - spacing;
    return QRect(QPoint(left, row.top()), QPoint(right, row.bottom()));
}

void KitRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const {
    painter->save();
    const QPalette& palette = option.palette;
    const QRect row = option.rect;
    // Title rows get only their text, with no panel or selection. This early return needs its own
    // restore to match the save above.
    if (index.data(KitListModel::titleRole).toBool()) {
        painter->setFont(sectionFont());
        painter->setPen(Palette::secondaryText(palette));
        QRect text = row.adjusted(horizontalMargin, 0, -horizontalMargin, -2);
        painter->drawText(text, Qt::AlignLeft | Qt::AlignBottom, index.data().toString());
        painter->restore();
        return;
    }

    QStyleOptionViewItem panel = option;
    initStyleOption(&panel, index);
    panel.text.clear();
    // The list's own selected state is dropped and set again from the model's role, so a kit
    // listed twice is highlighted in both rows.
    panel.state &= ~QStyle::State_Selected;
    bool selected = index.data(KitListModel::selectedRole).toBool();
    if (selected)
        panel.state |= QStyle::State_Selected;
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &panel, painter, widget);

    QColor text = palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    // On the highlight, the number and subtitle take the highlighted text colour, since the dimmer
    // one is meant for the normal background.
    QColor secondary = selected ? text : Palette::secondaryText(palette);

    QRect number(row.left() + horizontalMargin, row.top(), numberWidth, row.height());
    painter->setFont(TypeScale::monospaced(TextStyle::body));
    painter->setPen(secondary);
    painter->drawText(number, Qt::AlignCenter, index.data(KitListModel::numberRole).toString());

    QRect names = nameColumn(row);
    QFont nameFont = TypeScale::font(TextStyle::body);
    QFont subtitleFont = TypeScale::font(TextStyle::caption);
    QFontMetrics nameMetrics(nameFont);
    QFontMetrics subtitleMetrics(subtitleFont);
    QString subtitle = index.data(KitListModel::subtitleRole).toString();
    // The name and subtitle are centred as one block with a gap of 2. With heights 16 and 13 the
    // block is 31, so in a row of 41 it starts 5 below the top.
    int height = nameMetrics.height() + (subtitle.isEmpty() ? 0 : 2 + subtitleMetrics.height());
    int top = names.top() + (names.height() - height) / 2;
    painter->setFont(nameFont);
    painter->setPen(text);
    QRect nameLine(names.left(), top, names.width(), nameMetrics.height());
    painter->drawText(nameLine, Qt::AlignLeft | Qt::AlignVCenter,
                      nameMetrics.elidedText(index.data().toString(), Qt::ElideRight, names.width()));
    if (!subtitle.isEmpty()) {
        painter->setFont(subtitleFont);
        painter->setPen(secondary);
        // bottom() is the last pixel inside the name line, so 1 steps past it and 2 is the gap: a
        // name from 5 to 20 puts the subtitle at 23.
        QRect subtitleLine(names.left(), nameLine.bottom() + 1 + 2, names.width(), subtitleMetrics.height());
        painter->drawText(subtitleLine, Qt::AlignLeft | Qt::AlignVCenter,
                          subtitleMetrics.elidedText(subtitle, Qt::ElideRight, names.width()));
    }

    if (index.data(KitListModel::dirtyRole).toBool()) {
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(Palette::orange());
        // right() is the last pixel inside the row; adding 1 makes the dot end exactly one margin
        // from the row's edge. Dividing by 2.0 keeps a half pixel, which antialiasing can draw.
        QRectF dot(row.right() - horizontalMargin - dotSize + 1, row.top() + (row.height() - dotSize) / 2.0,
                   dotSize, dotSize);
        painter->drawEllipse(dot);
    }
    painter->restore();
}

const KitRowDelegate::Heights& KitRowDelegate::heights() const {
    const QFont font = QApplication::font();
    // sizeHint runs for many rows, so the measuring is done once and repeated only after the
    // application font changes.
    if (!heights_ || heights_->font != font) {
        const int name = QFontMetrics(TypeScale::font(TextStyle::body)).height();
        const int subtitle = QFontMetrics(TypeScale::font(TextStyle::caption)).height();
        // Room for the rename field in place of the name column.
        static const int field = QLineEdit().sizeHint().height();
        // With a name of 16, a subtitle of 13 and a field of 24, a plain row is 24 + 10 = 34 and
        // one with a subtitle is 31 + 10 = 41.
        heights_ = Heights{font, QFontMetrics(sectionFont()).height() + 12, std::max(name, field) + 10,
                           std::max(name + 2 + subtitle, field) + 10};
    }
    return *heights_;
}

QSize KitRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const Heights& measured = heights();
    if (index.data(KitListModel::titleRole).toBool())
        return {option.rect.width(), measured.title};
    // Must agree with paint, which leaves out the subtitle line and its gap when the text is
    // empty.
    const bool subtitled = !index.data(KitListModel::subtitleRole).toString().isEmpty();
    return {option.rect.width(), subtitled ? measured.withSubtitle : measured.plain};
}

QWidget* KitRowDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                      const QModelIndex& index) const {
    auto* field = new QLineEdit(parent);
    field->setObjectName(QStringLiteral("kitNameField"));
    field->setPlaceholderText(QStringLiteral("Kit Name"));
    field->setAccessibleName(QStringLiteral("Kit name"));
    // Rows may be inserted or removed while the field is open; the persistent index follows the
    // kit's row and turns invalid if it goes.
    QPersistentModelIndex row(index);
    // Return only reports the text. Closing the field and storing the name are left to the
    // receiver.
    connect(field, &QLineEdit::returnPressed, this,
            [this, field, row] { emit renameCommitted(row, field->text()); });
    return field;
}

void KitRowDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                          const QModelIndex&) const {
    QRect names = nameColumn(option.rect);
    int height = editor->sizeHint().height();
    // The field keeps its natural height and is centred over the name column, leaving the number
    // and the unsaved mark visible.
    editor->setGeometry(names.left(), names.top() + (names.height() - height) / 2, names.width(), height);
}

} // namespace padwright
