#include "platform/undo_event_grouping.h"

#include <QMetaObject>

namespace padwright {

UndoEventGrouping::UndoEventGrouping(UndoManager& manager, QObject* parent)
    : QObject(parent), manager_(manager) {
    manager_.setChangeHandler([this] { historyChanged(); });
}

UndoEventGrouping::~UndoEventGrouping() {
    manager_.setChangeHandler({});
}

void UndoEventGrouping::historyChanged() {
    if (!closeQueued_) {
        closeQueued_ = true;
        // A queued call runs once the event being handled (and anything it posted before) is
        // done: the end of this turn of the event loop.
        QMetaObject::invokeMethod(this, &UndoEventGrouping::closeGroup, Qt::QueuedConnection);
    }
    emit changed();
}

void UndoEventGrouping::closeGroup() {
    closeQueued_ = false;
    manager_.endGroup();
}

} // namespace padwright
