/*
 * Walks a widget tree and gathers the controls that a screen reader could not announce, asking
 * Qt's accessibility layer for each one's name. The result is one comma-separated string of object
 * and class names, so a test can compare it with an empty string and a failure prints the
 * culprits.
 */
#pragma once

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QStringList>
#include <QWidget>

#include <string>

namespace padwright::testing {

// The controls of the widget (and its children) that have no accessible name. The scroll bars of
// a scroll area are left out: assistive tools scroll the area itself.
inline std::string unnamedControls(QWidget& root) {
    QStringList unnamed;
    QList<QWidget*> widgets = root.findChildren<QWidget*>();
    widgets.prepend(&root);
    for (QWidget* widget : widgets) {
        bool control = qobject_cast<QAbstractButton*>(widget) || qobject_cast<QComboBox*>(widget) ||
                       qobject_cast<QAbstractSlider*>(widget) ||
                       qobject_cast<QAbstractSpinBox*>(widget) ||
                       qobject_cast<QLineEdit*>(widget) || qobject_cast<QProgressBar*>(widget);
        QWidget* container = widget->parentWidget();
        // A scroll bar is a QAbstractSlider too. A scroll area keeps its bars in a container
        // widget, so the area is the grandparent; a bar placed anywhere else still counts.
        if (qobject_cast<QScrollBar*>(widget) && container &&
            qobject_cast<QAbstractScrollArea*>(container->parentWidget()))
            control = false;
        // Visibility is asked relative to the root, so the check also works while the root itself
        // is not on screen.
        if (!control || !widget->isVisibleTo(&root))
            continue;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        // A name made of blanks counts as missing.
        if (!accessible || accessible->text(QAccessible::Name).trimmed().isEmpty())
            unnamed << QStringLiteral("%1 (%2)").arg(widget->objectName(),
                                                     widget->metaObject()->className());
    }
    return unnamed.join(QStringLiteral(", ")).toStdString();
}

} // namespace padwright::testing
