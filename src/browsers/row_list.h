#pragma once

#include <QString>

class QAbstractItemDelegate;
class QAbstractItemModel;
class QListView;

namespace padwright {

// Sets up a frameless list of drawn rows over the model: no selection of its own, no edit
// triggers (rows open their fields themselves), smooth vertical scrolling and no horizontal one.
void setUpRowList(QListView& list, const char* objectName, const QString& accessibleName,
                  QAbstractItemModel* model, QAbstractItemDelegate* delegate);

} // namespace padwright
