/*
 * Keeps two stacks of step groups and moves work between them: undoing or redoing pops a group
 * from one stack, runs it, and pushes the inverse steps registered meanwhile onto the other. The
 * current mode decides where a registered step goes, so the steps themselves need not know which
 * direction is running.
 */
#include "library/undo_manager.h"

#include <utility>

namespace padwright {

void UndoManager::registerUndo(Action action) {
    if (mode_ != Mode::normal) {
        if (!collected_)
            collected_.emplace();
        collected_->steps.push_back(std::move(action));
        return;
    }
    if (!open_)
        open_.emplace();
    open_->steps.push_back(std::move(action));
    // An open group with steps therefore implies an empty redo list, so redo() finds nothing to
    // run after closing one.
    redo_.clear();
    notify();
}

void UndoManager::setActionName(std::string_view name) {
    if (mode_ != Mode::normal) {
        if (collected_)
            collected_->name = name;
        return;
    }
    if (open_) {
        open_->name = name;
        notify();
    }
}

// Needs no notification: the queries already count an open group with steps, so two closed groups
// plus that one report 3 before and after.
void UndoManager::endGroup() {
    if (mode_ != Mode::normal || !open_)
        return;
    Group group = std::move(*open_);
    open_.reset();
    if (!group.steps.empty())
        undo_.push_back(std::move(group));
}

bool UndoManager::canUndo() const {
    return (open_ && !open_->steps.empty()) || !undo_.empty();
}

bool UndoManager::canRedo() const {
    return !redo_.empty();
}

void UndoManager::undo() {
    if (mode_ != Mode::normal)
        return;
    endGroup();
    if (!undo_.empty())
        run(undo_, redo_, Mode::undoing);
}

void UndoManager::redo() {
    if (mode_ != Mode::normal)
        return;
    endGroup();
    if (!redo_.empty())
        run(redo_, undo_, Mode::redoing);
}

void UndoManager::run(std::vector<Group>& from, std::vector<Group>& to, Mode mode) {
    // Taken out of the list first, so a step that calls removeAllActions cannot destroy the group
    // being run.
    Group group = std::move(from.back());
    from.pop_back();
    mode_ = mode;
    collected_.reset();
    // Restore the normal mode even when a step throws, so the history stays usable.
    struct Reset {
        UndoManager& manager;
        ~Reset() { manager.mode_ = Mode::normal; }
    } reset{*this};
    // Steps A, B run as B, A and register their inverses in that order; running those backwards
    // later restores A before B.
    for (auto step = group.steps.rbegin(); step != group.steps.rend(); ++step)
        (*step)();
    // Set before notify() because the guard only acts on return, and the handler would otherwise
    // still see undoing or redoing.
    mode_ = Mode::normal;
    if (collected_ && !collected_->steps.empty()) {
        // A name set by a step during the run wins over the inherited one.
        if (collected_->name.empty())
            collected_->name = group.name;
        to.push_back(std::move(*collected_));
    }
    collected_.reset();
    notify();
}

std::string UndoManager::undoActionName() const {
    if (open_ && !open_->steps.empty())
        return open_->name;
    return undo_.empty() ? std::string() : undo_.back().name;
}

std::string UndoManager::redoActionName() const {
    return redo_.empty() ? std::string() : redo_.back().name;
}

void UndoManager::removeAllActions() {
    undo_.clear();
    redo_.clear();
    open_.reset();
    collected_.reset();
    notify();
}

std::size_t UndoManager::undoGroupCount() const {
    return undo_.size() + ((open_ && !open_->steps.empty()) ? 1 : 0);
}

void UndoManager::notify() const {
    if (changed_)
        changed_();
}

} // namespace padwright
