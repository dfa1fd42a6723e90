/*
 * Resolves a system image name to a QIcon: the table gives theme names to try in order, and when
 * the desktop theme holds none of them, a ShippedIconEngine renders the bundled SVG. systemImage()
 * keeps its results in a static map that is emptied when the theme or its search paths change,
 * while the engine keeps rendered pixmaps in QPixmapCache. Tinting works on finished pixmaps, so
 * it applies to both kinds of icon. The static map has no lock, so calls belong on the GUI thread.
 */
#include "app/icons.h"

#include <QFile>
#include <QGuiApplication>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPixmapCache>
#include <QSvgRenderer>

#include <array>
#include <initializer_list>
#include <memory>
#include <unordered_map>

namespace padwright {

namespace {

struct Entry {
    std::string_view name;
    std::initializer_list<const char*> themeNames;
};

// One line a name: the system image name (and the shipped SVG's file name), then the theme
// names to try first.
constexpr std::array entries{
    Entry{"internaldrive.fill", {"drive-removable-media", "drive-harddisk"}},
    Entry{"tag", {"tag", "tag-symbolic"}},
    Entry{"square.and.arrow.down", {"document-save"}},
    Entry{"square.and.arrow.down.on.square", {"document-import", "document-open"}},
    Entry{"square.grid.3x3", {"view-grid-symbolic", "view-grid"}},
    Entry{"square.grid.3x3.fill", {"view-app-grid-symbolic", "view-app-grid"}},
    Entry{"square.on.square", {"edit-copy"}},
    Entry{"play.fill", {"media-playback-start"}},
    Entry{"stop.fill", {"media-playback-stop"}},
    Entry{"trash", {"edit-delete", "user-trash"}},
    Entry{"plus", {"list-add"}},
    Entry{"plus.circle.fill", {"list-add"}},
    Entry{"magnifyingglass", {"edit-find", "system-search"}},
    Entry{"xmark.circle.fill", {"edit-clear"}},
    Entry{"waveform", {"audio-x-generic"}},
    Entry{"pencil", {"document-edit", "edit-rename"}},
    Entry{"arrow.up.circle", {"go-up"}},
    Entry{"arrow.right", {"go-next"}},
    Entry{"ellipsis", {"view-more-horizontal-symbolic", "view-more-symbolic"}},
};

const Entry* find(std::string_view name) {
    for (const Entry& entry : entries) {
        if (entry.name == name)
            return &entry;
    }
    return nullptr;
}

QString shippedFile(std::string_view name) {
    // The length is passed along because a string_view need not end in a null character. "tag"
    // becomes ":/icons/tag.svg".
    return QStringLiteral(":/icons/%1.svg").arg(QLatin1String(name.data(), qsizetype(name.size())));
}

// A shipped one-colour SVG, drawn in the palette's text colour of the mode.
class ShippedIconEngine final : public QIconEngine {
public:
    // file_ is declared before renderer_ and so is set first. The renderer has to read the member,
    // as the parameter is already moved from.
    explicit ShippedIconEngine(QString file)
        : file_(std::move(file)), renderer_(std::make_shared<QSvgRenderer>(file_)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        // The pixmap is made in device pixels and drawn into the logical rectangle: at a ratio of
        // 2, a 16 × 16 rectangle gets a 32 × 32 image and stays sharp.
        qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap image = pixmap(rect.size() * ratio, mode, state);
        painter->drawPixmap(rect, image);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
        QColor ink = inkFor(mode);
        // The colour is part of the key, so after a palette change the old entry no longer matches
        // and the icon is drawn again. The mode acts only through the colour and needs no place of
        // its own.
        QString key = QStringLiteral("padwright-icon:%1:%2x%3:%4")
                          .arg(file_)
                          .arg(size.width())
                          .arg(size.height())
                          .arg(ink.rgba());
        QPixmap cached;
        if (QPixmapCache::find(key, &cached))
            return cached;
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels. They must be transparent before drawing, since the
        // tint below keeps whatever alpha it finds.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // The icon goes into the largest centred square, so it is not stretched: a 32 × 20 request
        // gives a side of 20 and a left offset of 6.
        int side = qMin(size.width(), size.height());
        QRectF box((size.width() - side) / 2.0, (size.height() - side) / 2.0, side, side);
        renderer_->render(&painter, box);
        // SourceIn replaces the colour but scales it by the alpha already there, so the black
        // shape turns into ink and its smoothed edges stay soft.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), ink);
        painter.end();
        QPixmap result = QPixmap::fromImage(image);
        QPixmapCache::insert(key, result);
        return result;
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    // The copy shares the renderer through the shared_ptr, so the SVG is not parsed again.
    QIconEngine* clone() const override { return new ShippedIconEngine(*this); }
    QString key() const override { return QStringLiteral("padwright-shipped"); }
    bool isNull() override { return !renderer_->isValid(); }

private:
    static QColor inkFor(QIcon::Mode mode) {
        const QPalette palette = QGuiApplication::palette();
        switch (mode) {
        case QIcon::Disabled:
            return palette.color(QPalette::Disabled, QPalette::WindowText);
        case QIcon::Selected:
            return palette.color(QPalette::HighlightedText);
        default:
            return palette.color(QPalette::WindowText);
        }
    }

    QString file_;
    std::shared_ptr<QSvgRenderer> renderer_;
};

} // namespace

QIcon Icons::systemImage(std::string_view name) {
    const Entry* entry = find(name);
    if (!entry)
        return {};
    // Each icon is looked up once: windows and rows ask for the same few again and again, and
    // a shipped one reads its SVG each time it is made. The icons go with the application.
    static std::unordered_map<std::string_view, QIcon> made;
    // A new desktop theme (or where themes are looked for) chooses the icons anew.
    static QString theme;
    static QStringList themePaths;
    if (QIcon::themeName() != theme || QIcon::themeSearchPaths() != themePaths) {
        made.clear();
        theme = QIcon::themeName();
        themePaths = QIcon::themeSearchPaths();
    }
    if (auto found = made.find(entry->name); found != made.end())
        return found->second;
    // The stored icons must go while the application object is being torn down, not later with the
    // other statics. The routine can be registered again after a theme change; clearing an empty
    // map does no harm.
    if (made.empty())
        qAddPostRoutine([] { made.clear(); });
    QIcon icon;
    // The first name the theme holds wins: for "trash" that is "edit-delete", then "user-trash",
    // and only then the shipped SVG.
    for (const char* themeName : entry->themeNames) {
        QString themed = QString::fromLatin1(themeName);
        if (QIcon::hasThemeIcon(themed)) {
            icon = QIcon::fromTheme(themed);
            break;
        }
    }
    if (icon.isNull())
        icon = shipped(name);
    // The key is the table's own name, not the caller's view, whose characters may be gone by the
    // next call. A null icon is stored as well, so a failed lookup is not repeated until the theme
    // changes.
    made.emplace(entry->name, icon);
    return icon;
}

QIcon Icons::shipped(std::string_view name) {
    if (!find(name))
        return {};
    QString file = shippedFile(name);
    if (!QFile::exists(file))
        return {};
    // The QIcon takes ownership of the engine.
    return QIcon(new ShippedIconEngine(file));
}

QPixmap Icons::tinted(const QIcon& icon, int size, const QColor& colour) {
    QPixmap pixmap = icon.pixmap(size, size);
    QPainter painter(&pixmap);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), colour);
    painter.end();
    return pixmap;
}

QIcon Icons::tintedIcon(const QIcon& icon, const QColor& colour) {
    QIcon result;
    // The result holds plain bitmaps with the colour baked in. Unlike a shipped icon it does not
    // follow the palette, so a new colour needs a new icon.
    for (int size : {16, 20, 24, 32, 48, 64})
        result.addPixmap(tinted(icon, size, colour));
    return result;
}

bool Icons::contains(std::string_view name) {
    return find(name) != nullptr;
}

std::vector<std::string_view> Icons::names() {
    std::vector<std::string_view> result;
    result.reserve(entries.size());
    for (const Entry& entry : entries)
        result.push_back(entry.name);
    return result;
}

} // namespace padwright
