/*
 * Checks where an icon comes from and how it is drawn: a desktop theme that has a matching image
 * wins, and otherwise the shipped drawing is used. Icons are rendered and compared pixel by pixel,
 * or told apart by their theme name. ThemeScope changes Qt's theme settings, which are shared by
 * the whole process, and puts them back, so the tests do not depend on their order.
 */
#include "app/icons.h"

#include "temp_folder.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPalette>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace padwright {
namespace {

// The system image names the window, the kit editor and the browsers ask for.
const char* const usedNames[] = {
    "internaldrive.fill", "tag", "square.and.arrow.down", "square.and.arrow.down.on.square",
    "square.grid.3x3", "square.grid.3x3.fill", "square.on.square", "play.fill", "stop.fill",
    "trash", "plus", "plus.circle.fill", "magnifyingglass", "xmark.circle.fill", "waveform",
    "pencil", "arrow.up.circle", "arrow.right", "ellipsis",
};

// How many pixels of the image carry ink.
int inkedPixels(const QImage& image) {
    // A pixel counts when it is more than about half opaque, which leaves out the faint part of
    // smoothed edges.
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 128 ? 1 : 0;
    return count;
}

// Points the desktop theme at an empty folder, or at a theme folder, for one test.
class ThemeScope {
public:
    // The old settings are saved in the initialiser list, before the body overwrites them.
    explicit ThemeScope(const QString& searchPath, const QString& name)
        : paths_(QIcon::themeSearchPaths()), name_(QIcon::themeName()) {
        QIcon::setThemeSearchPaths({searchPath});
        QIcon::setThemeName(name);
    }
    // Restoring in the destructor also covers a test that a failed ASSERT leaves early.
    ~ThemeScope() {
        QIcon::setThemeSearchPaths(paths_);
        QIcon::setThemeName(name_);
    }

private:
    QStringList paths_;
    QString name_;
};

TEST(IconsTest, EveryUsedNameHasAShippedIconThatDrawsSomething) {
    for (const char* name : usedNames) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(Icons::contains(name));
        QIcon icon = Icons::shipped(name);
        ASSERT_FALSE(icon.isNull());
        QImage image = icon.pixmap(32, 32).toImage();
        EXPECT_EQ(image.size(), QSize(32, 32));
        int inked = inkedPixels(image);
        // 32 * 32 / 30 is 34 in whole numbers, so at least 35 of the 1024 pixels must carry ink.
        EXPECT_GT(inked, 32 * 32 / 30); // more than a speck
        EXPECT_LT(inked, 32 * 32);      // a shape, not a filled square
    }
    // An unknown name gives a null icon, not a placeholder drawing.
    EXPECT_FALSE(Icons::contains("no.such.image"));
    EXPECT_TRUE(Icons::systemImage("no.such.image").isNull());
}

TEST(IconsTest, TheTableAndTheShippedFilesMatchOneToOne) {
    QStringList table;
    // A string_view need not end in a zero byte, so its length is passed along.
    for (std::string_view name : Icons::names())
        table << QString::fromLatin1(name.data(), qsizetype(name.size())) + QStringLiteral(".svg");
    QStringList files = QDir(QStringLiteral(":/icons")).entryList(QDir::Files);
    // Table and folder may list names in different orders. Sorting removes that difference but
    // keeps duplicates, so a name entered twice still fails the comparison.
    table.sort();
    files.sort();
    EXPECT_EQ(table, files);
}

TEST(IconsTest, WithoutADesktopThemeTheShippedIconIsUsed) {
    TempFolder empty;
    // The search path is an empty folder and the theme name matches nothing, so each lookup has to
    // fall back.
    ThemeScope scope(QString::fromStdString(empty.path().string()), QStringLiteral("absent"));
    for (const char* name : usedNames) {
        SCOPED_TRACE(name);
        QIcon icon = Icons::systemImage(name);
        ASSERT_FALSE(icon.isNull());
        EXPECT_EQ(icon.pixmap(24, 24).toImage(), Icons::shipped(name).pixmap(24, 24).toImage());
    }
}

TEST(IconsTest, ADesktopThemeThatHasTheNameIsPreferred) {
    TempFolder themes;
    QDir root(QString::fromStdString(themes.path().string()));
    ASSERT_TRUE(root.mkpath(QStringLiteral("plain/16x16/actions")));
    QFile index(root.filePath(QStringLiteral("plain/index.theme")));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.write("[Icon Theme]\nName=plain\nDirectories=16x16/actions\n\n"
                "[16x16/actions]\nSize=16\nType=Fixed\n");
    // Closed before the theme is switched on, so the buffered text is on disk when Qt reads it.
    index.close();
    QImage square(16, 16, QImage::Format_ARGB32);
    square.fill(Qt::darkGreen);
    ASSERT_TRUE(square.save(root.filePath(QStringLiteral("plain/16x16/actions/document-save.png"))));

    // Asked for before the theme comes, the icon is the shipped one; the theme then replaces it.
    TempFolder empty;
    {
        ThemeScope none(QString::fromStdString(empty.path().string()), QStringLiteral("absent"));
        // An icon from a theme carries its theme name and a shipped one has an empty name, which
        // tells the two apart. This early lookup also checks that a remembered result does not
        // outlast a change of theme.
        EXPECT_EQ(Icons::systemImage("square.and.arrow.down").name(), QString());
    }
    ThemeScope scope(root.path(), QStringLiteral("plain"));
    EXPECT_EQ(Icons::systemImage("square.and.arrow.down").name(), QStringLiteral("document-save"));
    // Equal cache keys mean both calls return the same icon instead of building a new one each
    // time.
    EXPECT_EQ(Icons::systemImage("square.and.arrow.down").cacheKey(),
              Icons::systemImage("square.and.arrow.down").cacheKey());
    // A name the theme lacks falls back to the shipped icon.
    EXPECT_EQ(Icons::systemImage("trash").pixmap(16, 16).toImage(),
              Icons::shipped("trash").pixmap(16, 16).toImage());
}

TEST(IconsTest, AShippedIconTakesThePalettesTextColourOfItsMode) {
    const QPalette palette = QGuiApplication::palette();
    QIcon stop = Icons::shipped("stop.fill");
    struct Case {
        QIcon::Mode mode;
        QColor ink;
    };
    const Case cases[] = {
        {QIcon::Normal, palette.color(QPalette::WindowText)},
        {QIcon::Disabled, palette.color(QPalette::Disabled, QPalette::WindowText)},
        {QIcon::Selected, palette.color(QPalette::HighlightedText)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        QImage image = stop.pixmap(QSize(24, 24), c.mode).toImage();
        // The stop symbol is solid in the middle, so the pixel at (12, 12) of the 24 by 24 image
        // shows the pure ink colour without smoothing.
        QColor centre = image.pixelColor(12, 12);
        EXPECT_EQ(centre.rgb(), c.ink.rgb());
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0); // the corner stays clear
    }
}

} // namespace
} // namespace padwright
