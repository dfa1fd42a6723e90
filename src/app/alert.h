#pragma once

#include <QString>

#include <functional>

class QFontMetrics;
class QMessageBox;
class QWidget;

namespace padwright {

// The alerts of the window ("Couldn't Save", "Couldn't Export", "Couldn't Import"): a title, a
// failure's text and one button "OK" that closes it.
struct Alert {
    // The narrowest the message is laid out, and the share of the screen's width it may take.
    static constexpr int minimumTextWidth = 360;
    static constexpr double maximumScreenShare = 0.6;

    // Shows the alert window-modal over parent, titled title, with message as its text (plain
    // text, shown verbatim); dismissed runs however it is closed. Returns the alert, which
    // deletes itself when closed. Its object name is objectName(title).
    static QMessageBox* show(QWidget* parent, const QString& title, const QString& message,
                             std::function<void()> dismissed = {});

    // How wide the message is laid out: wide enough that everything up to the end of the last
    // quoted name (a card file, "KIT/kit012.spd":) stays on one line, so the name never breaks,
    // at least minimumTextWidth and at most maximumWidth.
    static int textWidth(const QString& message, const QFontMetrics& metrics, int maximumWidth);

    // "Couldn't Save" → "couldntSaveAlert": the name tests and screenshots find the alert by.
    static QString objectName(const QString& title);
};

} // namespace padwright
