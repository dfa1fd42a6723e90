#pragma once

#include "library_harness.h"
#include "qt_test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QWidget>

#include <functional>

// Helpers of the widget tests: running the Qt event loop together with the library's hand-pumped
// main queue, and finding and answering the dialogs the views open.
namespace padwright::testing {

// Runs Qt's pending events and the library's posted work until neither has any left.
inline void settle(LibraryHarness& harness) {
    for (int round = 0; round < 100; ++round) {
        QCoreApplication::processEvents();
        if (harness.platform.mainQueue.pump() == 0) {
            QCoreApplication::processEvents();
            return;
        }
    }
}

// Finishes the save running in the background (manual background mode) and applies it.
inline void finishBackgroundWork(LibraryHarness& harness) {
    harness.platform.background.runAll();
    settle(harness);
}

// The visible message box with the object name, among all top-level widgets.
inline QMessageBox* visibleMessageBox(const char* objectName) {
    for (QWidget* widget : QApplication::allWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (box && box->isVisible() && box->objectName() == QLatin1String(objectName))
            return box;
    }
    return nullptr;
}

// Clicks the box's button with the text.
inline bool clickButton(QMessageBox& box, const QString& text) {
    for (QAbstractButton* button : box.buttons()) {
        if (button->text() == text) {
            button->click();
            return true;
        }
    }
    return false;
}

// Answers the unsaved-changes question with the button and lets the answer take effect; false
// when no question is shown.
inline bool answerUnsavedChangesQuestion(LibraryHarness& harness, const QString& button) {
    QMessageBox* question = visibleMessageBox("unsavedChangesQuestion");
    if (!question || !clickButton(*question, button))
        return false;
    settle(harness);
    return true;
}

} // namespace padwright::testing
