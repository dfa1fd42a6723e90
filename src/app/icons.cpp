#include "app/icons.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyle>

#include <array>
#include <initializer_list>
#include <variant>

namespace padwright {

namespace {

using Drawing = void (*)(QPainter& painter, double size, const QColor& ink);

// A 3 × 3 grid of squares: the pad grid.
void drawGrid(QPainter& painter, double size, const QColor& ink, bool filled) {
    double cell = size / 3.0;
    double gap = size / 10.0;
    if (filled) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
    } else {
        painter.setPen(QPen(ink, qMax(1.0, size / 32.0)));
        painter.setBrush(Qt::NoBrush);
    }
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            QRectF box(column * cell + gap / 2, row * cell + gap / 2, cell - gap, cell - gap);
            painter.drawRoundedRect(box, gap / 2, gap / 2);
        }
    }
}

void drawOutlinedGrid(QPainter& painter, double size, const QColor& ink) {
    drawGrid(painter, size, ink, false);
}

void drawFilledGrid(QPainter& painter, double size, const QColor& ink) {
    drawGrid(painter, size, ink, true);
}

// A luggage tag with its hole, pointing left.
void drawTag(QPainter& painter, double size, const QColor& ink) {
    double m = size / 8.0;
    QPainterPath tag;
    tag.moveTo(m, size / 2);
    tag.lineTo(size * 0.4, m);
    tag.lineTo(size - m, m);
    tag.lineTo(size - m, size - m);
    tag.lineTo(size * 0.4, size - m);
    tag.closeSubpath();
    painter.setPen(QPen(ink, qMax(1.0, size / 14.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(tag);
    painter.setBrush(ink);
    painter.drawEllipse(QPointF(size * 0.4, size / 2), size / 14.0, size / 14.0);
}

void drawPlus(QPainter& painter, double size, const QColor& ink) {
    painter.setPen(QPen(ink, qMax(1.5, size / 9.0), Qt::SolidLine, Qt::RoundCap));
    double m = size / 5.0;
    painter.drawLine(QPointF(size / 2, m), QPointF(size / 2, size - m));
    painter.drawLine(QPointF(m, size / 2), QPointF(size - m, size / 2));
}

void drawPlusInCircle(QPainter& painter, double size, const QColor& ink) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    painter.drawEllipse(QRectF(0, 0, size, size).adjusted(1, 1, -1, -1));
    painter.setPen(QPen(QApplication::palette().color(QPalette::Base), qMax(1.5, size / 9.0),
                        Qt::SolidLine, Qt::RoundCap));
    double m = size * 0.28;
    painter.drawLine(QPointF(size / 2, m), QPointF(size / 2, size - m));
    painter.drawLine(QPointF(m, size / 2), QPointF(size - m, size / 2));
}

// Two overlapping squares: a copy.
void drawTwoSquares(QPainter& painter, double size, const QColor& ink) {
    painter.setPen(QPen(ink, qMax(1.0, size / 14.0)));
    painter.setBrush(Qt::NoBrush);
    double side = size * 0.58;
    double r = size / 10.0;
    painter.drawRoundedRect(QRectF(size * 0.1, size * 0.1, side, side), r, r);
    painter.drawRoundedRect(QRectF(size * 0.32, size * 0.32, side, side), r, r);
}

void drawPencil(QPainter& painter, double size, const QColor& ink) {
    painter.setPen(QPen(ink, qMax(1.0, size / 14.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    QPainterPath pencil;
    pencil.moveTo(size * 0.15, size * 0.85);
    pencil.lineTo(size * 0.22, size * 0.62);
    pencil.lineTo(size * 0.7, size * 0.14);
    pencil.lineTo(size * 0.86, size * 0.3);
    pencil.lineTo(size * 0.38, size * 0.78);
    pencil.closeSubpath();
    painter.drawPath(pencil);
}

QIcon drawn(Drawing drawing) {
    QIcon icon;
    QColor ink = QApplication::palette().color(QPalette::WindowText);
    for (int size : {16, 32, 64, 128}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        drawing(painter, size, ink);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

struct Entry {
    std::string_view name;
    std::initializer_list<const char*> themeNames;
    std::variant<QStyle::StandardPixmap, Drawing> fallback;
};

const std::array<Entry, 18>& table() {
    static const std::array<Entry, 18> entries{{
        {"internaldrive.fill", {"drive-removable-media", "drive-harddisk"}, QStyle::SP_DriveHDIcon},
        {"tag", {"tag", "tag-symbolic"}, drawTag},
        {"square.and.arrow.down", {"document-save"}, QStyle::SP_DialogSaveButton},
        {"square.and.arrow.down.on.square", {"document-save-as", "document-save"},
         QStyle::SP_DialogSaveButton},
        {"square.grid.3x3", {"view-grid-symbolic", "view-grid", "view-app-grid"}, drawOutlinedGrid},
        {"square.grid.3x3.fill", {"view-app-grid-symbolic", "view-app-grid", "view-grid"},
         drawFilledGrid},
        {"square.on.square", {"edit-copy"}, drawTwoSquares},
        {"play.fill", {"media-playback-start"}, QStyle::SP_MediaPlay},
        {"stop.fill", {"media-playback-stop"}, QStyle::SP_MediaStop},
        {"trash", {"edit-delete", "user-trash"}, QStyle::SP_TrashIcon},
        {"plus", {"list-add"}, drawPlus},
        {"plus.circle.fill", {"list-add", "add"}, drawPlusInCircle},
        {"magnifyingglass", {"edit-find", "system-search"}, QStyle::SP_FileDialogContentsView},
        {"xmark.circle.fill", {"edit-clear", "window-close"}, QStyle::SP_LineEditClearButton},
        {"waveform", {"audio-x-generic", "audio-volume-high"}, QStyle::SP_MediaVolume},
        {"pencil", {"document-edit", "edit-rename"}, drawPencil},
        {"arrow.up.circle", {"go-up"}, QStyle::SP_ArrowUp},
        {"arrow.right", {"go-next"}, QStyle::SP_ArrowRight},
    }};
    return entries;
}

const Entry* find(std::string_view name) {
    for (const Entry& entry : table()) {
        if (entry.name == name)
            return &entry;
    }
    return nullptr;
}

} // namespace

QIcon Icons::systemImage(std::string_view name) {
    const Entry* entry = find(name);
    if (!entry)
        return {};
    for (const char* themeName : entry->themeNames) {
        QString themed = QString::fromLatin1(themeName);
        if (QIcon::hasThemeIcon(themed))
            return QIcon::fromTheme(themed);
    }
    if (const auto* drawing = std::get_if<Drawing>(&entry->fallback))
        return drawn(*drawing);
    return QApplication::style()->standardIcon(std::get<QStyle::StandardPixmap>(entry->fallback));
}

QPixmap Icons::tinted(const QIcon& icon, int size, const QColor& colour) {
    QPixmap pixmap = icon.pixmap(size, size);
    QPainter painter(&pixmap);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), colour);
    painter.end();
    return pixmap;
}

bool Icons::contains(std::string_view name) {
    return find(name) != nullptr;
}

} // namespace padwright
