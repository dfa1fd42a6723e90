/*
 * Checks undo bookkeeping by making edits, closing groups with endGroup and then walking back and
 * forth with undo and redo. Most tests drive a small counter whose setter registers its own
 * inverse, so running a step during undo supplies the step for redo, and the other way round.
 * Steps gather in an open group until endGroup or undo closes it. The remaining tests register
 * bare lambdas to watch order, state flags and change notices.
 */
#include "library/undo_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace padwright {
namespace {

// A value with an undoable setter, registering its inverse the way the library's edits do.
struct Counter {
    // Each test declares the manager before the counter. Registered steps capture the counter's
    // address, so it must neither move nor go away while they can still run.
    UndoManager& undo;
    int value = 0;

    void set(int v, const char* name = "Change") {
        int old = value;
        value = v;
        // The step calls set again, so undoing registers the opposite step. From 0, set(1)
        // registers set(0); undo runs that with old equal to 1 and thereby registers set(1) for
        // redo.
        undo.registerUndo([this, old, name] { set(old, name); });
        undo.setActionName(name);
    }
};

TEST(UndoManager, StepsOfOneEventFormOneGroup) {
    UndoManager undo;
    Counter counter{undo};
    counter.set(1);
    counter.set(2);
    counter.set(3);
    undo.endGroup();
    EXPECT_EQ(undo.undoGroupCount(), 1u);
    undo.undo();
    EXPECT_EQ(counter.value, 0);
    EXPECT_FALSE(undo.canUndo());
    EXPECT_EQ(undo.redoGroupCount(), 1u);
    // Undo ran set(2), set(1), set(0), which registered set(3), set(2), set(1). Redo takes these
    // newest first, so the values go 1, 2, 3 and end at 3.
    undo.redo();
    EXPECT_EQ(counter.value, 3);
}

TEST(UndoManager, UndoAndRedoAlternateIndefinitely) {
    UndoManager undo;
    Counter counter{undo};
    counter.set(1);
    undo.endGroup();
    counter.set(2);
    undo.endGroup();
    for (int round = 0; round < 5; ++round) {
        undo.undo();
        EXPECT_EQ(counter.value, 1);
        undo.undo();
        EXPECT_EQ(counter.value, 0);
        EXPECT_FALSE(undo.canUndo());
        undo.redo();
        EXPECT_EQ(counter.value, 1);
        undo.redo();
        EXPECT_EQ(counter.value, 2);
        EXPECT_FALSE(undo.canRedo());
    }
}

TEST(UndoManager, UndoClosesTheOpenGroupFirst) {
    UndoManager undo;
    Counter counter{undo};
    counter.set(1);
    undo.endGroup();
    counter.set(2); // group still open
    undo.undo();
    EXPECT_EQ(counter.value, 1);
    undo.undo();
    EXPECT_EQ(counter.value, 0);
}

TEST(UndoManager, ANewStepOutsideUndoEmptiesTheRedoList) {
    UndoManager undo;
    Counter counter{undo};
    counter.set(1);
    undo.endGroup();
    undo.undo();
    ASSERT_TRUE(undo.canRedo());
    // The redo list empties as soon as the step is registered, before its group is closed.
    counter.set(5);
    EXPECT_FALSE(undo.canRedo());
    undo.endGroup();
    undo.undo();
    EXPECT_EQ(counter.value, 0);
}

TEST(UndoManager, StepsRunNewestFirst) {
    UndoManager undo;
    std::vector<int> order;
    undo.registerUndo([&] { order.push_back(1); });
    undo.registerUndo([&] { order.push_back(2); });
    undo.registerUndo([&] { order.push_back(3); });
    undo.undo();
    EXPECT_EQ(order, (std::vector<int>{3, 2, 1}));
}

TEST(UndoManager, AGroupThatRegistersNothingLeavesNothingOnTheOtherList) {
    UndoManager undo;
    undo.registerUndo([] {}); // a step whose target has gone
    undo.setActionName("Sound Change");
    // Undo closes the open group and runs its step, which registers no inverse. The group leaves
    // the undo list and no named but empty group turns up for redo.
    undo.undo();
    EXPECT_FALSE(undo.canUndo());
    EXPECT_FALSE(undo.canRedo());
}

TEST(UndoManager, ActionNamesFollowTheirGroups) {
    UndoManager undo;
    Counter counter{undo};
    counter.set(1, "Kit Change");
    undo.endGroup();
    counter.set(2, "Pad Change");
    undo.endGroup();
    EXPECT_EQ(undo.undoActionName(), "Pad Change");
    undo.undo();
    EXPECT_EQ(undo.undoActionName(), "Kit Change");
    // The step run by undo passes the same name to setActionName, so the name goes along to the
    // redo list.
    EXPECT_EQ(undo.redoActionName(), "Pad Change");
    undo.undo();
    EXPECT_EQ(undo.undoActionName(), "");
    EXPECT_EQ(undo.redoActionName(), "Kit Change");
}

TEST(UndoManager, EmptyGroupsAreDropped) {
    UndoManager undo;
    undo.endGroup();
    undo.endGroup();
    EXPECT_FALSE(undo.canUndo());
    undo.undo(); // nothing to do
    EXPECT_FALSE(undo.canRedo());
}

TEST(UndoManager, RemoveAllActionsForgetsEverything) {
    UndoManager undo;
    Counter counter{undo};
    counter.set(1);
    undo.endGroup();
    counter.set(2);
    undo.endGroup();
    undo.undo();
    // Set directly, without a step, so the value stays 7 unless a forgotten step still runs.
    counter.value = 7;
    // Registering this step already empties the redo list, so removeAllActions meets one closed
    // undo group and this open one.
    undo.registerUndo([&] { counter.value = -1; }); // open group
    undo.removeAllActions();
    EXPECT_FALSE(undo.canUndo());
    EXPECT_FALSE(undo.canRedo());
    undo.undo();
    undo.redo();
    EXPECT_EQ(counter.value, 7);
}

TEST(UndoManager, ReportsWhetherItIsUndoingOrRedoing) {
    UndoManager undo;
    std::vector<std::string> seen;
    std::function<void()> step = [&] {
        seen.push_back(undo.isUndoing() ? "undoing" : undo.isRedoing() ? "redoing" : "normal");
        // Registering itself again during undo gives redo a step to run, so one lambda sees both
        // states.
        undo.registerUndo(step);
    };
    undo.registerUndo(step);
    undo.undo();
    undo.redo();
    EXPECT_EQ(seen, (std::vector<std::string>{"undoing", "redoing"}));
    EXPECT_FALSE(undo.isUndoing());
    EXPECT_FALSE(undo.isRedoing());
}

TEST(UndoManager, TellsItsHandlerAboutChanges) {
    UndoManager undo;
    int changes = 0;
    undo.setChangeHandler([&] { ++changes; });
    undo.registerUndo([] {});
    EXPECT_GT(changes, 0);
    int before = changes;
    undo.undo();
    EXPECT_GT(changes, before);
}

} // namespace
} // namespace padwright
