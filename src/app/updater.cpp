/*
 * Fetches a release feed, compares its version with the running one and shows the result in a
 * message box. A check takes the feed address from the callback, sends an asynchronous request,
 * parses the reply and turns it into a Report; a missing address, a network error and an
 * unreadable feed become Reports as well, so each outcome ends in show. Parsing, comparing and
 * wording are static and use no network.
 */
#include "app/updater.h"

#include <QDesktopServices>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringList>

namespace padwright {

namespace {

constexpr int timeoutMilliseconds = 15000;
// 1 << 20 is 1,048,576 bytes; a longer reply is aborted while it downloads.
constexpr qint64 largestFeed = 1 << 20;

// Also applied to the page named by the feed, so the desktop is never asked to open a link of
// another scheme from there.
bool isWebAddress(const QUrl& url) {
    return url.isValid() && (url.scheme() == QLatin1String("https") ||
                             url.scheme() == QLatin1String("http"));
}

// Removes a single leading letter, so " v1.2 " becomes "1.2".
QString plainVersion(QString version) {
    version = version.trimmed();
    if (version.startsWith(QLatin1Char('v')) || version.startsWith(QLatin1Char('V')))
        version.remove(0, 1);
    return version;
}

} // namespace

Updater::Updater(QString currentVersion, std::function<std::optional<QString>()> feed,
                 QObject* parent)
    : QObject(parent), currentVersion_(std::move(currentVersion)), feed_(std::move(feed)) {}

Updater::~Updater() = default;

// Blank text counts as not set. Strict parsing refuses a malformed address instead of repairing
// it, and a file URL is accepted besides web addresses.
std::optional<QUrl> Updater::feedAddress(const std::optional<QString>& setting) {
    if (!setting || setting->trimmed().isEmpty())
        return std::nullopt;
    QUrl url(setting->trimmed(), QUrl::StrictMode);
    if (isWebAddress(url) || (url.isValid() && url.isLocalFile()))
        return url;
    return std::nullopt;
}

std::optional<Updater::Release> Updater::parseFeed(const QByteArray& body) {
    QJsonParseError error{};
    QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    QJsonObject object = document.object();
    // A missing or non-text value reads as an empty string, which leads to the second key; the
    // page below works the same way.
    QString version = object.value(QLatin1String("version")).toString();
    if (version.isEmpty())
        version = object.value(QLatin1String("tag_name")).toString();
    version = plainVersion(version);
    // Accepts only numbers joined by dots: "v2.10" passes once its prefix is removed, "2.0-beta"
    // yields no release.
    static const QRegularExpression dotted(QStringLiteral("^\\d+(\\.\\d+)*$"));
    if (!dotted.match(version).hasMatch())
        return std::nullopt;
    QString page = object.value(QLatin1String("page")).toString();
    if (page.isEmpty())
        page = object.value(QLatin1String("html_url")).toString();
    QUrl pageUrl(page, QUrl::StrictMode);
    // An unusable page does not reject the release; it only leaves the address empty, and show
    // then offers no button for it.
    return Release{version, isWebAddress(pageUrl) ? pageUrl : QUrl()};
}

// Compares part by part as numbers, with missing parts as 0. So "1.10" is newer than "1.9",
// because 10 is greater than 9, and "1.2" equals "1.2.0".
int Updater::compareVersions(const QString& a, const QString& b) {
    QStringList left = plainVersion(a).split(QLatin1Char('.'));
    QStringList right = plainVersion(b).split(QLatin1Char('.'));
    for (qsizetype i = 0; i < std::max(left.size(), right.size()); ++i) {
        qlonglong x = i < left.size() ? left[i].toLongLong() : 0;
        qlonglong y = i < right.size() ? right[i].toLongLong() : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

Updater::Report Updater::notSetUpReport() {
    // The key's length is passed explicitly, so its text need not end in a null character.
    return {QStringLiteral("Check for Updates"), QStringLiteral("Update checks are not set up."),
            QStringLiteral("Set \"%1\" in the settings to the address of a release feed.")
                .arg(QLatin1String(releaseFeedKey.data(),
                                   static_cast<qsizetype>(releaseFeedKey.size()))),
            {}};
}

Updater::Report Updater::failureReport(const QString& reason) {
    return {QStringLiteral("Check for Updates"), QStringLiteral("Couldn't check for updates."),
            reason, {}};
}

Updater::Report Updater::releaseReport(const QString& currentVersion, const Release& newest) {
    // Only a strictly newer version is offered. With 2.1 running and 2.0 in the feed, the report
    // says up to date and names 2.1.
    if (compareVersions(newest.version, currentVersion) > 0) {
        return {QStringLiteral("Check for Updates"),
                QStringLiteral("Padwright %1 is available.").arg(newest.version),
                QStringLiteral("You have version %1.").arg(currentVersion), newest.page};
    }
    return {QStringLiteral("Check for Updates"), QStringLiteral("Padwright is up to date."),
            QStringLiteral("Version %1 is the newest version.").arg(currentVersion), {}};
}

void Updater::checkForUpdates(QWidget* parent) {
    // The address is asked for on every check, so a changed setting applies to the next one. An
    // empty callback counts as not set up.
    auto address = feedAddress(feed_ ? feed_() : std::nullopt);
    if (!address) {
        show(notSetUpReport(), parent);
        return;
    }
    if (!network_)
        network_ = new QNetworkAccessManager(this);
    QNetworkRequest request(*address);
    request.setTransferTimeout(timeoutMilliseconds);
    // This policy follows a redirect from http to https but refuses one from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = network_->get(request);
    QPointer<QWidget> owner(parent);
    // Aborting makes the reply finish with an error, so an oversized feed ends in the failure
    // report below.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > largestFeed)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, owner] {
        // Scheduled first so that every return path releases the reply; deletion waits for the
        // event loop, so the reply can still be read here.
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError) {
            show(failureReport(reply->errorString()), owner);
            return;
        }
        auto release = parseFeed(reply->readAll());
        if (!release) {
            show(failureReport(QStringLiteral("The release feed could not be read.")), owner);
            return;
        }
        show(releaseReport(currentVersion_, *release), owner);
    });
}

// Opens the box without blocking; it deletes itself when closed.
void Updater::show(const Report& report, QWidget* parent) {
    auto* box = new QMessageBox(QMessageBox::Information, report.title, report.text,
                                QMessageBox::NoButton, parent);
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(report.detail);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* open = nullptr;
    if (!report.page.isEmpty())
        open = box->addButton(QStringLiteral("Open Release Page"), QMessageBox::AcceptRole);
    QPushButton* ok = box->addButton(QStringLiteral("OK"), QMessageBox::RejectRole);
    box->setDefaultButton(open ? open : ok);
    // Copied because the report is often a temporary that is gone when the box closes.
    QUrl page = report.page;
    connect(box, &QDialog::finished, box, [box, open, page] {
        if (open && box->clickedButton() == open)
            QDesktopServices::openUrl(page);
    });
    box->open();
}

} // namespace padwright
