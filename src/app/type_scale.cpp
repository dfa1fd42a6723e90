/*
 * Derives the interface's fonts from the application font. A style's factor scales the base size,
 * then headlines and titles get a heavier weight. The application font is read on each call, so
 * fonts made earlier do not follow a later change.
 */
#include "app/type_scale.h"

#include <QApplication>
#include <QFontDatabase>

namespace padwright {

namespace {

// A font has its size in points or in pixels, and the unset one reads as -1, so the unit in use is
// scaled. Pixel sizes are rounded and kept at 1 or more: 15 pixels as caption gives 12.69, hence
// 13.
QFont scaled(QFont font, double factor) {
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * factor);
    else if (font.pixelSize() > 0)
        font.setPixelSize(qMax(1, qRound(font.pixelSize() * factor)));
    return font;
}

QFont styled(QFont base, TextStyle style) {
    QFont font = scaled(std::move(base), TypeScale::factor(style));
    switch (style) {
    case TextStyle::headline:
        font.setWeight(QFont::DemiBold);
        break;
    case TextStyle::title:
    case TextStyle::title2:
    case TextStyle::title3:
        font.setWeight(QFont::Medium);
        break;
    default:
        break;
    }
    return font;
}

} // namespace

// The ratios of the desktop type ramp to its 13-point body text; the captions a little larger
// than that ramp's 10 points, since desktop body fonts run smaller than 13 points.
double TypeScale::factor(TextStyle style) {
    switch (style) {
    case TextStyle::body:
    case TextStyle::headline:
        return 1.0;
    case TextStyle::caption:
        return 11.0 / 13.0;
    case TextStyle::caption2:
        return 10.0 / 13.0;
    case TextStyle::subheadline:
        return 11.5 / 13.0;
    case TextStyle::title:
        return 22.0 / 13.0;
    case TextStyle::title2:
        return 17.0 / 13.0;
    case TextStyle::title3:
        return 15.0 / 13.0;
    }
    return 1.0;
}

QFont TypeScale::font(TextStyle style) {
    return styled(QApplication::font(), style);
}

// The system's fixed font may have another size, so it first takes the application font's, in the
// same unit. Both designs of a style then match in size.
QFont TypeScale::monospaced(TextStyle style) {
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    QFont body = QApplication::font();
    if (body.pointSizeF() > 0)
        fixed.setPointSizeF(body.pointSizeF());
    else if (body.pixelSize() > 0)
        fixed.setPixelSize(body.pixelSize());
    return styled(fixed, style);
}

QFont TypeScale::sized(double points) {
    QFont font = QApplication::font();
    font.setPointSizeF(points);
    return font;
}

} // namespace padwright
