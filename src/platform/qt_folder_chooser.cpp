/*
 * Shows a folder dialog and turns its outcome into a path, or into nothing when the user cancels.
 */
#include "platform/qt_folder_chooser.h"

#include "platform/path_text.h"

#include <QApplication>
#include <QFileDialog>

namespace padwright {

QtFolderChooser::QtFolderChooser(std::function<QWidget*()> parent) : parent_(std::move(parent)) {}

std::optional<std::filesystem::path> QtFolderChooser::chooseFolder(const FolderRequest& request) {
    // The parent is asked for at each call, so it can follow the window in use; with no active
    // window the dialog simply has no parent.
    QWidget* parent = parent_ ? parent_() : QApplication::activeWindow();
    QFileDialog dialog(parent, QString::fromStdString(request.message),
                       toQString(request.startFolder));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // An empty prompt leaves Qt's own button label in place.
    if (!request.prompt.empty())
        dialog.setLabelText(QFileDialog::Accept, QString::fromStdString(request.prompt));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.front().isEmpty())
        return std::nullopt;
    return toPath(chosen.front());
}

} // namespace padwright
