/*
 * Provokes Qt messages on purpose and checks how the message guard sorts them: warnings and
 * critical messages must fail the running test, debug and info messages must not, and only a few
 * known messages of the test machine are excused. The first two tests need the guard installed by
 * the test program before they run; the last calls the classifier directly.
 */
#include "qt_message_guard.h"

#include <QLoggingCategory>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace padwright {
namespace {

Q_LOGGING_CATEGORY(guardTestCategory, "padwright.guard-test")

TEST(QtMessageGuardTest, WarningsAndCriticalMessagesFailTheRunningTest) {
    // The count belongs to the whole program and is not reset, so only the difference means
    // anything.
    const int before = testing::qtWarningCount();
    // The macro catches the failure added by the guard and passes only if there is exactly one
    // with this text, so the test itself stays green.
    EXPECT_NONFATAL_FAILURE(qWarning("a plain warning"), "Qt warning (default): a plain warning");
    EXPECT_NONFATAL_FAILURE(qCritical("a critical message"),
                            "Qt critical message (default): a critical message");
    EXPECT_NONFATAL_FAILURE(qCWarning(guardTestCategory, "a category's warning"),
                            "Qt warning (padwright.guard-test): a category's warning");
    EXPECT_EQ(testing::qtWarningCount() - before, 3);
}

TEST(QtMessageGuardTest, DebugAndInfoMessagesPass) {
    const int before = testing::qtWarningCount();
    qDebug("a debug message");
    qInfo("an info message");
    EXPECT_EQ(testing::qtWarningCount(), before);
}

TEST(QtMessageGuardTest, OnlyTheTestMachinesOwnMessagesAreLetThrough) {
    struct Case {
        const char* category;
        const char* message;
        bool machine;
    };
    const Case cases[] = {
        {"default", "This plugin does not support propagateSizeHints()", true},
        {"default", "PulseAudioService: pa_context_connect() failed", true},
        {"qt.multimedia.player", "Warning: \"Failed to connect: Connection refused\"", true},
        {"default", "Warning: \"Failed to connect: Connection refused\"", false},
        {"default", "QWidget::setMinimumSize: (welcomeError/QLabel) Negative sizes (360,-1) are "
                    "not possible", false},
        {"default", "This plugin does not support propagateSizeHints() twice", false},
        {"qt.multimedia.player", "Error: \"Could not open file\"", false},
    };
    // The size-hints message is excused only on the offscreen and minimal platforms, so the first
    // case depends on this.
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("offscreen"));
    for (const Case& c : cases) {
        // The category decides some cases: the refused connection is excused under
        // qt.multimedia.player but not under default.
        QMessageLogContext context(nullptr, 0, nullptr, c.category);
        EXPECT_EQ(testing::isTestMachineMessage(context, QString::fromLatin1(c.message)), c.machine)
            << c.category << ": " << c.message;
    }
}

} // namespace
} // namespace padwright
