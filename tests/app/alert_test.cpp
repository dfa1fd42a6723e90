/*
 * Checks the alert's width calculation, its object names and the dialog as really shown. The width
 * test works from font metrics alone, while the last test opens alerts on a window and uses lineOf
 * to repeat the label's word wrapping, since a sufficient width matters only if the quoted name
 * then stays on one line. Widths are compared with measured text rather than fixed pixel counts,
 * so the expectations follow whatever font the machine has.
 */
#include "app_test_support.h"

#include "app/alert.h"

#include <QLabel>
#include <QTest>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <memory>

namespace padwright {
namespace {

TEST(AlertTest, TheMessageIsWideEnoughForItsQuotedNameOnOneLine) {
    QFontMetrics metrics(QApplication::font());
    auto advance = [&](const char* text) { return metrics.horizontalAdvance(QString::fromUtf8(text)); };
    struct Case {
        const char* message;
        // The expected text runs through the colon after the closing quote, so the punctuation may
        // not wrap away from the name either.
        const char* keptWhole; // what must fit on one line; null: only the minimum
        int maximum;
    };
    // These cover a message with no quotes, a short and a long name, a name on the message's
    // second line, where only that line's part counts, and a lone quote, which must not be taken
    // for a name.
    const Case cases[] = {
        {"No card is loaded.", nullptr, 2000},
        {"Couldn't write \"KIT/kit012.spd\": No space left on device",
         "Couldn't write \"KIT/kit012.spd\":", 2000},
        {"Couldn't write \"WAVE/DATA/02/Snare Case From The Old Live Set.wav\": Operation not "
         "permitted",
         "Couldn't write \"WAVE/DATA/02/Snare Case From The Old Live Set.wav\":", 2000},
        {"First line\nCouldn't read \"WAVE/PRM/02/00.spd\": Permission denied",
         "Couldn't read \"WAVE/PRM/02/00.spd\":", 2000},
        {"An unmatched \" quote", nullptr, 2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        int width = Alert::textWidth(QString::fromUtf8(c.message), metrics, c.maximum);
        EXPECT_GE(width, Alert::minimumTextWidth);
        if (c.keptWhole)
            EXPECT_GT(width, advance(c.keptWhole));
        else
            EXPECT_EQ(width, Alert::minimumTextWidth);
    }
    // A name of 300 letters cannot fit, so the width stops at the maximum of 700. With a maximum
    // of 100, below the minimum, the minimum wins.
    const QString long_ = QStringLiteral("Couldn't write \"%1\": No space left").arg(QString(300, 'n'));
    EXPECT_EQ(Alert::textWidth(long_, metrics, 700), 700);
    EXPECT_EQ(Alert::textWidth(long_, metrics, 100), Alert::minimumTextWidth);
}

TEST(AlertTest, IsNamedAfterItsTitle) {
    // The apostrophe vanishes, the words join with the first letter lowered, and "Alert" is
    // appended.
    EXPECT_EQ(Alert::objectName(QStringLiteral("Couldn't Save")), QStringLiteral("couldntSaveAlert"));
    EXPECT_EQ(Alert::objectName(QStringLiteral("Couldn't Export")),
              QStringLiteral("couldntExportAlert"));
    EXPECT_EQ(Alert::objectName(QStringLiteral("Couldn't Import")),
              QStringLiteral("couldntImportAlert"));
}

// Which line of the label's text holds the character, laid out as the label lays it out.
int lineOf(const QLabel& label, qsizetype position) {
    QTextLayout layout(label.text(), label.font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width has to be set before the range is read, because it decides how much text the
        // line takes.
        line.setLineWidth(label.contentsRect().width());
        // The end is exclusive: a line starting at 0 with length 10 holds positions 0 to 9, and
        // position 10 belongs to the next.
        if (position >= line.textStart() && position < line.textStart() + line.textLength()) {
            layout.endLayout();
            return lines;
        }
        ++lines;
    }
    layout.endLayout();
    return -1;
}

TEST(AlertTest, AShownAlertKeepsTheFileNameWholeAndTheTitleOutOfItsText) {
    QWidget window;
    window.resize(1200, 800);
    window.show();
    const QString messages[] = {
        QStringLiteral("Couldn't write \"KIT/kit012.spd\": No space left on device"),
        QStringLiteral("Couldn't write \"WAVE/DATA/02/Snare Case From The Old Live Set.wav\": "
                       "Operation not permitted"),
        QStringLiteral("Couldn't create \"Exports/Rock Kit 001 Backup Folder\": Read-only file "
                       "system, and a reason long enough to need a second line"),
    };
    for (const QString& message : messages) {
        SCOPED_TRACE(message.toStdString());
        bool dismissed = false;
        QMessageBox* alert = Alert::show(&window, QStringLiteral("Couldn't Export"), message,
                                         [&dismissed] { dismissed = true; });
        // The label's geometry is read further down, so the alert must be on screen first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(alert));
        EXPECT_EQ(testing::visibleMessageBox("couldntExportAlert"), alert);
        EXPECT_EQ(alert->windowTitle(), QStringLiteral("Couldn't Export"));
        EXPECT_EQ(alert->text(), message);
        EXPECT_TRUE(alert->informativeText().isEmpty());
        // This is the object name Qt itself gives a message box's text label.
        auto* label = alert->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        ASSERT_NE(label, nullptr);
        qsizetype open = message.indexOf(QLatin1Char('"'));
        qsizetype close = message.indexOf(QLatin1Char('"'), open + 1);
        EXPECT_EQ(lineOf(*label, open), 0);
        EXPECT_EQ(lineOf(*label, close), 0);
        // Guards against clipped text, above all for the third message, whose reason is meant to
        // wrap.
        EXPECT_GE(label->height(), label->heightForWidth(label->width()));
        ASSERT_TRUE(testing::clickButton(*alert, QStringLiteral("OK")));
        // Lets pending events run before the flag is read, so a callback delivered through the
        // event loop counts too.
        QCoreApplication::processEvents();
        EXPECT_TRUE(dismissed);
    }
}

} // namespace
} // namespace padwright
