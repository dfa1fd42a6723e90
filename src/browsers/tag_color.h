#pragma once

#include <QColor>

#include <cstdint>

namespace padwright {

// The colour of a sample tag: red, orange, blue, purple, green, red, orange, blue, by the tag
// number modulo 8. A negative number gets a colour of the cycle as well.
QColor tagColor(std::int64_t tag);

} // namespace padwright
