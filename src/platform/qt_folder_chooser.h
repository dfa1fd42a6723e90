#pragma once

#include "library/ports.h"

#include <functional>

class QWidget;

namespace padwright {

// A modal QFileDialog that chooses one existing folder. The prompt is the accept button's
// title, the message the dialog's title.
class QtFolderChooser final : public FolderChooser {
public:
    // parent gives the window the dialog belongs to; by default the active window.
    explicit QtFolderChooser(std::function<QWidget*()> parent = {});

    std::optional<std::filesystem::path> chooseFolder(const FolderRequest& request) override;

private:
    std::function<QWidget*()> parent_;
};

} // namespace padwright
