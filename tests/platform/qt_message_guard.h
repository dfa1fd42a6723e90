#pragma once

#include <QGuiApplication>
#include <QString>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <atomic>
#include <string_view>

// Makes every Qt warning, critical or fatal message a failure of the test that runs when it is
// printed (or of the test program, outside a test): a running application prints nothing on
// stderr, so a widget that makes Qt complain is a defect. Debug and info messages pass through.
namespace padwright::testing {

// What the test machine itself makes Qt say, and no window of ours can prevent: the offscreen
// platform has no window manager to tell a window's size limits to (every fixed-size dialog,
// QMessageBox included, asks it), and a machine without a sound server makes the audio back end
// say that it could not reach one.
inline bool isTestMachineMessage(const QMessageLogContext& context, const QString& message) {
    const QString platform = QGuiApplication::platformName();
    if ((platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) &&
        message == QLatin1String("This plugin does not support propagateSizeHints()"))
        return true;
    if (message == QLatin1String("PulseAudioService: pa_context_connect() failed"))
        return true;
    const std::string_view category = context.category ? context.category : "";
    return category == "qt.multimedia.player" &&
           message.startsWith(QLatin1String("Warning: \"Failed to connect: Connection refused\""));
}

inline const char* qtMessageKind(QtMsgType type) {
    switch (type) {
    case QtWarningMsg:
        return "warning";
    case QtCriticalMsg:
        return "critical message";
    case QtFatalMsg:
        return "fatal message";
    default:
        return "message";
    }
}

inline QtMessageHandler& previousQtMessageHandler() {
    static QtMessageHandler handler = nullptr;
    return handler;
}

// How many warnings, critical and fatal messages the handler has failed a test for.
inline std::atomic<int>& qtWarningCount() {
    static std::atomic<int> count{0};
    return count;
}

inline void failOnQtWarning(QtMsgType type, const QMessageLogContext& context,
                            const QString& message) {
    if (type == QtDebugMsg || type == QtInfoMsg) {
        if (QtMessageHandler previous = previousQtMessageHandler())
            previous(type, context, message);
        return;
    }
    if (isTestMachineMessage(context, message))
        return;
    ++qtWarningCount();
    ADD_FAILURE() << "Qt " << qtMessageKind(type) << " ("
                  << (context.category ? context.category : "default")
                  << "): " << message.toStdString();
}

// Installs the handler; the test entry calls it before the application is made.
inline void installQtMessageGuard() {
    previousQtMessageHandler() = qInstallMessageHandler(failOnQtWarning);
}

} // namespace padwright::testing
