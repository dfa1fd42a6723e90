/*
 * Lays out a centred column of icon, title, prompt, error line and button, and keeps the error
 * line in step with the library's last error. The button only asks the library to choose a folder;
 * no result is handled at the click. What that leaves in the last error comes back through the
 * subscription, which calls refresh.
 */
#include "app/welcome_view.h"

#include "app/icons.h"
#include "app/palette.h"
#include "app/type_scale.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace padwright {

namespace {

// The layout asks a centred label for its height at the layout's full width, where the text
// takes one line; the height it needs at its own width is fixed here instead. An empty label
// has no height for a width (it is hidden then).
void setWrappedText(QLabel& label, const QString& text) {
    label.setText(text);
    // A negative answer means there is no height for this width, and the label then keeps the
    // height it had.
    int height = label.heightForWidth(WelcomeView::textWidth);
    if (height >= 0)
        label.setFixedHeight(height);
}

QLabel* centredText(const QString& text, QWidget* parent) {
    auto* label = new QLabel(parent);
    // Plain text keeps an error message that contains angle brackets from being read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignHCenter);
    // Word wrap has to be on before the text is measured below, or the height would be that of
    // unwrapped text.
    label->setWordWrap(true);
    label->setFixedWidth(WelcomeView::textWidth);
    setWrappedText(*label, text);
    return label;
}

} // namespace

QString WelcomeView::promptText() {
    return QStringLiteral("Select your SPD-SX volume (or the Roland/SPD-SX folder) to get started.");
}

QString WelcomeView::chooseButtonTitle() {
    return QStringLiteral("Choose SPD-SX Folder\u2026");
}

WelcomeView::WelcomeView(RolandLibrary& library, QWidget* parent)
    : QWidget(parent), library_(library) {
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(16);
    // This stretch and the equal one after the button share the spare height, which centres the
    // column.
    layout->addStretch(1);

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("welcomeIcon"));
    int iconSize = QFontMetrics(TypeScale::sized(48)).height();
    icon->setPixmap(Icons::tinted(Icons::systemImage("square.grid.3x3.fill"), iconSize,
                                  palette().color(QPalette::Highlight)));
    layout->addWidget(icon, 0, Qt::AlignHCenter);

    auto* title = new QLabel(QStringLiteral("Padwright"), this);
    title->setFont(TypeScale::font(TextStyle::title));
    layout->addWidget(title, 0, Qt::AlignHCenter);

    auto* prompt = centredText(promptText(), this);
    Palette::setSecondaryText(*prompt);
    layout->addWidget(prompt, 0, Qt::AlignHCenter);

    error_ = centredText(QString(), this);
    error_->setObjectName(QStringLiteral("welcomeError"));
    Palette::setTextColor(*error_, QColor(Qt::red));
    layout->addWidget(error_, 0, Qt::AlignHCenter);

    choose_ = new QPushButton(chooseButtonTitle(), this);
    choose_->setDefault(true);
    connect(choose_, &QPushButton::clicked, this, [this] { library_.chooseFolder(); });
    layout->addWidget(choose_, 0, Qt::AlignHCenter);
    layout->addStretch(1);

    subscription_ = library_.subscribe([this](const Change& change) {
        if (change.field == Field::lastError)
            refresh();
    });
    // The first refresh takes in an error set before this view subscribed, and hides the label if
    // there is none.
    refresh();
}

void WelcomeView::refresh() {
    const auto& error = library_.lastError();
    setWrappedText(*error_, error ? QString::fromStdString(*error) : QString());
    error_->setVisible(error.has_value());
}

} // namespace padwright
