#include "app/alert.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QTextDocument>

#include <algorithm>

namespace padwright {

namespace {

// Text layout and the label's own rounding may need a few pixels more than the advance.
constexpr int layoutSlack = 8;

// The label that shows the message. macOS shows no title on an alert: there the title is the
// alert's text and the message its informative text.
QLabel* messageLabel(QMessageBox& alert) {
#ifdef Q_OS_MACOS
    return alert.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
#else
    return alert.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
#endif
}

// Makes the message's column at least width wide: an empty item of that width in the label's
// own cell, which the alert's sizing then counts.
void widenMessage(QMessageBox& alert, QLabel& label, int width) {
    auto* grid = qobject_cast<QGridLayout*>(alert.layout());
    if (!grid)
        return;
    int index = grid->indexOf(&label);
    if (index < 0)
        return;
    int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
    grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum), row, column,
                  rowSpan, columnSpan);
}

int availableWidth(const QWidget* parent) {
    const QScreen* screen = parent ? parent->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().width() : 1024;
}

} // namespace

QMessageBox* Alert::show(QWidget* parent, const QString& title, const QString& message,
                         std::function<void()> dismissed) {
    auto* alert = new QMessageBox(parent);
    alert->setIcon(QMessageBox::Warning);
    alert->setWindowTitle(title);
    alert->setObjectName(objectName(title));
    alert->setTextFormat(Qt::PlainText);
#ifdef Q_OS_MACOS
    alert->setText(title);
    // The informative text is read as rich text when it looks like it; the message is plain.
    alert->setInformativeText(Qt::convertFromPlainText(message));
#else
    alert->setText(message);
#endif
    alert->setAccessibleName(title);
    alert->setAccessibleDescription(message);
    QPushButton* ok = alert->addButton(QStringLiteral("OK"), QMessageBox::RejectRole);
    alert->setDefaultButton(ok);
    alert->setEscapeButton(ok);
    alert->ensurePolished();
    if (QLabel* label = messageLabel(*alert)) {
        int maximum = static_cast<int>(availableWidth(parent) * maximumScreenShare);
        widenMessage(*alert, *label, textWidth(message, label->fontMetrics(), maximum));
    }
    alert->setWindowModality(Qt::WindowModal);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(alert, &QDialog::finished, alert, [dismissed = std::move(dismissed)] {
        if (dismissed)
            dismissed();
    });
    alert->open();
    return alert;
}

int Alert::textWidth(const QString& message, const QFontMetrics& metrics, int maximumWidth) {
    int width = minimumTextWidth;
    qsizetype close = message.lastIndexOf(QLatin1Char('"'));
    qsizetype open = close > 0 ? message.lastIndexOf(QLatin1Char('"'), close - 1) : -1;
    if (open >= 0) {
        // The name's closing quote and the colon after it stay with the name.
        qsizetype end = close + 1;
        if (end < message.size() && message[end] == QLatin1Char(':'))
            ++end;
        qsizetype lineStart = message.lastIndexOf(QLatin1Char('\n'), open) + 1;
        QString head = message.mid(lineStart, end - lineStart);
        width = std::max(width, metrics.horizontalAdvance(head) + layoutSlack);
    }
    return std::max(minimumTextWidth, std::min(width, maximumWidth));
}

QString Alert::objectName(const QString& title) {
    QString name;
    bool upper = false;
    for (QChar c : title) {
        if (c.isSpace()) {
            upper = true;
            continue;
        }
        if (!c.isLetterOrNumber())
            continue;
        if (name.isEmpty())
            name += c.toLower();
        else
            name += upper ? c.toUpper() : c;
        upper = false;
    }
    return name + QStringLiteral("Alert");
}

} // namespace padwright
