#pragma once

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QStringList>
#include <QWidget>

#include <string>

namespace padwright::testing {

// Whether the widget is a part of a menu picker's own popup.
inline bool insidePicker(const QWidget* widget, const QWidget& root) {
    for (const QWidget* up = widget->parentWidget(); up && up != &root; up = up->parentWidget())
        if (qobject_cast<const QComboBox*>(up))
            return true;
    return false;
}

// The controls below root (buttons, toggles, sliders, menus) that have no accessible name,
// described by their class and text, separated by commas.
inline std::string unnamedControls(const QWidget& root) {
    QStringList unnamed;
    for (QWidget* widget : root.findChildren<QWidget*>()) {
        if (insidePicker(widget, root))
            continue;
        const bool control = qobject_cast<QAbstractButton*>(widget) || qobject_cast<QAbstractSlider*>(widget) ||
                             qobject_cast<QComboBox*>(widget);
        if (!control || !widget->accessibleName().isEmpty())
            continue;
        const auto* button = qobject_cast<QAbstractButton*>(widget);
        unnamed << QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char(' ') +
                       (button ? button->text() : QString());
    }
    return unnamed.join(QStringLiteral(", ")).toStdString();
}

} // namespace padwright::testing
