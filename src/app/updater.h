#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QNetworkAccessManager;
class QWidget;

namespace padwright {

// Checks a release feed for a newer version and reports it with its page. The feed is named by a
// setting; without one, the check says that update checks are not set up. It never downloads or
// runs anything: the user opens the release page in the browser if they want.
//
// The feed is a JSON object holding the newest version and its page, either as "version" and
// "page" or in the shape of a code host's latest-release answer ("tag_name" and "html_url").
class Updater final : public QObject {
    Q_OBJECT

public:
    // The settings key that names the feed: an http, https or file address.
    static constexpr std::string_view releaseFeedKey = "Updater.releaseFeed";

    struct Release {
        QString version;
        QUrl page; // empty unless http or https
    };

    // What a check reports.
    struct Report {
        QString title;
        QString text;
        QString detail;
        QUrl page; // offered to open when present
    };

    // feed reads the setting at each check.
    Updater(QString currentVersion, std::function<std::optional<QString>()> feed,
            QObject* parent = nullptr);
    ~Updater() override;

    // Asks the feed and shows the report over parent.
    void checkForUpdates(QWidget* parent);

    // ---- the logic, as plain functions ----

    // The feed's address when it is one the updater reads.
    static std::optional<QUrl> feedAddress(const std::optional<QString>& setting);
    static std::optional<Release> parseFeed(const QByteArray& body);
    // Compares dotted versions number by number ("1.10" is newer than "1.9"); a leading "v" is
    // ignored. Negative, zero or positive.
    static int compareVersions(const QString& a, const QString& b);
    static Report notSetUpReport();
    static Report failureReport(const QString& reason);
    static Report releaseReport(const QString& currentVersion, const Release& newest);

private:
    void show(const Report& report, QWidget* parent);

    QString currentVersion_;
    std::function<std::optional<QString>()> feed_;
    QNetworkAccessManager* network_ = nullptr;
};

} // namespace padwright
