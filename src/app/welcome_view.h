#pragma once

#include "library/roland_library.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace padwright {

// The screen shown until a card is loaded: what to choose, the last load error, and the folder
// chooser.
class WelcomeView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int textWidth = 360;

    explicit WelcomeView(RolandLibrary& library, QWidget* parent = nullptr);

    static QString promptText();
    static QString chooseButtonTitle();

    QLabel* errorLabel() const noexcept { return error_; }
    QPushButton* chooseButton() const noexcept { return choose_; }

private:
    void refresh();

    RolandLibrary& library_;
    Subscription subscription_;
    QLabel* error_;
    QPushButton* choose_;
};

} // namespace padwright
