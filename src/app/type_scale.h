#pragma once

#include <QFont>

namespace padwright {

// The text styles of the user interface.
enum class TextStyle { body, caption, caption2, subheadline, headline, title, title2, title3 };

// One type scale, relative to the application font (which stands for the body style): the
// caption styles are smaller, the title styles larger, the headline is the body in bold.
struct TypeScale {
    // The size of the style relative to the body.
    static double factor(TextStyle style);
    static QFont font(TextStyle style);
    // The monospaced design of the style.
    static QFont monospaced(TextStyle style);
    // The application font at a size in points (for the few fixed sizes).
    static QFont sized(double points);
};

} // namespace padwright
