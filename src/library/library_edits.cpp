/*
 * Turns setter calls on kits, pads, samples and tags into edits that can be undone. Most setters
 * wrap one mutation in a lambda for editKit, editPad or editWave, which looks up the object, keeps
 * the old value, runs the mutation and stops if nothing changed. A real change updates the dirty
 * bookkeeping, registers an undo step and sends a notification. Undo steps go back through the
 * same edit functions, so each registers its own reverse.
 */
#include "library/roland_library.h"

#include "library/library_internal.h"

#include <string>
#include <utility>

namespace padwright {

namespace {

constexpr std::string_view kKitChange = "Kit Change";
constexpr std::string_view kPadChange = "Pad Change";
constexpr std::string_view kSoundChange = "Sound Change";
constexpr std::string_view kTagChange = "Tag Change";

// The effects panel passes 1 or 2; any other unit addresses unit 2.
int effectUnit(int unit) {
    return unit == 1 ? 1 : 2;
}

} // namespace

// ---- the four families ----

void RolandLibrary::editKit(std::int64_t slot, const std::function<void(Kit&)>& change) {
    // Nothing changes the card that an open in the background is about to replace.
    if (isOpening())
        return;
    Kit* kit = findKitMutable(slot);
    if (kit == nullptr)
        return;
    Kit old = *kit;
    change(*kit);
    if (*kit == old)
        return;
    // The earlier flag comes from the copy because replaceKit overwrites the whole kit, flag
    // included. Undoing the first edit of a clean kit puts isDirty back to false and the next line
    // sets it again, so the count is told true to true.
    countKit(old.isDirty, true);
    kit->isDirty = true;
    // The step keeps the slot, not the Kit pointer, since inserting or removing kits can move the
    // elements. If the slot holds no kit when the step runs, editKit does nothing.
    undoManager_.registerUndo([this, slot, old = std::move(old)] { replaceKit(slot, old); });
    undoManager_.setActionName(kKitChange);
    notify(Field::kits, Change::Kind::updated, {slot});
}

// mutate receives the whole kit but must confine itself to pad padIndex: only that pad is compared
// and kept for undo.
void RolandLibrary::editPad(std::int64_t slot, std::int64_t padIndex,
                            const std::function<void(Kit&)>& mutate) {
    if (isOpening())
        return;
    Kit* kit = findKitMutable(slot);
    if (kit == nullptr)
        return;
    auto old = detail::padAt(*kit, padIndex);
    if (!old)
        return;
    // The kit's pad mutators write the pad back and mark the kit dirty only when it changed.
    const bool wasDirty = kit->isDirty;
    mutate(*kit);
    // Counted before the comparison below because the mutators set the flag themselves; without a
    // change both values are equal.
    countKit(wasDirty, kit->isDirty);
    if (detail::padAt(*kit, padIndex) == old)
        return;
    // Keeps one pad rather than the kit, so undoing leaves the other pads as they are.
    undoManager_.registerUndo(
        [this, slot, padIndex, old = std::move(*old)] { replacePad(slot, padIndex, old); });
    undoManager_.setActionName(kPadChange);
    notify(Field::kits, Change::Kind::updated, {slot});
}

void RolandLibrary::editWave(std::int64_t globalIndex, const std::function<void(SpdNode&)>& change) {
    editWaveValue(globalIndex, [&change](Wave& wave) { change(wave.node); });
}

// Passes the whole Wave, not just its node, so that replaceWave can also restore the fields beside
// the node.
void RolandLibrary::editWaveValue(std::int64_t globalIndex, const std::function<void(Wave&)>& change) {
    if (isOpening())
        return;
    Wave* wave = findWaveMutable(globalIndex);
    if (wave == nullptr)
        return;
    Wave old = *wave;
    change(*wave);
    if (*wave == old)
        return;
    countWave(old.isDirty, true);
    wave->isDirty = true;
    undoManager_.registerUndo(
        [this, globalIndex, old = std::move(old)] { replaceWave(globalIndex, old); });
    undoManager_.setActionName(kSoundChange);
    notify(Field::waves, Change::Kind::updated, {globalIndex});
}

void RolandLibrary::renameTag(std::int64_t tagIndex, std::string_view name) {
    if (!tagList_ || isOpening())
        return;
    // The new name is tried on a copy, so a rename that leaves the node equal touches neither the
    // list nor its dirty flag.
    TagList copy = *tagList_;
    copy.setName(name, tagIndex);
    if (copy.node == tagList_->node)
        return;
    // Must be read before the list holding the old name is replaced below.
    std::string oldName = tagList_->name(tagIndex);
    copy.isDirty = true;
    tagList_ = std::move(copy);
    undoManager_.registerUndo(
        [this, tagIndex, oldName = std::move(oldName)] { renameTag(tagIndex, oldName); });
    undoManager_.setActionName(kTagChange);
    notify(Field::tagList, Change::Kind::updated, {tagIndex});
}

// ---- restoring operations: edits of their family that put a whole value back ----

void RolandLibrary::replaceKit(std::int64_t slot, const Kit& kit) {
    editKit(slot, [&kit](Kit& target) { target = kit; });
}

void RolandLibrary::replacePad(std::int64_t slot, std::int64_t padIndex, const Pad& pad) {
    editPad(slot, padIndex, [&](Kit& kit) {
        // Without this check, putting back an equal pad would still mark the kit dirty.
        if (detail::padAt(kit, padIndex) == pad)
            return;
        kit.node.replaceChild("PadPrm", padIndex, pad.node);
        // Replacing a child of the node does not reach the kit's flag, which editPad reads
        // afterwards to count the change.
        kit.isDirty = true;
    });
}

void RolandLibrary::replaceWave(std::int64_t globalIndex, const Wave& wave) {
    editWaveValue(globalIndex, [&wave](Wave& target) { target = wave; });
}

// ---- kit edits ----

void RolandLibrary::setKitLevel(std::int64_t slot, double value) {
    editKit(slot, [value](Kit& kit) { kit.setLevel(value); });
}

void RolandLibrary::setKitTempo(std::int64_t slot, double bpm) {
    editKit(slot, [bpm](Kit& kit) { kit.setTempo(bpm); });
}

void RolandLibrary::setKitName(std::int64_t slot, std::string_view name) {
    // The view is captured without copying its text, which works because editKit runs the lambda
    // before it returns.
    editKit(slot, [name](Kit& kit) { kit.setName(name); });
}

void RolandLibrary::renameKit(std::int64_t slot, std::string_view name) {
    setKitName(slot, name);
}

void RolandLibrary::setKitSubName(std::int64_t slot, std::string_view name) {
    editKit(slot, [name](Kit& kit) { kit.setSubName(name); });
}

void RolandLibrary::setKitFxSwitch(std::int64_t slot, int unit, bool on) {
    editKit(slot, [unit, on](Kit& kit) { kit.setFxSwitch(effectUnit(unit), on); });
}

void RolandLibrary::setKitFxType(std::int64_t slot, int unit, std::int64_t type) {
    editKit(slot, [unit, type](Kit& kit) { kit.setFxType(effectUnit(unit), type); });
}

void RolandLibrary::setKitFxParam(std::int64_t slot, int unit, int index, std::int64_t value) {
    editKit(slot, [unit, index, value](Kit& kit) { kit.setFxParam(effectUnit(unit), index, value); });
}

void RolandLibrary::swapPads(std::int64_t slot, std::int64_t a, std::int64_t b) {
    // Two pads change at once, so this uses editKit, whose undo value is the whole kit; editPad
    // would restore only one of them.
    editKit(slot, [a, b](Kit& kit) { kit.swapPads(a, b); });
}

// ---- pad edits ----

void RolandLibrary::setPadWave(std::int64_t slot, std::int64_t padIndex, std::int64_t globalIndex) {
    // Kit::setWave takes the sample first and the pad second, the reverse of setPadLevel. Both are
    // integers, so swapped arguments would still compile.
    editPad(slot, padIndex, [=](Kit& kit) { kit.setWave(globalIndex, padIndex); });
}

void RolandLibrary::clearPadWave(std::int64_t slot, std::int64_t padIndex) {
    editPad(slot, padIndex, [=](Kit& kit) { kit.clearWave(padIndex); });
}

void RolandLibrary::resetPad(std::int64_t slot, std::int64_t padIndex) {
    editPad(slot, padIndex, [=](Kit& kit) { kit.resetPad(padIndex); });
}

void RolandLibrary::setPadLevel(std::int64_t slot, std::int64_t padIndex, double value) {
    editPad(slot, padIndex, [=](Kit& kit) { kit.setPadLevel(padIndex, value); });
}

void RolandLibrary::setPadPan(std::int64_t slot, std::int64_t padIndex, double value) {
    editPad(slot, padIndex, [=](Kit& kit) { kit.setPadPan(padIndex, value); });
}

void RolandLibrary::setPadSubLevel(std::int64_t slot, std::int64_t padIndex, double value) {
    editPad(slot, padIndex, [=](Kit& kit) { kit.setPadSubLevel(padIndex, value); });
}

void RolandLibrary::setPadSubPan(std::int64_t slot, std::int64_t padIndex, double value) {
    editPad(slot, padIndex, [=](Kit& kit) { kit.setPadSubPan(padIndex, value); });
}

void RolandLibrary::setPadNoteNumber(std::int64_t slot, std::int64_t padIndex, std::int64_t note) {
    editPad(slot, padIndex, [=](Kit& kit) { kit.setNoteNumber(note, padIndex); });
}

void RolandLibrary::setPadIsPoly(std::int64_t slot, std::int64_t padIndex, bool poly) {
    editPad(slot, padIndex, [=](Kit& kit) { kit.setIsPoly(poly, padIndex); });
}

void RolandLibrary::setPad(std::int64_t slot, std::int64_t padIndex, Pad::IntProperty property,
                           std::int64_t value) {
    editPad(slot, padIndex, [=](Kit& kit) { kit.setPad(padIndex, property, value); });
}

void RolandLibrary::setPad(std::int64_t slot, std::int64_t padIndex, Pad::FlagProperty property,
                           bool value) {
    editPad(slot, padIndex, [=](Kit& kit) { kit.setPad(padIndex, property, value); });
}

void RolandLibrary::updatePad(std::int64_t slot, std::int64_t padIndex,
                              const std::function<void(Pad&)>& change) {
    editPad(slot, padIndex, [&](Kit& kit) { kit.updatePad(padIndex, change); });
}

// ---- sample edits ----

namespace {

// The returned lambda holds element as a view, so its text must outlive the edit; the callers
// below pass literals. The value is written in decimal, 120 as "120", with no range check here.
auto writeNumber(std::string_view element, std::int64_t value) {
    return [element, value](SpdNode& node) { node.setChildText(element, std::to_string(value)); };
}

} // namespace

void RolandLibrary::setWaveTag(std::int64_t globalIndex, std::int64_t tag) {
    editWave(globalIndex, writeNumber("Tag", tag));
}

void RolandLibrary::setWaveTempo(std::int64_t globalIndex, std::int64_t tempo) {
    editWave(globalIndex, writeNumber("Tempo", tempo));
}

void RolandLibrary::setWaveBeat(std::int64_t globalIndex, std::int64_t beat) {
    editWave(globalIndex, writeNumber("Beat", beat));
}

void RolandLibrary::setWaveStart(std::int64_t globalIndex, std::int64_t start) {
    editWave(globalIndex, writeNumber("Start", start));
}

void RolandLibrary::setWaveEnd(std::int64_t globalIndex, std::int64_t end) {
    editWave(globalIndex, writeNumber("End", end));
}

void RolandLibrary::renameWave(std::int64_t globalIndex, std::string_view name) {
    // A name whose encoded form matches what the node already holds counts as no change, so it
    // leaves no undo step.
    editWave(globalIndex, [name](SpdNode& node) { node.encodeName(name, "Nm", Wave::kNameLength); });
}

} // namespace padwright
