/*
 * Starts Qt, hands the column factories to PadwrightApp and runs the event loop until the
 * application quits.
 */
#include "app/padwright_app.h"
#include "browsers/browser_columns.h"
#include "kit_editor/kit_editor_column.h"

#include <QApplication>

#ifndef PADWRIGHT_VERSION
#define PADWRIGHT_VERSION "1.0"
#endif

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    // The names and version come first because the PadwrightApp constructor reads
    // applicationVersion().
    QApplication::setOrganizationName(QStringLiteral("Padwright"));
    QApplication::setApplicationName(QStringLiteral("Padwright"));
    QApplication::setApplicationDisplayName(QStringLiteral("Padwright"));
    QApplication::setApplicationVersion(QStringLiteral(PADWRIGHT_VERSION));

    padwright::PadwrightApp app(padwright::ContentColumns{
        padwright::makeKitSidebarColumn,
        padwright::makeKitEditorColumn,
        padwright::makeSampleBrowserColumn,
        padwright::makeTagEditorSheet,
        padwright::showKitInEditorColumn,
    });
    // app was declared after application, so its windows are destroyed while QApplication still
    // exists.
    app.show();
    return QApplication::exec();
}
