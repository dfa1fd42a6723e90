/*
 * Supplies the interface's fixed colours and recolours the text of widgets. Each fixed colour is
 * built on first use and then returned by value, while the secondary and tertiary colours are read
 * afresh from whatever palette is passed in. The widget setters take such a colour from the
 * widget's own palette and hand it to one shared routine, which writes it back as that widget's
 * palette.
 */
#include "app/palette.h"

#include <QPalette>
#include <QWidget>

namespace padwright {

namespace {

QColor srgb(double r, double g, double b) {
    return QColor::fromRgbF(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b));
}

} // namespace

QColor Palette::red() {
    static const QColor colour = srgb(0.89, 0.02, 0.17);
    return colour;
}

QColor Palette::orange() {
    static const QColor colour = srgb(1.0, 0.58, 0.0);
    return colour;
}

QColor Palette::blue() {
    static const QColor colour = srgb(0.1, 0.5, 0.9);
    return colour;
}

QColor Palette::purple() {
    static const QColor colour = srgb(0.6, 0.2, 0.8);
    return colour;
}

QColor Palette::green() {
    static const QColor colour = srgb(0.2, 0.8, 0.3);
    return colour;
}

QColor Palette::secondaryText(const QPalette& palette) {
    return palette.color(QPalette::Active, QPalette::PlaceholderText);
}

QColor Palette::tertiaryText(const QPalette& palette) {
    return palette.color(QPalette::Disabled, QPalette::WindowText);
}

// Leaves the Disabled group alone, so a disabled widget still looks disabled. Labels, buttons and
// item views draw from different roles, hence the three.
void Palette::setTextColor(QWidget& widget, const QColor& colour) {
    QPalette palette = widget.palette();
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::WindowText, colour);
        palette.setColor(group, QPalette::ButtonText, colour);
        palette.setColor(group, QPalette::Text, colour);
    }
    widget.setPalette(palette);
}

void Palette::setSecondaryText(QWidget& widget) {
    setTextColor(widget, secondaryText(widget.palette()));
}

void Palette::setTertiaryText(QWidget& widget) {
    setTextColor(widget, tertiaryText(widget.palette()));
}

} // namespace padwright
