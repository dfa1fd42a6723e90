#pragma once

#include "format/kit.h"

#include <cstdint>
#include <optional>

// Helpers shared by the library's source files.
namespace padwright::detail {

// Pad n of the kit (its n-th PadPrm child), or none when n is outside the pads.
inline std::optional<Pad> padAt(const Kit& kit, std::int64_t n) {
    if (n < 0)
        return std::nullopt;
    auto pads = kit.node.children("PadPrm");
    if (n >= static_cast<std::int64_t>(pads.size()))
        return std::nullopt;
    return Pad{n, *pads[static_cast<std::size_t>(n)]};
}

} // namespace padwright::detail
