/*
 * Builds the About dialog as one centred column: icon, name, version, credits and an OK button.
 * The constructor does all the work and takes its two variable texts from static functions, which
 * can be called without creating a dialog.
 */
#include "app/about_dialog.h"

#include "app/icons.h"
#include "app/palette.h"
#include "app/type_scale.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

#ifndef PADWRIGHT_BUILD_VERSION
// The value goes into QStringLiteral below, so a build that sets it must define it as a quoted
// string.
#define PADWRIGHT_BUILD_VERSION ""
#endif

namespace padwright {

// Each part falls back on its own: "2.3" without a build gives "Version 2.3 (1)". Passing both to
// one arg call fills them in a single pass, so a "%2" inside the first is not replaced.
QString AboutDialog::versionText(const QString& applicationVersion, const QString& buildVersion) {
    return QStringLiteral("Version %1 (%2)")
        .arg(applicationVersion.isEmpty() ? QStringLiteral("1.0") : applicationVersion,
             buildVersion.isEmpty() ? QStringLiteral("1") : buildVersion);
}

QString AboutDialog::credits() {
    return QStringLiteral("An editor and librarian for the SD card of a sampling pad.\n"
                          "For Roland SPD-SX drum pads");
}

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About Padwright"));
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    layout->setContentsMargins(32, 24, 32, 16);

    auto* icon = new QLabel(this);
    // Sized from a font's height, and tinted once here with the dialog's current highlight colour.
    int size = QFontMetrics(TypeScale::sized(48)).height();
    icon->setPixmap(Icons::tinted(Icons::systemImage("square.grid.3x3.fill"), size,
                                  palette().color(QPalette::Highlight)));
    auto* name = new QLabel(QStringLiteral("Padwright"), this);
    QFont nameFont = TypeScale::font(TextStyle::title2);
    nameFont.setBold(true);
    name->setFont(nameFont);
    auto* version = new QLabel(
        versionText(QApplication::applicationVersion(), QStringLiteral(PADWRIGHT_BUILD_VERSION)),
        this);
    version->setObjectName(QStringLiteral("aboutVersion"));
    version->setFont(TypeScale::font(TextStyle::caption));
    Palette::setSecondaryText(*version);
    // The class name is needed because the local variable credits already hides the function in
    // its own initialiser.
    auto* credits = new QLabel(AboutDialog::credits(), this);
    credits->setObjectName(QStringLiteral("aboutCredits"));
    credits->setTextFormat(Qt::PlainText);
    // Centres the two lines within the label; the layout alignment below only centres the label
    // itself.
    credits->setAlignment(Qt::AlignHCenter);
    credits->setFont(TypeScale::font(TextStyle::caption));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    for (QWidget* part : {static_cast<QWidget*>(icon), static_cast<QWidget*>(name),
                          static_cast<QWidget*>(version), static_cast<QWidget*>(credits)})
        layout->addWidget(part, 0, Qt::AlignHCenter);
    layout->addSpacing(8);
    layout->addWidget(buttons);
    // Must come last, since the size hint depends on everything added to the layout.
    setFixedSize(sizeHint());
}

} // namespace padwright
