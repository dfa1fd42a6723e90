#pragma once

#include "app/content_view.h"
#include "app/menu_commands.h"

#include <QMainWindow>

namespace padwright {

class UndoEventGrouping;

// The main window: the menu bar and ContentView, titled "Padwright", 1200 × 800 at first.
// Closing it with unsaved changes asks Save / Don't Save / Cancel first.
class MainWindow final : public QMainWindow {
    Q_OBJECT

public:
    MainWindow(RolandLibrary& library, Preferences& preferences, MenuCommands::Handlers handlers,
               UndoEventGrouping* history, ContentColumns columns = ContentColumns::placeholders(),
               QWidget* parent = nullptr);

    ContentView& content() noexcept { return *content_; }
    MenuCommands& commands() noexcept { return *commands_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    RolandLibrary& library_;
    ContentView* content_;
    MenuCommands* commands_;
    bool closeSettled_ = false;
    bool asking_ = false;
};

} // namespace padwright
