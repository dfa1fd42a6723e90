// The test entry of the Qt test programs: one QApplication on the offscreen platform, the
// standard folders moved to Qt's test locations so no test touches the user's own settings, and
// a message handler that fails the running test on any Qt warning, critical or fatal message.
#include "qt_message_guard.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt warns when the runtime folder is missing, as it is in a bare test shell.
    QTemporaryDir runtime(QDir::tempPath() + QStringLiteral("/padwright-tests-runtime-XXXXXX"));
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtime.isValid()) {
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    }
    padwright::testing::installQtMessageGuard();
    QStandardPaths::setTestModeEnabled(true);
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("PadwrightTests"));
    QApplication::setApplicationName(QStringLiteral("PadwrightTests"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
