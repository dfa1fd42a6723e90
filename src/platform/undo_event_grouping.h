#pragma once

#include "library/undo_manager.h"

#include <QObject>

namespace padwright {

// Closes the undo manager's open group at the end of the event-loop turn in which its first step
// was registered, so everything one user event records undoes together. Also announces every
// change of the undo history, for the Undo and Redo menu items. It takes over the manager's
// change handler for as long as it lives.
class UndoEventGrouping final : public QObject {
    Q_OBJECT

public:
    explicit UndoEventGrouping(UndoManager& manager, QObject* parent = nullptr);
    ~UndoEventGrouping() override;

signals:
    void changed();

private:
    void historyChanged();
    void closeGroup();

    UndoManager& manager_;
    bool closeQueued_ = false;
};

} // namespace padwright
