/*
 * Checks the fixed look of the interface: the palette's colour values, an icon for each name
 * listed here, and text styles sized relative to the application font. The three tests share no
 * state. The font test compares sizes with one another instead of with fixed numbers, so it holds
 * whatever font the platform supplies.
 */
#include "app/icons.h"
#include "app/palette.h"
#include "app/type_scale.h"

#include <QApplication>
#include <QFontInfo>

#include <gtest/gtest.h>

namespace padwright {
namespace {

TEST(PaletteTest, TheFiveColoursAreOpaqueSrgb) {
    struct Case {
        QColor colour;
        float r, g, b;
    };
    const Case cases[] = {
        {Palette::red(), 0.89f, 0.02f, 0.17f},   {Palette::orange(), 1.0f, 0.58f, 0.0f},
        {Palette::blue(), 0.1f, 0.5f, 0.9f},     {Palette::purple(), 0.6f, 0.2f, 0.8f},
        {Palette::green(), 0.2f, 0.8f, 0.3f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.colour.spec(), QColor::Rgb);
        EXPECT_EQ(c.colour.alphaF(), 1.0f);
        // QColor stores components as 16-bit integers, so an exact match is not possible. The
        // tolerance is still tight enough to catch colours rounded to 8 bits: 0.5 would become
        // 128/255, about 0.502, and fail.
        EXPECT_NEAR(c.colour.redF(), c.r, 1e-3);
        EXPECT_NEAR(c.colour.greenF(), c.g, 1e-3);
        EXPECT_NEAR(c.colour.blueF(), c.b, 1e-3);
    }
}

TEST(IconsTest, EveryNameOfTheInterfaceHasAnIcon) {
    const char* names[] = {"internaldrive.fill", "tag", "square.and.arrow.down",
                           "square.and.arrow.down.on.square", "square.grid.3x3",
                           "square.grid.3x3.fill", "square.on.square", "play.fill", "stop.fill",
                           "trash", "plus", "plus.circle.fill", "magnifyingglass",
                           "xmark.circle.fill", "waveform", "pencil", "arrow.up.circle",
                           "arrow.right"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(Icons::contains(name));
        // An icon object can exist and still draw nothing, so a pixmap is rendered to prove that
        // there is an image behind the name.
        EXPECT_FALSE(Icons::systemImage(name).pixmap(16, 16).isNull());
    }
    // An unknown name has to give a null icon instead of a placeholder.
    EXPECT_TRUE(Icons::systemImage("no.such.image").isNull());
}

TEST(TypeScaleTest, SizesFollowTheApplicationFont) {
    double body = QApplication::font().pointSizeF();
    // pointSizeF() is -1 for a font set in pixels, and the comparisons below would then mean
    // nothing.
    ASSERT_GT(body, 0);
    EXPECT_DOUBLE_EQ(TypeScale::font(TextStyle::body).pointSizeF(), body);
    EXPECT_LT(TypeScale::font(TextStyle::caption2).pointSizeF(),
              TypeScale::font(TextStyle::caption).pointSizeF());
    EXPECT_LT(TypeScale::font(TextStyle::caption).pointSizeF(), body);
    EXPECT_GT(TypeScale::font(TextStyle::title2).pointSizeF(), body);
    EXPECT_GT(TypeScale::font(TextStyle::title).pointSizeF(),
              TypeScale::font(TextStyle::title2).pointSizeF());
    // A headline stands out by weight alone: its size equals body, and it must be heavier than the
    // application font.
    EXPECT_DOUBLE_EQ(TypeScale::font(TextStyle::headline).pointSizeF(), body);
    EXPECT_GT(TypeScale::font(TextStyle::headline).weight(), QApplication::font().weight());
    // QFontInfo describes the font the system actually matched, not the one requested, so this
    // fails if a proportional font was substituted.
    EXPECT_TRUE(QFontInfo(TypeScale::monospaced(TextStyle::body)).fixedPitch());
}

} // namespace
} // namespace padwright
