/*
 * Checks typed settings kept in an INI file: what a setter writes, how it is spelled in the file,
 * and which getters accept it again. Getters return an optional, which is empty for a missing key
 * and for a value of the wrong type alike. Tests either write through the preferences object or
 * prepare a file with written and open that, since values read from text take a different route
 * from values set in the same run.
 */
#include "platform/qt_preferences.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace padwright {
namespace {

// GoogleTest builds a new fixture for each test, so each gets its own temporary folder and no
// settings carry over.
class QtPreferencesTest : public ::testing::Test {
protected:
    QString file(const char* name = "settings.conf") const { return folder.filePath(name); }

    // Writes an INI file as another program (or a hand edit) would.
    QString written(const QByteArray& lines) const {
        QString path = file("written.conf");
        QFile out(path);
        // An EXPECT rather than an ASSERT, because the fatal form returns without a value and
        // cannot be used in a function that returns one.
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        // QSettings keeps keys without a group under General. The dots in the test keys do not
        // make groups; only a slash would. The file is closed and flushed when out goes away at
        // the return, before a test opens the path.
        out.write("[General]\n" + lines);
        return path;
    }

    QByteArray contents(const QString& path) const {
        QFile in(path);
        EXPECT_TRUE(in.open(QIODevice::ReadOnly));
        return in.readAll();
    }

