/*
 * Joins the menu bar and ContentView over one library and guards closing. While changes are
 * unsaved, closeEvent() refuses the close, asks, and closes again once the question is settled.
 * asking_ keeps a second question from opening, and closeSettled_ lets the repeated close through.
 */
#include "app/main_window.h"

#include "app/save_prompts.h"

#include <QCloseEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>

namespace padwright {

MainWindow::MainWindow(RolandLibrary& library, Preferences& preferences,
                       MenuCommands::Handlers handlers, UndoEventGrouping* history,
                       ContentColumns columns, QWidget* parent)
    : QMainWindow(parent), library_(library) {
    setWindowTitle(QStringLiteral("Padwright"));
    resize(1200, 800);
    if (!handlers.quit)
        handlers.quit = [this] { close(); };
    content_ = new ContentView(library, preferences, std::move(columns), this);
    setCentralWidget(content_);
    // Must be set before handlers is moved into MenuCommands.
    handlers.saveFromKey = [this] { content_->saveFromKey(); };
    commands_ = new MenuCommands(library, std::move(handlers), history, this);
    commands_->populate(*menuBar());
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (closeSettled_ || !library_.hasUnsavedChanges()) {
        event->accept();
        return;
    }
    event->ignore();
    if (asking_)
        return;
    asking_ = true;
    // The answer can come after the window is gone, so the callback checks this pointer first.
    QPointer<MainWindow> self(this);
    QMessageBox* question =
        settleUnsavedChanges(this, library_, UnsavedChangesReason::closing, [self] {
            if (!self)
                return;
            self->closeSettled_ = true;
            self->close();
        });
    if (question) {
        // Cancel finishes the dialog too, so a later close can ask again.
        connect(question, &QDialog::finished, this, [this] { asking_ = false; });
    } else {
        asking_ = false;
    }
}

} // namespace padwright
