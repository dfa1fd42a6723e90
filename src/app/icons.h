#pragma once

#include <QIcon>

#include <string_view>
#include <vector>

namespace padwright {

// The one icon table: each system image name of the user interface ("play.fill", "trash", …)
// maps to freedesktop theme names, tried in order, and to the icon the application ships,
// src/app/icons/<name>.svg, used when the desktop theme has none of them. A shipped icon is drawn
// in one colour and takes the palette's text colour for each mode (dimmed when disabled).
//
// A new name takes one line in the table (icons.cpp) and one SVG in src/app/icons/: a 24 × 24
// view box, drawn in black (#000) on nothing, the build picks it up.
struct Icons {
    // The icon for the name; a null icon for a name the table does not hold.
    static QIcon systemImage(std::string_view name);
    // The icon the application ships for the name, whatever the theme holds; null when none.
    static QIcon shipped(std::string_view name);
    // The icon drawn in one colour (the tint), keeping its shape.
    static QPixmap tinted(const QIcon& icon, int size, const QColor& colour);
    // The same as an icon, for buttons whose image takes their text's colour.
    static QIcon tintedIcon(const QIcon& icon, const QColor& colour);
    // Whether the table holds the name.
    static bool contains(std::string_view name);
    // Every name of the table, in table order.
    static std::vector<std::string_view> names();
};

} // namespace padwright
