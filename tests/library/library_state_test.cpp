/*
 * Drives a RolandLibrary through a LibraryHarness and checks what it holds, what it stores in
 * preferences and which changes it announces. Tests put stored preferences or card files in place
 * first and only then start the library or open a card, because the library takes those values in
 * at that moment. They then call setters and read the outcome back from the getters, from the
 * harness's in-memory preferences and from the list of changes its own observer records. Watchers
 * lets observers remove each other in the middle of an announcement, and scannedUnsavedChanges
 * gives a second answer to compare with the library's own.
 */
#include "library_harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace padwright::testing {
namespace {

namespace fs = std::filesystem;

using Element = MemoryPreferences::ListElement;

TEST(LibraryState, FirstStartUsesTheDefaultsAndStoresNothing) {
    LibraryHarness h;
    RolandLibrary& library = h.start();
    EXPECT_TRUE(library.autoSaveEnabled());
    EXPECT_EQ(library.autoSaveInterval(), 30.0);
    EXPECT_TRUE(library.backupBeforeSaveEnabled());
    EXPECT_TRUE(library.recentKitSlots().empty());
    // Using a default must not write it back. A write count of zero shows that start() only read
    // these keys, so a missing preference stays missing.
    for (auto key : {RolandLibrary::autoSaveEnabledKey, RolandLibrary::autoSaveIntervalKey,
                     RolandLibrary::backupBeforeSaveKey, RolandLibrary::recentKitsKey})
        EXPECT_EQ(h.platform.preferences.writeCount(key), 0u) << key;
}

TEST(LibraryState, StartsWithNoCardAndNoSelection) {
    LibraryHarness h;
    RolandLibrary& library = h.start();
    EXPECT_TRUE(library.kits().empty());
    EXPECT_TRUE(library.waves().empty());
    EXPECT_FALSE(library.tagList());
    EXPECT_FALSE(library.isLoaded());
    EXPECT_FALSE(library.isExporting());
    EXPECT_FALSE(library.lastError());
    EXPECT_FALSE(library.rootPath());
    EXPECT_FALSE(library.rootURL());
    EXPECT_FALSE(library.copiedPads());
    EXPECT_FALSE(library.copiedWaveIndex());
    EXPECT_FALSE(library.selectedKitSlot());
    // The pad index has no empty state and begins at 0. It is the absent kit slot above that means
    // nothing is selected.
    EXPECT_EQ(library.selectedPadIndex(), 0);
    EXPECT_FALSE(library.showingShortcutsHelp());
    EXPECT_FALSE(library.undoManager().canUndo());
    EXPECT_FALSE(library.hasUnsavedChanges());
}

// The names are spelled out here instead of being compared through the constants, so a changed key
// fails this test. Values already stored under the old name would no longer be found after such a
// change.
TEST(LibraryState, KeysAreTheStoredNames) {
    EXPECT_EQ(RolandLibrary::recentKitsKey, "RolandLibrary.recentKitSlots");
    EXPECT_EQ(RolandLibrary::bookmarkKey, "RolandLibrary.bookmark");
    EXPECT_EQ(RolandLibrary::autoSaveEnabledKey, "RolandLibrary.autoSaveEnabled");
    EXPECT_EQ(RolandLibrary::autoSaveIntervalKey, "RolandLibrary.autoSaveInterval");
    EXPECT_EQ(RolandLibrary::backupBeforeSaveKey, "RolandLibrary.backupBeforeSaveEnabled");
    EXPECT_EQ(RolandLibrary::maxRecentKits, 5);
}

TEST(LibraryState, CreatesTheStagingFolderUnderApplicationSupport) {
    LibraryHarness h;
    RolandLibrary& library = h.start();
    // start() has to create both levels below the application support folder, since the harness is
    // only asked for the folder's location here.
    fs::path expected = h.platform.folders.applicationSupportFolder / "padwright" / "staging";
    EXPECT_EQ(library.stagingDir(), expected);
    EXPECT_TRUE(fs::is_directory(expected));
}

TEST(LibraryState, AStagingFolderThatCannotBeCreatedIsIgnored) {
    LibraryHarness h;
    // A file where the folder should be makes the creation fail.
    writeFile(h.platform.folders.applicationSupportFolder / "padwright", "not a folder");
    // The stored value differs from the default of true. Reading false afterwards therefore proves
    // that start() still reached the preferences after the staging folder failed.
    h.platform.preferences.setBool(RolandLibrary::backupBeforeSaveKey, false);
    RolandLibrary& library = h.start();
    EXPECT_FALSE(fs::is_directory(library.stagingDir()));
    EXPECT_FALSE(library.backupBeforeSaveEnabled()); // initialisation went on
}

TEST(LibraryState, ReadsStoredPreferences) {
    LibraryHarness h;
    h.platform.preferences.setBool(RolandLibrary::autoSaveEnabledKey, false);
    h.platform.preferences.setDouble(RolandLibrary::autoSaveIntervalKey, 60.0);
    h.platform.preferences.setBool(RolandLibrary::backupBeforeSaveKey, false);
    h.platform.preferences.setIntegerList(RolandLibrary::recentKitsKey, {4, 2});
    // The stored values must be in place before start(), which is when the library reads them.
    // Each one differs from its default, so a value that was not read would show.
    RolandLibrary& library = h.start();
    EXPECT_FALSE(library.autoSaveEnabled());
    EXPECT_EQ(library.autoSaveInterval(), 60.0);
    EXPECT_FALSE(library.backupBeforeSaveEnabled());
    EXPECT_EQ(library.recentKitSlots(), (std::vector<std::int64_t>{4, 2}));
}

TEST(LibraryState, StoredValuesOfAnotherTypeReadAsTheDefaults) {
    LibraryHarness h;
    // Nothing is converted between types: the text "60" does not become an interval of 60, and the
    // integer 0 does not become false. A lone integer is not taken as a list of one entry either.
    h.platform.preferences.setRaw(RolandLibrary::autoSaveEnabledKey, std::string("no"));
    h.platform.preferences.setRaw(RolandLibrary::autoSaveIntervalKey, std::string("60"));
    h.platform.preferences.setRaw(RolandLibrary::backupBeforeSaveKey, std::int64_t{0});
    h.platform.preferences.setRaw(RolandLibrary::recentKitsKey, std::int64_t{3});
    RolandLibrary& library = h.start();
    EXPECT_TRUE(library.autoSaveEnabled());
    EXPECT_EQ(library.autoSaveInterval(), 30.0);
    EXPECT_TRUE(library.backupBeforeSaveEnabled());
    EXPECT_TRUE(library.recentKitSlots().empty());
}

TEST(LibraryState, AStoredIntervalThatIsNotAPositiveNumberCountsAsThirtySeconds) {
    // NaN and infinity need their own handling. Every ordered comparison with NaN is false, so a
    // check for "zero or less" alone would let it through, and infinity passes any test for being
    // positive. A new harness per value is needed because the interval is read at start.
    for (double stored : {0.0, -5.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        LibraryHarness h;
        h.platform.preferences.setDouble(RolandLibrary::autoSaveIntervalKey, stored);
        EXPECT_EQ(h.start().autoSaveInterval(), 30.0) << stored;
    }
}

TEST(LibraryState, PreferenceAssignmentsStoreEveryTime) {
    LibraryHarness h;
    RolandLibrary& library = h.start();
    auto& prefs = h.platform.preferences;

    library.setAutoSaveInterval(15);
    // This assertion stops the test when nothing was stored, because the next line dereferences
    // the pointer. The argument 15 is an integer, so the type check then confirms that a double
    // reaches the preferences; a value of another type would read as the default at the next
    // start.
    ASSERT_NE(prefs.raw(RolandLibrary::autoSaveIntervalKey), nullptr);
    EXPECT_TRUE(std::holds_alternative<double>(*prefs.raw(RolandLibrary::autoSaveIntervalKey)));
    EXPECT_EQ(prefs.doubleValue(RolandLibrary::autoSaveIntervalKey), 15.0);
    EXPECT_EQ(library.autoSaveInterval(), 15.0);

    library.setAutoSaveEnabled(false);
    EXPECT_EQ(prefs.boolValue(RolandLibrary::autoSaveEnabledKey), false);
    EXPECT_FALSE(library.autoSaveEnabled());

    library.setBackupBeforeSaveEnabled(false);
    EXPECT_EQ(prefs.boolValue(RolandLibrary::backupBeforeSaveKey), false);

    // The value already held is stored again.
    library.setAutoSaveInterval(15);
    library.setAutoSaveEnabled(false);
    library.setBackupBeforeSaveEnabled(false);
    EXPECT_EQ(prefs.writeCount(RolandLibrary::autoSaveIntervalKey), 2u);
    EXPECT_EQ(prefs.writeCount(RolandLibrary::autoSaveEnabledKey), 2u);
    EXPECT_EQ(prefs.writeCount(RolandLibrary::backupBeforeSaveKey), 2u);
    // Repeating a value is announced as well as stored, so observers hear of both assignments
    // although the second one changes nothing.
    EXPECT_EQ(h.changesOf(Field::autoSaveInterval).size(), 2u);
}

// One call of noteRecentKit: the list stored before start, the slot noted, and the list expected
// in memory and in the preferences alike.
struct RecentCase {
    std::vector<std::int64_t> before;
    std::int64_t slot;
    std::vector<std::int64_t> after;
};

// The slot is removed wherever it occurs, put in front, and the list is cut to maxRecentKits. With
// {1, 4, 1} and slot 1, both old entries go and {1, 4} remains. With {1, 2, 3, 4, 5} and slot 9
// there would be six entries, so the last one, 5, drops off.
TEST(LibraryState, NoteRecentKitMovesTheSlotToTheFront) {
    const RecentCase cases[] = {
        {{5, 3, 7}, 3, {3, 5, 7}}, {{1, 2, 3, 4, 5}, 9, {9, 1, 2, 3, 4}},       {{2}, 2, {2}}, {{}, 0, {0}},
        {{1, 4, 1}, 1, {1, 4}},    {{1, 2, 3, 4, 5, 6, 7}, 8, {8, 1, 2, 3, 4}}, // a long stored list is
                                                                                // trimmed
    };
    for (const auto& c : cases) {
        LibraryHarness h;
        h.platform.preferences.setIntegerList(RolandLibrary::recentKitsKey, c.before);
        RolandLibrary& library = h.start();
        library.noteRecentKit(c.slot);
        EXPECT_EQ(library.recentKitSlots(), c.after);
        EXPECT_EQ(h.platform.preferences.integerList(RolandLibrary::recentKitsKey), c.after);
        // Exactly one change is announced per call, even for {2} with slot 2, where the list ends
        // up as it was.
        EXPECT_EQ(h.changesOf(Field::recentKitSlots).size(), 1u);
    }
}

// Loading neither trims nor removes duplicates: seven entries with a repeated 6 come back
// unchanged, although the limit is five. Only noting a kit brings a list into shape.
TEST(LibraryState, LoadRecentKitsKeepsTheStoredListAsItIs) {
    LibraryHarness h;
    std::vector<std::int64_t> seven{7, 6, 6, 4, 3, 2, 1};
    h.platform.preferences.setIntegerList(RolandLibrary::recentKitsKey, seven);
    EXPECT_EQ(h.start().recentKitSlots(), seven);
}

TEST(LibraryState, ARecentListWithTextReadsAsEmpty) {
    LibraryHarness h;
    // One element of the wrong type discards the whole list. The integers 1 and 3 on either side
    // of the text are not kept.
    h.platform.preferences.setRaw(RolandLibrary::recentKitsKey,
                                  std::vector<Element>{std::int64_t{1}, std::string("two"), std::int64_t{3}});
    EXPECT_TRUE(h.start().recentKitSlots().empty());
}

TEST(LibraryState, ViewAssignmentsAreAnnounced) {
    LibraryHarness h;
    RolandLibrary& library = h.start();
    library.setSelectedKitSlot(4);
    library.setSelectedPadIndex(3);
    library.setCopiedWaveIndex(205);
    library.setShowingShortcutsHelp(true);
    library.setLastError(std::string("oops"));
    EXPECT_EQ(library.selectedKitSlot(), 4);
    EXPECT_EQ(library.selectedPadIndex(), 3);
    EXPECT_EQ(library.copiedWaveIndex(), 205);
    EXPECT_TRUE(library.showingShortcutsHelp());
    EXPECT_EQ(library.lastError(), "oops");
    std::vector<Field> fields;
    for (const Change& change : h.changes)
        fields.push_back(change.field);
    // Comparing the complete list checks the order and also that there is nothing extra: starting
    // the library leaves no entries, and one assignment gives exactly one change.
    EXPECT_EQ(fields,
              (std::vector<Field>{Field::selectedKitSlot, Field::selectedPadIndex, Field::copiedWaveIndex,
                                  Field::showingShortcutsHelp, Field::lastError}));
}

TEST(LibraryState, ASubscriptionEndsWithItsToken) {
    LibraryHarness h;
    RolandLibrary& library = h.start();
    int calls = 0;
    {
        // The token lives only inside this block, so the assignment to 1 is heard and the
        // assignment to 2 is not.
        Subscription s = library.subscribe([&](const Change&) { ++calls; });
        library.setSelectedPadIndex(1);
    }
    library.setSelectedPadIndex(2);
    EXPECT_EQ(calls, 1);
    // A token may outlive its library.
    Subscription late = library.subscribe([&](const Change&) { ++calls; });
    // The harness gives up its own token and then the library, which leaves `late` as the token
    // whose library is gone. Resetting it must neither reach into the destroyed object nor call
    // the observer.
    h.subscription.reset();
    h.library.reset();
    late.reset();
    EXPECT_EQ(calls, 1);
}

// Observers named by letters, each held by a heap object that a callback may destroy, as a
// view that deletes another view would. Every call appends the observer's letter to the log.
struct Watchers {
    // Destroying a Watcher also destroys its token, which is what ends its subscription. It lives
    // on the heap so that its address, captured by the callback, stays the same while the map
    // around it changes.
    struct Watcher {
        char letter;
        Watchers* all;
        Subscription subscription;
        std::function<void(Watchers&)> onFirstCall;
    };

    explicit Watchers(RolandLibrary& library) : library(library) {}

    void add(char letter, std::function<void(Watchers&)> onFirstCall = {}) {
        // The watcher starts with an empty subscription because the callback needs its address,
        // which exists only after this allocation. Moving the unique_ptr into the map later moves
        // just the pointer, so the captured address stays valid.
        auto watcher = std::make_unique<Watcher>(Watcher{letter, this, {}, std::move(onFirstCall)});
        Watcher* w = watcher.get();
        w->subscription = library.subscribe([w](const Change&) {
            // The letter is logged before the action runs, so an observer that destroys itself
            // still appears in the round. Exchanging the action for null makes it run on the first
            // call only; the second round then shows the lasting effect.
            w->all->log += w->letter;
            // The action may destroy this watcher, so it runs from a local copy and last.
            auto action = std::exchange(w->onFirstCall, nullptr);
            if (action)
                action(*w->all);
        });
        // Assigning to a letter already in the map would destroy the watcher stored there. The
        // case that replaces c therefore removes the old one first.
        watchers[letter] = std::move(watcher);
    }
    void destroy(char letter) { watchers.erase(letter); }

    RolandLibrary& library;
    std::map<char, std::unique_ptr<Watcher>> watchers;
    std::string log;
};

// An observer removed during a round is skipped if its turn has not come, while one added during a
// round waits for the next. When b destroys c and subscribes d, the first round logs "ab", because
// c is gone and d is too new, and the second logs "abd". Observers are called in the order they
// subscribed.
TEST(LibraryState, ObserversChangedDuringARoundTakeEffectAtOnce) {
    struct Case {
        const char* name;
        char actor;
        std::function<void(Watchers&)> action;
        const char* firstRound;
        const char* secondRound;
    };
    const Case cases[] = {
        {"a destroys b", 'a', [](Watchers& w) { w.destroy('b'); }, "ac", "ac"},
        {"a destroys itself", 'a', [](Watchers& w) { w.destroy('a'); }, "abc", "bc"},
        {"b destroys a, already called", 'b', [](Watchers& w) { w.destroy('a'); }, "abc", "bc"},
        {"a destroys every other", 'a', [](Watchers& w) { w.destroy('b'), w.destroy('c'); }, "a", "a"},
        {"c destroys everyone", 'c', [](Watchers& w) { w.watchers.clear(); }, "abc", ""},
        {"a ends b's subscription only", 'a', [](Watchers& w) { w.watchers['b']->subscription.reset(); }, "ac", "ac"},
        {"a subscribes d", 'a', [](Watchers& w) { w.add('d'); }, "abc", "abcd"},
        {"b destroys c and subscribes d", 'b', [](Watchers& w) { w.destroy('c'), w.add('d'); }, "ab", "abd"},
        {"c destroys itself and subscribes a new c", 'c', [](Watchers& w) { w.destroy('c'), w.add('c'); }, "abc", "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LibraryHarness h;
        RolandLibrary& library = h.start();
        // Declared after the harness, so it is destroyed before the library that its reference and
        // its tokens belong to.
        Watchers w(library);
        // Adding the letters in this order fixes the calling order that the expected logs rely on.
        // Only the acting observer receives an action; the others get an empty function, which the
        // callback checks for.
        for (char letter : {'a', 'b', 'c'})
            w.add(letter, letter == c.actor ? c.action : nullptr);
        library.setSelectedPadIndex(1);
        EXPECT_EQ(w.log, c.firstRound);
        w.log.clear();
        library.setSelectedPadIndex(2);
        EXPECT_EQ(w.log, c.secondRound);
        // The harness's own observer, subscribed first, heard both rounds.
        EXPECT_EQ(h.changes.size(), 2u);
    }
}

TEST(LibraryState, BackupFolderIsInDocuments) {
    LibraryHarness h;
    EXPECT_EQ(h.start().backupFolder(), h.platform.folders.documentsFolder / "Padwright Backup");
}

// ---- queries ----

TEST(LibraryQueries, SelectedPadNeedsAnExistingKitAndPad) {
    LibraryHarness h;
    RolandLibrary& library = h.openStandardCard();
    EXPECT_FALSE(library.selectedPad()); // nothing selected

    library.setSelectedKitSlot(0);
    library.setSelectedPadIndex(2);
    auto pad = library.selectedPad();
    ASSERT_TRUE(pad);
    EXPECT_EQ(pad->index, 2);
    EXPECT_EQ(pad->wave(), 200);

    // Pads are counted from 0, so with 15 pads the last valid index is 14 and 15 is the first one
    // outside the range. The negative index below covers the other end.
    library.setSelectedPadIndex(15); // the pad count
    EXPECT_FALSE(library.selectedPad());
    library.setSelectedPadIndex(-1);
    EXPECT_FALSE(library.selectedPad());
    // Back to a pad that exists in kit 0, so that the missing kit is the only reason for the empty
    // result below.
    library.setSelectedPadIndex(0);
    library.setSelectedKitSlot(42); // no such kit
    EXPECT_FALSE(library.selectedPad());
}

TEST(LibraryQueries, SelectedPadWaveIsTheSampleOnThePad) {
    LibraryHarness h;
    RolandLibrary& library = h.openStandardCard();
    library.setSelectedKitSlot(0);
    library.setSelectedPadIndex(1);
    ASSERT_TRUE(library.selectedPadWave());
    EXPECT_EQ(library.selectedPadWave()->globalIndex(), 1);
    EXPECT_EQ(library.selectedPadWave()->name(), "Snare");

    // A pad can exist without a sample. Here selectedPad() would still find the pad, but -1 is no
    // sample number, so the lookup of its wave comes back empty.
    library.setSelectedPadIndex(3); // Wv is -1
    EXPECT_FALSE(library.selectedPadWave());
    library.setPadWave(0, 3, 999); // a sample that is not loaded
    EXPECT_FALSE(library.selectedPadWave());
}

TEST(LibraryQueries, WaveFindsBySampleNumber) {
    LibraryHarness h;
    RolandLibrary& library = h.openStandardCard();
    ASSERT_TRUE(library.wave(200));
    EXPECT_EQ(library.wave(200)->name(), "Loop");
    EXPECT_FALSE(library.wave(2));
    EXPECT_FALSE(library.wave(-1));
    EXPECT_EQ(library.findKit(1)->name(), "Jazz");
    // An unknown slot gives a null pointer from findKit, whereas wave() above answers an unknown
    // number with an empty result.
    EXPECT_EQ(library.findKit(2), nullptr);
}

TEST(LibraryQueries, UnsavedChangesFollowTheDirtyMarks) {
    LibraryHarness h;
    RolandLibrary& library = h.openStandardCard();
    EXPECT_FALSE(library.hasUnsavedChanges());
    library.renameTag(0, "Bass Drum");
    EXPECT_TRUE(library.hasUnsavedChanges());

    // A separate harness for each kind of edit keeps the dirty marks apart. On a shared library
    // the renamed tag would already make the answer true, and a missing kit or sample mark would
    // go unnoticed.
    LibraryHarness kitCase;
    kitCase.openStandardCard().setKitLevel(1, 50);
    EXPECT_TRUE(kitCase.library->hasUnsavedChanges());

    LibraryHarness waveCase;
    waveCase.openStandardCard().setWaveTag(200, 1);
    EXPECT_TRUE(waveCase.library->hasUnsavedChanges());
}

TEST(LibraryQueries, ASampleWaitingForDeletionIsAnUnsavedChange) {
    LibraryHarness h;
    RolandLibrary& library = h.openStandardCard();
    library.deleteWave(200);
    ASSERT_EQ(library.pendingDeletions().size(), 1u);
    // No remaining sample is marked dirty after the deletion, so the pending deletion alone has to
    // account for the unsaved change.
    for (const Wave& wave : library.waves())
        EXPECT_FALSE(wave.isDirty);
    EXPECT_TRUE(library.hasUnsavedChanges());
}

// What hasUnsavedChanges stands for, by a plain scan of the state.
bool scannedUnsavedChanges(const RolandLibrary& library) {
    for (const Kit& kit : library.kits())
        if (kit.isDirty)
            return true;
    for (const Wave& wave : library.waves())
        if (wave.isDirty)
            return true;
    // There is no tag list until a card is open, so its presence is tested before its mark is
    // read.
    return (library.tagList() && library.tagList()->isDirty) || !library.pendingDeletions().empty();
}

// Seeded sequences of every operation that marks or clears a kit, sample or tag list, with saves
// that run while editing goes on; after each step the answer must be the plain scan's. Values
// come from small sets, so edits often repeat a value (changing nothing) and saves often leave
// everything clean, where a count that drifted shows.
TEST(LibraryQueries, UnsavedChangesStayExactThroughAnyMixOfOperations) {
    // Fixed seeds make a failure repeatable, and the trace names the one that failed. The sequence
    // belongs to one toolchain, since the standard leaves open how uniform_int_distribution turns
    // random bits into numbers.
    for (unsigned seed : {11u, 12u, 13u, 14u, 15u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // In manual mode a save advances only when the steps below run the background work and
        // deliver its results. Edits, undo and further saves can therefore fall between the stages
        // of one save.
        LibraryHarness h(TestBackgroundWork::Mode::manual);
        RolandLibrary& library = h.openStandardCard();
        library.setBackupBeforeSaveEnabled(false);
        writeFile(h.temp / "new.wav", "RIFF");
        std::mt19937 random(seed);
        // Gives a number from 0 to n - 1, so n must be at least 1; with 0 the unsigned subtraction
        // would wrap to a huge upper bound.
        auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
        // An existing kit or sample most of the time, sometimes one that does not exist.
        auto kitSlot = [&]() -> std::int64_t {
            // The test for an empty list comes first and short-circuits, which keeps pick from
            // being called with 0. Otherwise one draw in eight yields the fixed slot, and the rest
            // take the slot of a kit present at that moment.
            const auto& kits = library.kits();
            return kits.empty() || pick(8) == 0 ? 7 : kits[pick(kits.size())].slot;
        };
        auto waveNumber = [&]() -> std::int64_t {
            const auto& waves = library.waves();
            return waves.empty() || pick(8) == 0 ? 777 : waves[pick(waves.size())].globalIndex();
        };
        // The entries capture by reference and look up kits and samples when they run, so they
        // follow the current state instead of the one at set-up. After "reload" they still use the
        // same `library` reference, which requires h.open to keep that object alive.
        const std::vector<std::pair<std::string, std::function<void()>>> operations = {
            {"kit level", [&] { library.setKitLevel(kitSlot(), static_cast<double>(pick(3))); }},
            {"pad level", [&] { library.setPadLevel(kitSlot(), static_cast<std::int64_t>(pick(3)), static_cast<double>(pick(2))); }},
            {"paste pads", [&] { library.copyPads(kitSlot()); library.pastePads(kitSlot()); }},
            {"duplicate kit", [&] { library.duplicateKit(kitSlot(), pick(2) == 0); }},
            {"remove kit", [&] { library.removeKits(kitSlot()); }},
            {"rename sample", [&] { library.renameWave(waveNumber(), pick(2) == 0 ? "A" : "B"); }},
            {"sample tag", [&] { library.setWaveTag(waveNumber(), static_cast<std::int64_t>(pick(2))); }},
            {"delete sample", [&] { library.deleteWave(waveNumber()); }},
            {"import", [&] { library.importSample(h.temp / "new.wav", "New", 0, {}); }},
            {"rename tag", [&] { library.renameTag(static_cast<std::int64_t>(pick(2)), pick(2) == 0 ? "X" : "Y"); }},
            {"undo", [&] { library.undoManager().undo(); }},
            {"redo", [&] { library.undoManager().redo(); }},
            {"start a save", [&] { library.save({}); }},
            {"run the background", [&] { h.platform.background.runAll(); }},
            {"deliver results", [&] { h.platform.mainQueue.pump(); }},
            {"end the event", [&] { library.undoManager().endGroup(); }},
            {"reload", [&] { h.open(h.cardFolder()); }},
        };
        for (int step = 0; step < 300; ++step) {
            const auto& [name, run] = operations[pick(operations.size())];
            run();
            // Stopping at the first difference points to the step that caused it. Any later step
            // would start from an answer that was already wrong.
            ASSERT_EQ(library.hasUnsavedChanges(), scannedUnsavedChanges(library))
                << "after step " << step << ": " << name;
        }
        // Everything saved: nothing is unsaved.
        h.platform.background.runAll();
        h.platform.mainQueue.pump();
        // The two calls above finish any save still under way. Such a save may have begun before
        // the last edits and so would not cover them; this one begins after every edit, with
        // nothing else running.
        library.save({});
        h.platform.background.runAll();
        h.platform.mainQueue.pump();
        EXPECT_FALSE(library.hasUnsavedChanges());
        EXPECT_FALSE(scannedUnsavedChanges(library));
    }
}

TEST(LibraryQueries, AudioOfASavedSampleIsOnTheCard) {
    LibraryHarness h;
    CardBuilder card = CardBuilder::standard(h.cardFolder());
    // The sample numbers used below combine the two arguments: 2 and 1 give 201. The entries cover
    // a normal path, an empty one, one that climbs out of the audio folder, an absolute one and
    // none at all.
    card.wave(2, 1, {.name = "Kick2", .path = "02/kick.wav"})
        .wave(2, 2, {.name = "Empty", .path = ""})
        .wave(2, 3, {.name = "Escape", .path = "02/../../secret.wav"})
        .wave(2, 4, {.name = "Absolute", .path = "/etc/passwd"})
        .wave(2, 5, {.name = "NoPath"});
    RolandLibrary& library = h.open(h.cardFolder());
    const fs::path root = *library.rootURL();
    EXPECT_EQ(library.audioURL(*library.wave(201)), root / "WAVE" / "DATA" / "02" / "kick.wav");
    EXPECT_FALSE(library.audioURL(*library.wave(202)));
    // From DATA, "02/../../secret.wav" goes into 02, back to DATA and up to WAVE, so it ends
    // outside DATA and gives no URL. An absolute path is refused too, because it would ignore the
    // card's root.
    EXPECT_FALSE(library.audioURL(*library.wave(203)));
    EXPECT_FALSE(library.audioURL(*library.wave(204)));
    // Without a Path entry, the location is built from the folder 02 and the sample's name plus
    // ".wav". This differs from an empty Path, which gives no URL.
    EXPECT_EQ(library.audioURL(*library.wave(205)), root / "WAVE" / "DATA" / "02" / "NoPath.wav");
}

TEST(LibraryQueries, AudioOfAPendingSampleIsOnlyItsStagedCopy) {
    LibraryHarness h;
    RolandLibrary& library = h.openStandardCard();
    // This is a copy, so the mark set below does not touch the library's own sample. Its stored
    // path still belongs to sample 200, which shows that a pending sample does not fall back to
    // the card's folder.
    Wave pending = *library.wave(200);
    pending.isPending = true;
    EXPECT_FALSE(library.audioURL(pending)); // no staged entry, although a card is open
}

TEST(LibraryQueries, NoAudioWithoutACard) {
    LibraryHarness h;
    RolandLibrary& library = h.start();
    Wave wave;
    // The node carries a usable relative path, so the empty result can only come from the missing
    // card root.
    wave.node = SpdNode::container("WvPrm", {SpdNode::leaf("Path", "02/kick.wav")});
    EXPECT_FALSE(library.audioURL(wave));
}

} // namespace
} // namespace padwright::testing