    QTemporaryDir folder;
};

TEST_F(QtPreferencesTest, ValuesReadBackWithTheirTypes) {
    QtPreferences preferences(file());
    preferences.setBool("RolandLibrary.autoSaveEnabled", false);
    preferences.setDouble("RolandLibrary.autoSaveInterval", 15.0);
    preferences.setInteger("ContentView.lastSelectedKitSlot", 42);
    preferences.setIntegerList("RolandLibrary.recentKitSlots", {3, 5, 7});
    preferences.setBytes("RolandLibrary.bookmark", Bytes{'/', 'c', 'a', 'r', 'd'});

    // Comparing the optional with false also fails when the value is absent, so a lost setting
    // cannot pass for a stored false.
    EXPECT_EQ(preferences.boolValue("RolandLibrary.autoSaveEnabled"), false);
    EXPECT_EQ(preferences.doubleValue("RolandLibrary.autoSaveInterval"), 15.0);
    EXPECT_EQ(preferences.integerValue("ContentView.lastSelectedKitSlot"), 42);
    EXPECT_EQ(preferences.integerList("RolandLibrary.recentKitSlots"),
              (std::vector<std::int64_t>{3, 5, 7}));
    EXPECT_EQ(preferences.bytesValue("RolandLibrary.bookmark"), (Bytes{'/', 'c', 'a', 'r', 'd'}));
}

TEST_F(QtPreferencesTest, WritesReachTheFileAtOnceUnderTheirOwnKeys) {
    QtPreferences preferences(file());
    preferences.setBytes("RolandLibrary.bookmark", Bytes{'/', 't', 'm', 'p', '/', 'x'});
    preferences.setBool("RolandLibrary.backupBeforeSaveEnabled", true);
    preferences.setIntegerList("RolandLibrary.recentKitSlots", {1, 2});

    // Read while the preferences object is still alive, so the text cannot come from a write made
    // at its destruction.
    QByteArray text = contents(file());
    // QSettings spells a byte array this way in INI files, which is what keeps bytes apart from
    // plain text when read back.
    EXPECT_TRUE(text.contains("RolandLibrary.bookmark=@ByteArray(/tmp/x)")) << text.constData();
    EXPECT_TRUE(text.contains("RolandLibrary.backupBeforeSaveEnabled=true")) << text.constData();
    EXPECT_TRUE(text.contains("RolandLibrary.recentKitSlots=1, 2")) << text.constData();
}

// A text store keeps no types: each value is read back from the text that spells it.
TEST_F(QtPreferencesTest, ValuesWrittenAsTextReadAsTheirTypes) {
    QtPreferences preferences(written("a.flag=true\n"
                                      "a.off=false\n"
                                      "a.seconds=60\n"
                                      "a.fraction=2.5\n"
                                      "a.slot=7\n"
                                      "a.list=5, 3, 7\n"
                                      "a.one=4\n"
                                      "a.bytes=@ByteArray(/Volumes/SPD)\n"));
    EXPECT_EQ(preferences.boolValue("a.flag"), true);
    EXPECT_EQ(preferences.boolValue("a.off"), false);
    EXPECT_EQ(preferences.doubleValue("a.seconds"), 60.0);
    EXPECT_EQ(preferences.doubleValue("a.fraction"), 2.5);
    EXPECT_EQ(preferences.integerValue("a.slot"), 7);
    // The order is that of the file; the list is not sorted.
    EXPECT_EQ(preferences.integerList("a.list"), (std::vector<std::int64_t>{5, 3, 7}));
    // A single number has no comma, so QSettings reads it as a plain string and not as a string
    // list. It must still come back as a list of one.
    EXPECT_EQ(preferences.integerList("a.one"), (std::vector<std::int64_t>{4}));
    std::string path = "/Volumes/SPD";
    EXPECT_EQ(preferences.bytesValue("a.bytes"), Bytes(path.begin(), path.end()));
}

TEST_F(QtPreferencesTest, WrongTypesReadAsAbsent) {
    QtPreferences preferences(written("a.flag=true\n"
                                      "a.seconds=60\n"
                                      "a.fraction=2.5\n"
                                      "a.word=later\n"
                                      "a.mixed=3, x, 5\n"
                                      "a.bytes=@ByteArray(abc)\n"));
    struct Case {
        const char* key;
        // What each getter is expected to find. The text 60 counts as a double, an integer and a
        // one-item list, while 2.5 counts only as a double. In "3, x, 5" one bad item makes the
        // whole list absent instead of leaving 3 and 5.
        bool asBool, asDouble, asInteger, asList, asBytes;
    };
    const Case cases[] = {
        {"a.flag", true, false, false, false, false},
        {"a.seconds", false, true, true, true, false},
        {"a.fraction", false, true, false, false, false},
        {"a.word", false, false, false, false, false},
        {"a.mixed", false, false, false, false, false},
        {"a.bytes", false, false, false, false, true},
        {"a.missing", false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(preferences.boolValue(c.key).has_value(), c.asBool);
        EXPECT_EQ(preferences.doubleValue(c.key).has_value(), c.asDouble);
        EXPECT_EQ(preferences.integerValue(c.key).has_value(), c.asInteger);
        EXPECT_EQ(preferences.integerList(c.key).has_value(), c.asList);
        EXPECT_EQ(preferences.bytesValue(c.key).has_value(), c.asBytes);
    }
}

TEST_F(QtPreferencesTest, ValuesOfOtherTypesStoredInThisRunReadAsAbsent) {
    QtPreferences preferences(file());
    // The byte '1' could be converted to true or to the number 1, and a flag to 1 or 0. The
    // getters must refuse such conversions for values that have not been through the file's text.
    preferences.setBytes("k.bytes", Bytes{'1'});
    preferences.setBool("k.flag", true);
    preferences.setIntegerList("k.list", {1, 2});
    EXPECT_FALSE(preferences.boolValue("k.bytes"));
    EXPECT_FALSE(preferences.integerValue("k.bytes"));
    EXPECT_FALSE(preferences.doubleValue("k.flag"));
    EXPECT_FALSE(preferences.integerValue("k.flag"));
    EXPECT_FALSE(preferences.bytesValue("k.list"));
    EXPECT_FALSE(preferences.boolValue("k.list"));
}

TEST_F(QtPreferencesTest, AnEmptyListReadsAsAbsent) {
    QtPreferences preferences(file());
    preferences.setIntegerList("RolandLibrary.recentKitSlots", {});
    // A caller therefore cannot tell a stored empty list from a key that was never set.
    EXPECT_FALSE(preferences.integerList("RolandLibrary.recentKitSlots"));
}

TEST_F(QtPreferencesTest, TextValuesAreOnlyText) {
    QtPreferences preferences(written("Updater.releaseFeed=https://example.org/feed.json\n"
                                      "a.bytes=@ByteArray(abc)\n"));
    EXPECT_EQ(preferences.textValue("Updater.releaseFeed"),
              QStringLiteral("https://example.org/feed.json"));
    // Bytes are not handed out as text, even when they would be readable as such.
    EXPECT_FALSE(preferences.textValue("a.bytes"));
    EXPECT_FALSE(preferences.textValue("a.missing"));
}

// The application's own settings live under organization and application "Padwright".
TEST_F(QtPreferencesTest, TheApplicationSettingsAreThoseOfPadwright) {
    // Built without a path, unlike in the other tests, so it uses the application's own location.
    // Only the names are checked and no value is set.
    QtPreferences preferences;
    EXPECT_EQ(preferences.settings().organizationName(), QStringLiteral("Padwright"));
    EXPECT_EQ(preferences.settings().applicationName(), QStringLiteral("Padwright"));
}

} // namespace
} // namespace padwright
