#include "browsers/row_list.h"

#include "browsers/flat_scroll_bar.h"

#include <QListView>
#include <QScrollBar>

namespace padwright {

void setUpRowList(QListView& list, const char* objectName, const QString& accessibleName,
                  QAbstractItemModel* model, QAbstractItemDelegate* delegate) {
    list.setObjectName(QLatin1String(objectName));
    list.setAccessibleName(accessibleName);
    // Set before the model: a change of scroll mode lays out every row of a list that has one.
    list.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    useFlatScrollBar(*list.verticalScrollBar());
    list.setFrameShape(QFrame::NoFrame);
    list.setSelectionMode(QAbstractItemView::NoSelection);
    list.setEditTriggers(QAbstractItemView::NoEditTriggers);
    list.setModel(model);
    list.setItemDelegate(delegate);
}

} // namespace padwright
