#pragma once

#include "library/roland_library.h"

#include <algorithm>
#include <cstdint>

namespace padwright {

// Whether a change of the library's kit list may concern the kit in the slot: a reset, or a
// change naming that slot.
inline bool concernsKit(const Change& change, std::int64_t slot) {
    if (change.field != Field::kits)
        return false;
    return change.kind == Change::Kind::reset ||
           std::find(change.ids.begin(), change.ids.end(), slot) != change.ids.end();
}

} // namespace padwright
