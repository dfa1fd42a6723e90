/*
 * Finds free kit slots, duplicates and removes kits, and copies pads between kits. New kits are
 * built as dirty copies of an existing one, and copied pads wait in copiedPads_ until a paste.
 * Nothing here registers an undo step itself, unlike the edit functions for single kits and pads.
 */
#include "library/roland_library.h"

#include "library/file_ops.h"
#include "library/library_internal.h"

#include <algorithm>
#include <utility>

namespace padwright {

std::optional<std::int64_t> RolandLibrary::firstFreeKitSlot() const {
    // A slot whose file name the open skipped (KIT001.SPD on a card that ignores case) is
    // not free: saving a kit there would replace that file.
    auto unreadFile = [this](std::int64_t slot) {
        // The set's keys are case-folded paths relative to the card root, hence the lowercase
        // folder name.
        return !unreadCardFiles_.empty() && unreadCardFiles_.contains("kit/" + fileops::kitFileName(slot));
    };
    // kits is sorted by slot, so one pass finds the first gap.
    std::int64_t candidate = 0;
    // Kits in slots 0, 1 and 3 move candidate to 2, where the loop stops. If slot 2 has an unread
    // file, candidate steps to 3, matches that kit and ends at 4. Negative and repeated slots are
    // skipped.
    for (const Kit& kit : kits_) {
        if (kit.slot < candidate)
            continue;
        while (candidate < kit.slot && unreadFile(candidate))
            ++candidate;
        if (kit.slot > candidate)
            break;
        ++candidate;
    }
    while (candidate < kitSlotCount && unreadFile(candidate))
        ++candidate;
    if (candidate >= kitSlotCount)
        return std::nullopt;
    return candidate;
}

std::optional<std::int64_t> RolandLibrary::duplicateKit(std::int64_t sourceSlot, bool blank) {
    const Kit* source = findKit(sourceSlot);
    if (source == nullptr || isOpening())
        return std::nullopt;
    auto slot = firstFreeKitSlot();
    if (!slot)
        return std::nullopt;
    Kit copy{*slot, source->node, true};
    if (!blank) {
        copy.setName(source->name() + " Copy");
    } else {
        copy.setName("");
        copy.setSubName("");
        // pads() returns copies, so the cleared pads must be written back with replacePads. Other
        // pad settings stay as in the source.
        std::vector<Pad> pads = copy.pads();
        for (Pad& pad : pads) {
            pad.node.setChildText("Wv", "-1");
            pad.node.setChildText("SubWv", "-1");
        }
        copy.replacePads(pads);
    }
    // source must not be used after this, since the insertion can move the kits.
    insertKitSorted(std::move(copy));
    return slot;
}

std::optional<std::int64_t> RolandLibrary::createBlankKit() {
    // A blank kit is made from an existing one, so an empty list offers nothing to start from.
    if (kits_.empty())
        return std::nullopt;
    return duplicateKit(kits_.front().slot, true);
}

void RolandLibrary::copyPads(std::int64_t slot) {
    const Kit* kit = findKit(slot);
    if (kit == nullptr)
        return;
    std::map<std::int64_t, Pad> pads;
    for (Pad& pad : kit->pads())
        pads.insert_or_assign(pad.index, std::move(pad));
    copiedPads_ = std::move(pads);
    notify(Field::copiedPads);
}

void RolandLibrary::pastePads(std::int64_t targetSlot,
                              const std::optional<std::vector<std::int64_t>>& padIndices) {
    if (!copiedPads_ || isOpening())
        return;
    Kit* target = findKitMutable(targetSlot);
    if (target == nullptr)
        return;
    std::vector<std::int64_t> indices;
    if (padIndices) {
        indices = *padIndices;
    } else {
        for (const auto& [index, pad] : *copiedPads_)
            indices.push_back(index);
    }
    const bool wasDirty = target->isDirty;
    auto current = target->node.children("PadPrm");
    const auto padCount = static_cast<std::int64_t>(current.size());
    bool changed = false;
    for (std::int64_t i : indices) {
        auto copied = copiedPads_->find(i);
        if (copied == copiedPads_->end() || i < 0 || i >= padCount)
            continue;
        // Skipping equal pads keeps a paste without effect from marking the kit dirty.
        if (*detail::padAt(*target, i) == Pad{i, copied->second.node})
            continue;
        target->node.replaceChild("PadPrm", i, copied->second.node);
        target->isDirty = true;
        changed = true;
    }
    // Called once after the loop, so pasting several pads counts as one change of the kit's flag.
    countKit(wasDirty, target->isDirty);
    if (changed)
        notify(Field::kits, Change::Kind::updated, {targetSlot});
}

void RolandLibrary::removeKits(std::int64_t slot) {
    if (isOpening())
        return;
    auto removed = std::erase_if(kits_, [this, slot](const Kit& kit) {
        if (kit.slot != slot)
            return false;
        // Counted while the kit still exists, so a dirty one leaves the count along with the list.
        countKit(kit.isDirty, false);
        return true;
    });
    if (removed > 0)
        notify(Field::kits, Change::Kind::removed, {slot});
}

void RolandLibrary::removeKitDocument(std::int64_t slot) {
    if (isOpening())
        return;
    // removeKits leaves this document in place; dropping it is a separate step.
    kitDocs_.erase(slot);
}

} // namespace padwright
