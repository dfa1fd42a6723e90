/*
 * Looks up the user's folders and login name through Qt, handing folders back as file-system
 * paths.
 */
#include "platform/qt_standard_folders.h"

#include "platform/path_text.h"

#include <QDir>
#include <QStandardPaths>

namespace padwright {

namespace {

std::filesystem::path writable(QStandardPaths::StandardLocation location) {
    // Qt returns an empty string when it cannot determine the location, which becomes an empty
    // path here.
    return toPath(QStandardPaths::writableLocation(location));
}

} // namespace

std::filesystem::path QtStandardFolders::applicationSupport() const {
    return writable(QStandardPaths::GenericDataLocation);
}

std::filesystem::path QtStandardFolders::documents() const {
    return writable(QStandardPaths::DocumentsLocation);
}

std::filesystem::path QtStandardFolders::home() const {
    return toPath(QDir::homePath());
}

std::string QtStandardFolders::userName() const {
    // The first variable that is set and not empty wins. Failing all three, the home folder's last
    // component serves: /home/guest gives "guest".
    for (const char* variable : {"USER", "LOGNAME", "USERNAME"}) {
        QString name = qEnvironmentVariable(variable);
        if (!name.isEmpty())
            return name.toStdString();
    }
    return QDir::home().dirName().toStdString();
}

} // namespace padwright
