#include "browsers/tag_color.h"

#include "app/palette.h"

#include <array>

namespace padwright {

QColor tagColor(std::int64_t tag) {
    using Colour = QColor (*)();
    static constexpr std::array<Colour, 8> cycle{&Palette::red,    &Palette::orange, &Palette::blue,
                                                 &Palette::purple, &Palette::green,  &Palette::red,
                                                 &Palette::orange, &Palette::blue};
    // The remainder of a negative number is negative; folded back into 0…7.
    const std::int64_t entry = ((tag % 8) + 8) % 8;
    return cycle[static_cast<std::size_t>(entry)]();
}

} // namespace padwright
