/*
 * Checks the steps of an update check on plain values, with no network: whether a setting names a
 * feed, what the feed's JSON says, how two versions compare and how the result is worded. The
 * calls are static and share no state, so the tests can run in any order. The last two tests cover
 * the version line and the credits of the about dialog.
 */
#include "app/about_dialog.h"
#include "app/updater.h"

#include <gtest/gtest.h>

namespace padwright {
namespace {

TEST(UpdaterTest, OnlyWebAndFileAddressesNameAFeed) {
    struct Case {
        std::optional<QString> setting;
        bool accepted;
    };
    // A missing, empty or blank setting means no feed. For the rest the scheme decides: http,
    // https and file pass, ftp and javascript do not.
    const Case cases[] = {
        {std::nullopt, false},
        {QString(), false},
        {QStringLiteral("   "), false},
        {QStringLiteral("https://example.org/padwright/latest.json"), true},
        {QStringLiteral("http://example.org/latest.json"), true},
        {QStringLiteral("file:///srv/feeds/padwright.json"), true},
        {QStringLiteral("ftp://example.org/latest.json"), false},
        {QStringLiteral("javascript:alert(1)"), false},
        {QStringLiteral("not a url at all"), false},
    };
    for (const Case& c : cases) {
        // The trace names the failing setting and keeps a missing one apart from an empty one.
        SCOPED_TRACE(c.setting.value_or(QStringLiteral("<none>")).toStdString());
        EXPECT_EQ(Updater::feedAddress(c.setting).has_value(), c.accepted);
    }
}

TEST(UpdaterTest, ReadsBothFeedShapes) {
    auto own = Updater::parseFeed(R"({"version": "1.2.0", "page": "https://example.org/1.2.0"})");
    ASSERT_TRUE(own);
    EXPECT_EQ(own->version, QStringLiteral("1.2.0"));
    EXPECT_EQ(own->page, QUrl(QStringLiteral("https://example.org/1.2.0")));

    // The other shape has different keys, and the "v" before the number is dropped: "v0.3.1" is
    // read as "0.3.1".
    auto hosted = Updater::parseFeed(
        R"({"tag_name": "v0.3.1", "html_url": "https://example.org/releases/v0.3.1"})");
    ASSERT_TRUE(hosted);
    EXPECT_EQ(hosted->version, QStringLiteral("0.3.1"));
}

TEST(UpdaterTest, RefusesFeedsWithoutAVersionAndPagesThatAreNotWebPages) {
    EXPECT_FALSE(Updater::parseFeed("not json"));
    // Valid JSON is not enough: the top level must be an object, not an array.
    EXPECT_FALSE(Updater::parseFeed(R"(["1.0"])"));
    EXPECT_FALSE(Updater::parseFeed(R"({"page": "https://example.org"})"));
    EXPECT_FALSE(Updater::parseFeed(R"({"version": "soon"})"));
    // An unusable page does not reject the feed. The version is kept and just the page is left
    // empty.
    auto local = Updater::parseFeed(R"({"version": "2.0", "page": "file:///bin/sh"})");
    ASSERT_TRUE(local);
    EXPECT_TRUE(local->page.isEmpty());
}

TEST(UpdaterTest, ComparesVersionsNumberByNumber) {
    // Compared as text, "1.10" would sort before "1.9"; as numbers, 10 is greater than 9.
    EXPECT_GT(Updater::compareVersions("1.10", "1.9"), 0);
    EXPECT_LT(Updater::compareVersions("0.1.0", "0.2"), 0);
    // Missing parts count as zero, so "1.0" equals "1.0.0".
    EXPECT_EQ(Updater::compareVersions("1.0", "1.0.0"), 0);
    EXPECT_EQ(Updater::compareVersions("v2.1", "2.1"), 0);
}

TEST(UpdaterTest, ReportsANewerVersionWithItsPage) {
    Updater::Release newer{QStringLiteral("0.2.0"), QUrl(QStringLiteral("https://example.org/r"))};
    auto report = Updater::releaseReport(QStringLiteral("0.1.0"), newer);
    EXPECT_EQ(report.text, QStringLiteral("Padwright 0.2.0 is available."));
    EXPECT_EQ(report.page, newer.page);

    auto current = Updater::releaseReport(QStringLiteral("0.2.0"), newer);
    EXPECT_EQ(current.text, QStringLiteral("Padwright is up to date."));
    EXPECT_TRUE(current.page.isEmpty());
}

TEST(UpdaterTest, WithoutAFeedChecksAreNotSetUp) {
    EXPECT_EQ(Updater::notSetUpReport().text, QStringLiteral("Update checks are not set up."));
}

TEST(AboutDialogTest, VersionsFallBackWhenMissing) {
    EXPECT_EQ(AboutDialog::versionText("0.1.0", "7"), QStringLiteral("Version 0.1.0 (7)"));
    // Each empty part has its own fallback, "1.0" for the version and "1" for the build in
    // brackets.
    EXPECT_EQ(AboutDialog::versionText("", ""), QStringLiteral("Version 1.0 (1)"));
}

TEST(AboutDialogTest, TheCreditsEndWithTheDevice) {
    EXPECT_TRUE(AboutDialog::credits().endsWith(QStringLiteral("\nFor Roland SPD-SX drum pads")));
}

} // namespace
} // namespace padwright
