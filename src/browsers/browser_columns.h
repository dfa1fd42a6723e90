#pragma once

#include "library/roland_library.h"

class QDialog;
class QWidget;

namespace padwright {

class SamplePlayer;

// The main window's first column: the kit sidebar.
QWidget* makeKitSidebarColumn(RolandLibrary& library, QWidget* parent);

// The main window's third column: the sample browser.
QWidget* makeSampleBrowserColumn(RolandLibrary& library, SamplePlayer& player, QWidget* parent);

// The tag sheet the toolbar's Tags button opens.
QDialog* makeTagEditorSheet(RolandLibrary& library, QWidget* parent);

} // namespace padwright
