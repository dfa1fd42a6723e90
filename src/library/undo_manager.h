#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace padwright {

// The one undo history of the library. Steps registered while one user event is handled form one
// group (the application closes the open group at the end of each event-loop turn with endGroup;
// tests call it themselves). Undo and Redo act on whole groups, newest step first. A step
// registered while undoing becomes a redo step, one registered while redoing an undo step, and a
// step registered outside both empties the redo list. Groups that end up empty are dropped.
class UndoManager {
public:
    using Action = std::function<void()>;

    // Adds a step to the open group, opening one when none is open.
    void registerUndo(Action action);
    // Names the group that the latest step went into; ignored when there is none.
    void setActionName(std::string_view name);
    // Closes the open group. Harmless when none is open.
    void endGroup();

    bool canUndo() const;
    bool canRedo() const;
    // Close the open group, then run the newest undo (redo) group.
    void undo();
    void redo();
    bool isUndoing() const noexcept { return mode_ == Mode::undoing; }
    bool isRedoing() const noexcept { return mode_ == Mode::redoing; }

    // The name of the group that undo (redo) would run; empty when there is none.
    std::string undoActionName() const;
    std::string redoActionName() const;

    // Forgets both lists and the open group.
    void removeAllActions();

    // Closed groups (the open one counts for undo).
    std::size_t undoGroupCount() const;
    std::size_t redoGroupCount() const { return redo_.size(); }

    // Called after every change of the lists or their names (for menus that follow them).
    void setChangeHandler(std::function<void()> handler) { changed_ = std::move(handler); }

private:
    struct Group {
        std::vector<Action> steps;
        std::string name;
    };
    enum class Mode { normal, undoing, redoing };

    void run(std::vector<Group>& from, std::vector<Group>& to, Mode mode);
    void notify() const;

    std::vector<Group> undo_;
    std::vector<Group> redo_;
    std::optional<Group> open_;      // the group being built outside undo and redo
    std::optional<Group> collected_; // the inverse group being built while undoing or redoing
    Mode mode_ = Mode::normal;
    std::function<void()> changed_;
};

} // namespace padwright
