#pragma once

#include <QString>

#include <functional>

class QMessageBox;
class QWidget;

namespace padwright {

class RolandLibrary;

// Why the unsaved changes are in the way.
enum class UnsavedChangesReason { closing, openingCard };

// The question asked before unsaved changes would be lost.
QString unsavedChangesQuestion(UnsavedChangesReason reason);

// Shows the "Couldn't Save" alert with the failure's text, window-modal over parent; dismissed
// runs however it is closed. Returns the alert (it deletes itself when closed).
QMessageBox* showCouldntSaveAlert(QWidget* parent, const QString& message,
                                  std::function<void()> dismissed = {});

// Runs proceed once nothing unsaved stands in the way. With unsaved changes it first asks
// Save / Don't Save / Cancel, window-modal over parent: Save saves and goes on only when the
// save succeeds (a failure shows "Couldn't Save"); Don't Save goes on; Cancel does nothing.
// Without unsaved changes it goes on at once. Returns the question, or null when none is asked.
QMessageBox* settleUnsavedChanges(QWidget* parent, RolandLibrary& library,
                                  UnsavedChangesReason reason, std::function<void()> proceed);

} // namespace padwright
