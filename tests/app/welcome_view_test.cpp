#include "app_test_support.h"

#include "app/welcome_view.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace padwright {
namespace {

class WelcomeViewTest : public ::testing::Test {
protected:
    // The members are initialised in the order they are declared, so the harness must stay before
    // the library it starts, and the library before the view.
    WelcomeViewTest() : library(harness.start()), view(library) { view.show(); }

    QStringList texts() const {
        QStringList found;
        for (QLabel* label : view.findChildren<QLabel*>()) {
            // Hidden labels are skipped, so an error label that is present but not shown stays out
            // of the list.
            if (label->isVisible() && !label->text().isEmpty())
                found << label->text();
        }
        return found;
    }

    testing::LibraryHarness harness;
    RolandLibrary& library;
    WelcomeView view;
};

TEST_F(WelcomeViewTest, AFirstStartShowsTheTitlePromptAndButtonWithoutError) {
    EXPECT_EQ(texts(), (QStringList{"Padwright", WelcomeView::promptText()}));
    EXPECT_FALSE(view.errorLabel()->isVisible());
    EXPECT_EQ(view.chooseButton()->text(), QStringLiteral("Choose SPD-SX Folder\u2026"));
}

TEST_F(WelcomeViewTest, ChoosingAFolderWithoutACardShowsTheLibrarysMessage) {
    // The folder must exist, so that the failure comes from its missing contents and not from a
    // bad path.
    std::filesystem::create_directories(harness.temp / "empty");
    harness.platform.chooser.answer = harness.temp / "empty";
    QTest::mouseClick(view.chooseButton(), Qt::LeftButton);
    testing::settle(harness);
    ASSERT_EQ(harness.platform.chooser.requests.size(), 1u);
    EXPECT_TRUE(view.errorLabel()->isVisible());
    EXPECT_EQ(view.errorLabel()->text(),
              QStringLiteral("Couldn't find the KIT/WAVE/SYSTEM folders at the chosen location. "
                             "Select the SPD-SX volume or the Roland/SPD-SX folder directly."));
    // WindowText is the palette role a QLabel draws its text with.
    EXPECT_EQ(view.errorLabel()->palette().color(QPalette::WindowText), QColor(Qt::red));
}

// The prompt and the error wrap within their width and are shown whole, however wide the window.
TEST_F(WelcomeViewTest, TheWrappedTextsAreShownWhole) {
    std::filesystem::create_directories(harness.temp / "empty");
    harness.platform.chooser.answer = harness.temp / "empty";
    QTest::mouseClick(view.chooseButton(), Qt::LeftButton);
    testing::settle(harness);
    // The window is made far wider than the text, so a label that stretched with it would fail the
    // width check.
    view.resize(1200, 800);
    QCoreApplication::processEvents();
    for (QLabel* label : view.findChildren<QLabel*>()) {
        if (!label->wordWrap())
            continue;
        SCOPED_TRACE(label->text().toStdString());
        EXPECT_EQ(label->width(), WelcomeView::textWidth);
        EXPECT_GE(label->height(), label->heightForWidth(label->width()));
        // More than one and a half line heights means at least two lines. With a line height of 16
        // the text must need more than 24, which shows that it really wraps.
        EXPECT_GT(label->heightForWidth(label->width()), label->fontMetrics().height() * 3 / 2);
    }
}

TEST_F(WelcomeViewTest, ACancelledChoiceChangesNothing) {
    harness.platform.chooser.answer = std::nullopt;
    QTest::mouseClick(view.chooseButton(), Qt::LeftButton);
    EXPECT_FALSE(view.errorLabel()->isVisible());
    EXPECT_FALSE(library.isLoaded());
}

} // namespace
} // namespace padwright
