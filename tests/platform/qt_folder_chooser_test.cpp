/*
 * Runs the folder chooser against a real modal dialog and checks the standard folders and the path
 * conversions beside it. Since chooseFolder returns only once the dialog is closed, a test must
 * arrange the answer with answerDialog first; a polling timer then fires inside the dialog's own
 * event loop and accepts or rejects it.
 */
#include "platform/path_text.h"
#include "platform/qt_folder_chooser.h"
#include "platform/qt_standard_folders.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace padwright {
namespace {

// Answers the next modal file dialog once it shows.
void answerDialog(const std::function<void(QFileDialog&)>& answer) {
    auto* poll = new QTimer;
    poll->setInterval(10);
    // The answer is copied into the slot because answerDialog returns before the timer first
    // fires.
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answer] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        // Stopped before answering, so the timer cannot fire again for the same dialog. Deletion
        // is deferred because this lambda belongs to the timer's connection and is still running.
        poll->stop();
        poll->deleteLater();
        answer(*dialog);
    });
    poll->start();
}

TEST(QtFolderChooserTest, ShowsTheRequestAndReturnsTheChosenFolder) {
    QTemporaryDir start;
    QDir(start.path()).mkdir(QStringLiteral("card"));
    QString card = QDir(start.path()).filePath(QStringLiteral("card"));
    QString title, accept, directory;
    bool foldersOnly = false;
    answerDialog([&](QFileDialog& dialog) {
        title = dialog.windowTitle();
        accept = dialog.labelText(QFileDialog::Accept);
        directory = dialog.directory().absolutePath();
        foldersOnly = dialog.fileMode() == QFileDialog::Directory;
        dialog.selectFile(card);
        // QFileDialog makes accept protected; the cast reaches the public one in QDialog, and the
        // virtual call still runs the file dialog's version.
        static_cast<QDialog&>(dialog).accept();
    });
    QtFolderChooser chooser([] { return nullptr; });
    auto chosen = chooser.chooseFolder(
        {"Choose", "Choose the SPD-SX volume (or the Roland/SPD-SX folder)", toPath(start.path())});
    EXPECT_EQ(title, QStringLiteral("Choose the SPD-SX volume (or the Roland/SPD-SX folder)"));
    EXPECT_EQ(accept, QStringLiteral("Choose"));
    EXPECT_EQ(directory, QDir(start.path()).absolutePath());
    EXPECT_TRUE(foldersOnly);
    ASSERT_TRUE(chosen);
    // Canonical paths are compared so that a temporary folder reached through a symbolic link
    // still matches.
    EXPECT_EQ(QDir(toQString(*chosen)).canonicalPath(), QDir(card).canonicalPath());
}

TEST(QtFolderChooserTest, CancellingReturnsNothing) {
    QTemporaryDir start;
    answerDialog([](QFileDialog& dialog) { dialog.reject(); });
    QtFolderChooser chooser([] { return nullptr; });
    EXPECT_FALSE(chooser.chooseFolder({"Choose", "Pick", toPath(start.path())}));
}

TEST(QtStandardFoldersTest, FoldersFollowTheDesktopLocations) {
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    qputenv("USER", "drummer");
    QtStandardFolders folders;
    // In Qt's test mode the generic data folder lies below the test home.
    EXPECT_FALSE(folders.applicationSupport().empty());
    EXPECT_FALSE(folders.documents().empty());
    EXPECT_EQ(toQString(folders.home()), QDir::homePath());
    EXPECT_EQ(folders.userName(), "drummer");
    qunsetenv("XDG_DATA_HOME");
}

TEST(PathTextTest, NonAsciiPathsSurviveTheRoundTrip) {
    // The en dash lies outside Latin-1, so a conversion through that encoding would lose it even
    // if the u-umlaut survived.
    QString text = QStringLiteral("/media/dr\u00fcmmer/SPD-SX \u2013 Kit");
    EXPECT_EQ(toQString(toPath(text)), text);
}

} // namespace
} // namespace padwright
