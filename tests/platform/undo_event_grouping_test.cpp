#include "platform/undo_event_grouping.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace padwright {
namespace {

// Delivers work the way a user event arrives: as one turn of the event loop.
void asOneEvent(const std::function<void()>& work) {
    QObject receiver;
    QMetaObject::invokeMethod(&receiver, work, Qt::QueuedConnection);
    QCoreApplication::processEvents();
}

TEST(UndoEventGroupingTest, StepsOfOneEventUndoTogether) {
    UndoManager manager;
    UndoEventGrouping grouping(manager);
    std::vector<int> undone;
    asOneEvent([&] {
        manager.registerUndo([&] { undone.push_back(1); });
        manager.registerUndo([&] { undone.push_back(2); });
    });
    QCoreApplication::processEvents();
    asOneEvent([&] { manager.registerUndo([&] { undone.push_back(3); }); });
    QCoreApplication::processEvents();

    EXPECT_EQ(manager.undoGroupCount(), 2u);
    manager.undo();
    EXPECT_EQ(undone, (std::vector<int>{3}));
    manager.undo();
    EXPECT_EQ(undone, (std::vector<int>{3, 2, 1}));
}

TEST(UndoEventGroupingTest, EveryChangeOfTheHistoryIsAnnounced) {
    UndoManager manager;
    UndoEventGrouping grouping(manager);
    QSignalSpy changed(&grouping, &UndoEventGrouping::changed);
    // A step that records its own inverse, as every edit does.
    std::function<void()> step = [&] { manager.registerUndo(step); };
    manager.registerUndo(step);
    EXPECT_EQ(changed.count(), 1);
    QCoreApplication::processEvents();
    manager.undo();
    EXPECT_EQ(changed.count(), 2);
    EXPECT_TRUE(manager.canRedo());
}

TEST(UndoEventGroupingTest, TheManagerIsReleasedWithTheGrouping) {
    UndoManager manager;
    {
        UndoEventGrouping grouping(manager);
    }
    // No handler is left behind that would reach the destroyed grouping.
    manager.registerUndo([] {});
    QCoreApplication::processEvents();
    EXPECT_TRUE(manager.canUndo());
}

} // namespace
} // namespace padwright
