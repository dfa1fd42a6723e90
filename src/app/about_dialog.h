#pragma once

#include <QDialog>
#include <QString>

namespace padwright {

// The About panel: the application's name, its version and the credits.
class AboutDialog final : public QDialog {
    Q_OBJECT

public:
    explicit AboutDialog(QWidget* parent = nullptr);

    // The version shown: the application version (else "1.0") and the build (else "1").
    static QString versionText(const QString& applicationVersion, const QString& buildVersion);
    // The credits; the last line is "For Roland SPD-SX drum pads".
    static QString credits();
};

} // namespace padwright
