#pragma once

#include <QColor>

class QPalette;
class QWidget;

namespace padwright {

// The five fixed colours of the user interface, opaque sRGB. Callers apply opacity themselves.
struct Palette {
    static QColor red();
    static QColor orange();
    static QColor blue();
    static QColor purple();
    static QColor green();

    // The secondary and tertiary text styles: the palette's placeholder and disabled text colours.
    static QColor secondaryText(const QPalette& palette);
    static QColor tertiaryText(const QPalette& palette);

    // Draws a widget's text (and a button's label) in the colour.
    static void setTextColor(QWidget& widget, const QColor& colour);
    static void setSecondaryText(QWidget& widget);
    static void setTertiaryText(QWidget& widget);
};

} // namespace padwright
