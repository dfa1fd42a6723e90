#include "browsers/row_list.h"

#include "browsers/flat_scroll_bar.h"

#include <QListView>
#include <QScrollBar>

namespace padwright {

void setUpRowList(QListView& list, const char* objectName, const QString& accessibleName,
                  QAbstractItemModel* model, QAbstractItemDelegate* delegate) {
    list.setObjectName(QLatin1String(objectName));
    list.setAccessibleName(accessibleName);
    list.setModel(model);
    list.setItemDelegate(delegate);
    list.setFrameShape(QFrame::NoFrame);
    list.setSelectionMode(QAbstractItemView::NoSelection);
    list.setEditTriggers(QAbstractItemView::NoEditTriggers);
    list.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    useFlatScrollBar(*list.verticalScrollBar());
}

} // namespace padwright
