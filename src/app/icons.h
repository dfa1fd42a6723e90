#pragma once

#include <QIcon>

#include <string_view>

namespace padwright {

// The one icon table: each system image name of the user interface ("play.fill", "trash", …)
// maps to freedesktop theme names, tried in order, and a QStyle standard icon (or a drawn one)
// when the desktop theme has none.
struct Icons {
    // The icon for the name; a null icon for a name the table does not hold.
    static QIcon systemImage(std::string_view name);
    // The icon drawn in one colour (the tint), keeping its shape.
    static QPixmap tinted(const QIcon& icon, int size, const QColor& colour);
    // Whether the table holds the name.
    static bool contains(std::string_view name);
};

} // namespace padwright
