#pragma once

#include "format/kit.h"
#include "format/spd_document.h"
#include "format/wave.h"
#include "library/library_error.h"
#include "library/ports.h"
#include "library/undo_manager.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace padwright {

// One use of a sample by a kit pad.
struct WaveUsage {
    std::int64_t kitSlot = 0;
    std::string kitName;
    std::int64_t padIndex = 0;
    bool isSub = false; // the pad's sub sound (SubWv) rather than its main sound (Wv)

    // "12-3-false": slot, pad index and isSub; the name is not part of it.
    std::string id() const;

    friend bool operator==(const WaveUsage&, const WaveUsage&) = default;
};

// The observable fields of RolandLibrary.
enum class Field {
    kits,
    waves,
    tagList,
    isLoaded,
    isExporting,
    lastError,
    rootPath,
    pendingDeletions,
    copiedPads,
    copiedWaveIndex,
    selectedKitSlot,
    selectedPadIndex,
    recentKitSlots,
    autoSaveEnabled,
    autoSaveInterval,
    backupBeforeSaveEnabled,
    showingShortcutsHelp,
    opening,
};

// What changed. For kits (ids are slots), waves (globalIndex values), pendingDeletions
// (globalIndex values) and tagList (tag indices) the change can name elements; every other
// field, and any reload, reports reset.
struct Change {
    enum class Kind {
        reset,    // the field's whole value may differ
        updated,  // the named elements changed in place; membership and order are unchanged
        inserted, // the named elements were added at their sorted places
        removed,  // the named elements were removed; the others keep their order
    };

    Field field;
    Kind kind = Kind::reset;
    std::vector<std::int64_t> ids;
};

// What an open in the background shares with the threads that read the card, and what it reads
// into (both defined in library_loading.cpp).
struct OpenControl;
struct CardRead;

// Keeps an observer registered; destroying it (or calling reset) unregisters it. It may outlive
// the library.
class Subscription {
public:
    Subscription() = default;
    Subscription(Subscription&&) noexcept = default;
    Subscription& operator=(Subscription&&) noexcept = default;
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { reset(); }

    void reset();

private:
    friend class RolandLibrary;
    struct Registry;
    Subscription(std::weak_ptr<Registry> registry, std::uint64_t id)
        : registry_(std::move(registry)), id_(id) {}

    std::weak_ptr<Registry> registry_;
    std::uint64_t id_ = 0;
};

// The one model object: the open card, its documents, the selection, the clipboards, the undo
// history, the preferences and the autosave timer. Everything runs on the main thread. Every
// change of an observable field is announced to the subscribers right after it is made.
//
// Lists are kept sorted: kits by ascending slot, waves by ascending globalIndex (stable sorts).
// Lookups by identity take the first match in list order.
//
// Asynchronous operations take a Completion that runs on the main queue with the result or the
// failure's user-facing text (Result in library_error.h).
class RolandLibrary {
public:
    // The three wavelist files as a save wrote them, with the samples they list, so that a
    // save in which no sample changed writes the same bytes again without building them.
    struct WavelistFiles {
        std::uint64_t wavesRevision = 0; // of the sample list they were built from
        std::int64_t tagCount = 0;
        std::string byName, byTagNumber, byTagName;
    };

    // The results of a save: the documents exactly as written.
    struct ExportResult {
        std::map<std::int64_t, SpdDocument> updatedWaveDocs; // by globalIndex
        std::map<std::int64_t, SpdDocument> updatedKitDocs;  // by kit slot
        std::optional<SpdDocument> updatedTagListDoc;        // only when the tag list was written
        std::shared_ptr<const WavelistFiles> wavelists;      // the wavelists written
    };

    // What a save works on, copied on the main thread when it starts.
    struct SaveSnapshot {
        std::filesystem::path root;
        std::map<std::int64_t, Wave> pendingDeletions;
        std::vector<Wave> waves; // the dirty samples, in list order
        std::vector<Kit> kits;   // the dirty kits, in list order
        std::optional<TagList> tagList;
        // The whole sample list, shared with the library rather than copied: the library copies
        // it before its next change of the list while a save holds it. None when wavelists is set.
        std::shared_ptr<const std::vector<Wave>> allWaves;
        std::uint64_t wavesRevision = 0;
        std::int64_t tagCount = 0;
        // The wavelists of the last save, when the samples and the tag count are still the ones
        // they were built from.
        std::shared_ptr<const WavelistFiles> wavelists;
        std::map<std::int64_t, SpdDocument> waveDocs;
        std::map<std::int64_t, SpdDocument> kitDocs;
        std::optional<SpdDocument> tagListDoc;
        std::map<std::int64_t, std::filesystem::path> stagedAudioFiles;
        bool backupBeforeSave = true;
        std::filesystem::path backupDestination;
        // The worker threads the save may spread its work over; none: the saving thread alone.
        BackgroundWork* workers = nullptr;
    };

    // What a kit export works on, copied on the main thread when it starts.
    struct KitExportSnapshot {
        std::filesystem::path target;
        std::filesystem::path root;
        Kit kit;
        std::vector<Wave> waves; // the samples the kit uses, in list order
        std::optional<SpdDocument> kitDoc;
        std::map<std::int64_t, SpdDocument> waveDocs;
        std::map<std::int64_t, std::filesystem::path> stagedAudioFiles;
    };

    using Observer = std::function<void(const Change&)>;

    // How far the open running in the background has come.
    struct OpenProgress {
        std::filesystem::path folder;         // the folder being opened
        std::size_t filesRead = 0;            // kit, sample-parameter and tag-list files read
        std::optional<std::size_t> fileCount; // how many there are, once every folder is listed
    };

    // User-defaults keys and limits.
    static constexpr std::string_view recentKitsKey = "RolandLibrary.recentKitSlots";
    static constexpr int maxRecentKits = 5;
    static constexpr std::string_view bookmarkKey = "RolandLibrary.bookmark";
    static constexpr std::string_view autoSaveEnabledKey = "RolandLibrary.autoSaveEnabled";
    static constexpr std::string_view autoSaveIntervalKey = "RolandLibrary.autoSaveInterval";
    static constexpr std::string_view backupBeforeSaveKey = "RolandLibrary.backupBeforeSaveEnabled";
    static constexpr double defaultAutoSaveInterval = 30.0;
    // Kit slots run from 0 to 999.
    static constexpr std::int64_t kitSlotCount = 1000;

    // Creates the staging folder (a failure is ignored), reads the preferences, starts autosave
    // when it is on, and loads the recent kits.
    explicit RolandLibrary(LibraryServices services);
    ~RolandLibrary();
    RolandLibrary(const RolandLibrary&) = delete;
    RolandLibrary& operator=(const RolandLibrary&) = delete;

    // ---- observation ----

    // Calls observer after every change of an observable field, on the main thread.
    [[nodiscard]] Subscription subscribe(Observer observer);

    // ---- observable state ----

    const std::vector<Kit>& kits() const noexcept { return kits_; }
    const std::vector<Wave>& waves() const noexcept { return *waves_; }
    const std::optional<TagList>& tagList() const noexcept { return tagList_; }
    bool isLoaded() const noexcept { return isLoaded_; }
    bool isExporting() const noexcept { return isExporting_; }
    const std::optional<std::string>& lastError() const noexcept { return lastError_; }
    const std::optional<std::string>& rootPath() const noexcept { return rootPath_; }
    const std::map<std::int64_t, Wave>& pendingDeletions() const noexcept { return pendingDeletions_; }
    const std::optional<std::map<std::int64_t, Pad>>& copiedPads() const noexcept { return copiedPads_; }
    std::optional<std::int64_t> copiedWaveIndex() const noexcept { return copiedWaveIndex_; }
    std::optional<std::int64_t> selectedKitSlot() const noexcept { return selectedKitSlot_; }
    std::int64_t selectedPadIndex() const noexcept { return selectedPadIndex_; }
    const std::vector<std::int64_t>& recentKitSlots() const noexcept { return recentKitSlots_; }
    bool autoSaveEnabled() const noexcept { return autoSaveEnabled_; }
    double autoSaveInterval() const noexcept { return autoSaveInterval_; }
    bool backupBeforeSaveEnabled() const noexcept { return backupBeforeSaveEnabled_; }
    bool showingShortcutsHelp() const noexcept { return showingShortcutsHelp_; }
    // The open running in the background, or none. While one runs, the open card stays as it
    // is: edits do nothing, and saves and imports fail.
    const std::optional<OpenProgress>& opening() const noexcept { return opening_; }
    bool isOpening() const noexcept { return opening_.has_value(); }

    // Assignments by the views; each announces the field.
    void setLastError(std::optional<std::string> text);
    void setCopiedWaveIndex(std::optional<std::int64_t> globalIndex);
    void setSelectedKitSlot(std::optional<std::int64_t> slot);
    void setSelectedPadIndex(std::int64_t index);
    void setShowingShortcutsHelp(bool showing);

    // Preference assignments: each stores the value under its key, also when it is the value
    // already held; the two autosave ones then restart the timer.
    void setAutoSaveEnabled(bool enabled);
    void setAutoSaveInterval(double seconds);
    void setBackupBeforeSaveEnabled(bool enabled);

    // ---- plain state ----

    const std::optional<std::filesystem::path>& rootURL() const noexcept { return rootURL_; }
    const std::map<std::int64_t, SpdDocument>& kitDocs() const noexcept { return kitDocs_; }
    const std::map<std::int64_t, SpdDocument>& waveDocs() const noexcept { return waveDocs_; }
    const std::optional<SpdDocument>& tagListDoc() const noexcept { return tagListDoc_; }
    const std::map<std::int64_t, std::filesystem::path>& stagedAudioFiles() const noexcept {
        return stagedAudioFiles_;
    }
    UndoManager& undoManager() noexcept { return undoManager_; }
    const UndoManager& undoManager() const noexcept { return undoManager_; }
    const std::filesystem::path& stagingDir() const noexcept { return stagingDir_; }
    // "Padwright Backup" in the Documents folder.
    std::filesystem::path backupFolder() const;

    // ---- recent kits ----

    // Moves the slot to the front of recentKitSlots (at most 5) and stores the list.
    void noteRecentKit(std::int64_t slot);
    // Reads recentKitSlots from the preferences: absent, or any element not an integer, reads as
    // the empty list; otherwise the stored list as it is.
    void loadRecentKits();

    // ---- queries ----

    // The first kit with the slot, or null. The pointer is valid until kits next changes.
    const Kit* findKit(std::int64_t slot) const;
    // The first sample with the globalIndex, or null. Valid until waves next changes.
    const Wave* findWave(std::int64_t globalIndex) const;
    // The pad at selectedPadIndex of the selected kit.
    std::optional<Pad> selectedPad() const;
    // The sample on the selected pad.
    std::optional<Wave> selectedPadWave() const;
    std::optional<Wave> wave(std::int64_t globalIndex) const;
    // A dirty kit, sample or tag list, or a sample waiting for deletion.
    bool hasUnsavedChanges() const;
    // Where the sample's audio is: its staged copy when pending, else WAVE/DATA/<path> on the
    // card; none when unknown, when the path is not usable, or when a link leads it out of the
    // card. Not checked for existence.
    std::optional<std::filesystem::path> audioURL(const Wave& wave) const;

    // ---- opening a card ----

    // The three opens of the window read and parse the card in the background (startOpen).

    // Asks for a folder, remembers it as the bookmark, starts access and opens it. A failed
    // open sets lastError.
    void chooseFolder();
    // Reopens the bookmarked folder; only a failed open is reported (in lastError).
    void restoreBookmark();
    // Opens a folder for this run only; a failed open sets lastError.
    void openFolder(const std::filesystem::path& folder);
    // Reads the folder's card on the background-work port, publishing its progress in opening,
    // and replaces the open card (as load does) only once the new one is read whole. A failure
    // sets lastError and leaves the open card, its unsaved changes and the undo lists as they
    // were. An open started while one runs replaces it: the running one is cancelled.
    void startOpen(const std::filesystem::path& folder);
    // Stops the running open at once; the open card stays as it was.
    void cancelOpen();
    // Finds the card root and reads every kit, sample-parameter file and the tag list, then
    // replaces the card state and empties the undo history. Throws LibraryError,
    // SpdParseError or FileError; on failure nothing changes.
    void load(const std::filesystem::path& folder);
    // The card root at or up to two levels below the folder.
    static std::optional<std::filesystem::path> findCardRoot(const std::filesystem::path& folder);
    // KIT, WAVE and SYSTEM all exist directly in the folder.
    static bool isCardRoot(const std::filesystem::path& folder);
    // How many threads load reads and parses that many files on. While bank folders remain to be
    // listed, load may use more: one per folder, up to the machine's cores.
    static std::size_t loadThreadCount(std::size_t fileCount);
    // At most this many threads per load, whatever the machine has (0: no limit), for tools that
    // measure an open on fewer threads. Process-wide.
    static void setLoadThreadLimit(std::size_t limit) noexcept;

    // ---- undoable edits (no-ops for targets that do not exist) ----

    void setKitLevel(std::int64_t slot, double value);
    void setKitTempo(std::int64_t slot, double bpm);
    void setKitName(std::int64_t slot, std::string_view name);
    void renameKit(std::int64_t slot, std::string_view name);
    void setKitSubName(std::int64_t slot, std::string_view name);
    // Any unit other than 1 addresses unit 2.
    void setKitFxSwitch(std::int64_t slot, int unit, bool on);
    void setKitFxType(std::int64_t slot, int unit, std::int64_t type);
    void setKitFxParam(std::int64_t slot, int unit, int index, std::int64_t value);
    // Exchanges two PadPrm elements whole; one kit step.
    void swapPads(std::int64_t slot, std::int64_t a, std::int64_t b);

    void setPadWave(std::int64_t slot, std::int64_t padIndex, std::int64_t globalIndex);
    void clearPadWave(std::int64_t slot, std::int64_t padIndex);
    void resetPad(std::int64_t slot, std::int64_t padIndex);
    void setPadLevel(std::int64_t slot, std::int64_t padIndex, double value);
    void setPadPan(std::int64_t slot, std::int64_t padIndex, double value);
    void setPadSubLevel(std::int64_t slot, std::int64_t padIndex, double value);
    void setPadSubPan(std::int64_t slot, std::int64_t padIndex, double value);
    void setPadNoteNumber(std::int64_t slot, std::int64_t padIndex, std::int64_t note);
    void setPadIsPoly(std::int64_t slot, std::int64_t padIndex, bool poly);
    void setPad(std::int64_t slot, std::int64_t padIndex, Pad::IntProperty property,
                std::int64_t value);
    void setPad(std::int64_t slot, std::int64_t padIndex, Pad::FlagProperty property, bool value);
    void updatePad(std::int64_t slot, std::int64_t padIndex,
                   const std::function<void(Pad&)>& change);

    void setWaveTag(std::int64_t globalIndex, std::int64_t tag);
    void setWaveTempo(std::int64_t globalIndex, std::int64_t tempo);
    void setWaveBeat(std::int64_t globalIndex, std::int64_t beat);
    void setWaveStart(std::int64_t globalIndex, std::int64_t start);
    void setWaveEnd(std::int64_t globalIndex, std::int64_t end);
    void renameWave(std::int64_t globalIndex, std::string_view name);
    // Tempo, Beat, Start and End of source onto the sample: one "Sound Change".
    void copyWaveTiming(std::int64_t globalIndex, const Wave& source);

    void renameTag(std::int64_t tagIndex, std::string_view name);

    // The restoring operations that undo and redo run.
    void replaceKit(std::int64_t slot, const Kit& kit);
    void replacePad(std::int64_t slot, std::int64_t padIndex, const Pad& pad);
    void replaceWave(std::int64_t globalIndex, const Wave& wave);

    // ---- kits and the pad clipboard (not undoable) ----

    // The lowest slot in 0…999 that no kit has.
    std::optional<std::int64_t> firstFreeKitSlot() const;
    // A copy of the kit in the first free slot, named "<name> Copy" or, when blank, with empty
    // names and no sounds. Returns the new slot.
    std::optional<std::int64_t> duplicateKit(std::int64_t sourceSlot, bool blank);
    // A blank copy of the kit with the lowest slot.
    std::optional<std::int64_t> createBlankKit();
    void copyPads(std::int64_t slot);
    // Pastes the copied pads with the given indices (none: every copied pad) onto the same
    // indices of the target kit.
    void pastePads(std::int64_t targetSlot,
                   const std::optional<std::vector<std::int64_t>>& padIndices = std::nullopt);
    // Kit deletion, done by the kit row: removes every kit with the slot from kits, and the
    // slot's document from kitDocs.
    void removeKits(std::int64_t slot);
    void removeKitDocument(std::int64_t slot);

    // ---- samples ----

    // Every pad use of the sample, kits in list order, pads in index order, main sound first.
    std::vector<WaveUsage> usages(std::int64_t globalIndex) const;
    // Removes a sample of bank 2 or above; a saved one waits in pendingDeletions for the save.
    void deleteWave(std::int64_t globalIndex);
    // Copies the file into the staging folder and adds it as a new, pending sample in the first
    // free number of banks 2…99. Completes with the new globalIndex.
    void importSample(const std::filesystem::path& file, std::string_view name, std::int64_t tag,
                      Completion<std::int64_t> done);
    // Imports a copy of the sample's audio as "<name> Copy" with its tag, and copies its timing
    // when it has loop settings. A number no sample has completes successfully at once.
    void duplicateWave(std::int64_t globalIndex, Completion<void> done);
    // fileName, or base_01.ext, base_02.ext, … : the first not used by a sample of the bank, nor
    // present in the card's WAVE/DATA bank folder.
    std::string uniqueFileName(std::string_view fileName, std::int64_t bank) const;
    // Background part of an import; throws FileError.
    static void copyIntoStaging(const std::filesystem::path& source,
                                const std::filesystem::path& stagedFile,
                                const std::filesystem::path& stagingBankFolder);

    // ---- saving ----

    // Writes every change to the card. At most one save runs; a request made meanwhile runs
    // once after it and completes then.
    void save(Completion<void> done);
    // The save worker; throws FileError.
    static ExportResult performExport(const SaveSnapshot& snapshot);
    // Removes the temporary files that interrupted writes left on the card: those the open
    // noted in the folders it listed, and any in SYSTEM and the bank folders of WAVE/DATA. A
    // temporary file that a running write holds locked, in this process or another, is left
    // alone. Run in the background after each open; failures are ignored.
    static void removeLeftoverTemporaries(const std::filesystem::path& root,
                                          const std::vector<std::filesystem::path>& listed) noexcept;
    // Replaces backup with copies of the card's KIT, WAVE/PRM and SYSTEM folders; throws.
    static void backupCard(const std::filesystem::path& root, const std::filesystem::path& backup);
    // Folds a save's result into the state. Only what still equals what was written is marked
    // clean, and only the saved deletions are cleared.
    void apply(const std::map<std::int64_t, Wave>& savedDeletions, const ExportResult& result);

    // ---- kit export ----

    // Writes the kit and the samples it uses into target. A slot no kit has completes
    // successfully at once.
    void exportKit(std::int64_t slot, const std::filesystem::path& target, Completion<void> done);
    // The export worker; throws FileError.
    static void writeKitPackage(const KitExportSnapshot& snapshot);
    // The folder "Export Kit…" writes to: the kit's name inside the chosen folder, or "Kit " and
    // slot + 1 when the name is empty, "." or "..", or holds a path separator, so the target
    // always lies directly inside the chosen folder.
    static std::filesystem::path exportTarget(const std::filesystem::path& chosenFolder,
                                              const Kit& kit);

    // ---- autosave ----

    // Starts the repeating timer when autosave is on. An interval that is not a finite number
    // above zero counts as 30 seconds.
    void scheduleAutoSave();
    // One tick: saves when there are unsaved changes and no save runs; errors are dropped.
    void autoSaveTimerFired();

private:
    // Opening: the read phase (any thread, spread over the workers; throws what load throws, or
    // OpenCancelled) and the install phase (the main thread: the assignments and the notifications).
    static CardRead readCard(const std::filesystem::path& folder, OpenControl& control, BackgroundWork& workers);
    void installCard(CardRead&& card);
    // The background open's progress and result, on the main thread.
    void showOpenProgress(const OpenControl& control);
    void finishOpen(const OpenControl& control, std::shared_ptr<CardRead> card, std::exception_ptr error);
    // Tells the running open's threads to stop, without a notification (the library is going).
    void abandonOpen() noexcept;

    // Observation.
    void notify(Field field);
    void notify(Field field, Change::Kind kind, std::vector<std::int64_t> ids);
    void notify(const Change& change);

    // The save worker's file work before the wavelists: backup, deletions, samples, kits and
    // the tag list, in that order. Records what it wrote in result.
    static void writeCardFiles(const SaveSnapshot& snapshot, ExportResult& result);

    // Stops the timer and schedules it again (after an autosave preference changed).
    void restartAutoSave();

    // Mutable lookups (first match in list order, by binary search). Whoever changes isDirty
    // through one keeps the dirty counts (countKit, countWave).
    Kit* findKitMutable(std::int64_t slot);
    Wave* findWaveMutable(std::int64_t globalIndex);
    // The same lookup for changing only a sample's isDirty and isPending, which the wavelists
    // do not show: wavesRevision_ stays.
    Wave* findWaveToMark(std::int64_t globalIndex);
    // The sample list to change: copied first while background work holds it.
    std::vector<Wave>& changeWaves();
    // The same without advancing wavesRevision_.
    std::vector<Wave>& ownWaves();
    // Makes waves_ a new list (a load).
    void replaceWaves(std::vector<Wave> waves);
    // The list for background work to read, which hands it back with returnWaves(version) on
    // the main thread once it has let go of it.
    std::shared_ptr<const std::vector<Wave>> lendWaves() noexcept;
    void returnWaves(std::uint64_t version) noexcept;
    // Builds the wavelist files of the samples (on the worker threads when there are any).
    static std::shared_ptr<const WavelistFiles> buildWavelistFiles(const std::vector<Wave>& waves,
                                                                   std::uint64_t revision,
                                                                   std::int64_t tagCount,
                                                                   BackgroundWork* workers);
    // The background work after an open: the wavelists of the card as read, ready for its first
    // save, and the leftovers of interrupted writes removed. What the open leaves to free is
    // let go there first.
    void startHousekeeping(std::vector<std::filesystem::path> temporaries, std::shared_ptr<void> leftFromOpen);
    // Keep dirtyKits_ and dirtyWaves_ when an element's isDirty goes from was to now.
    void countKit(bool was, bool now) noexcept { dirtyKits_ += static_cast<int>(now) - static_cast<int>(was); }
    void countWave(bool was, bool now) noexcept { dirtyWaves_ += static_cast<int>(now) - static_cast<int>(was); }
    // Counts the dirty kits and samples anew, after the lists were replaced.
    void recountDirty() noexcept;
    // Inserts at the element's sorted place, after equal keys (append + stable sort).
    void insertKitSorted(Kit kit);
    void insertWaveSorted(Wave wave);

    // The edit families: each finds its target, applies the change in place, and records the
    // restoring step when something changed.
    void editKit(std::int64_t slot, const std::function<void(Kit&)>& change);
    void editPad(std::int64_t slot, std::int64_t padIndex, const std::function<void(Kit&)>& mutate);
    void editWave(std::int64_t globalIndex, const std::function<void(SpdNode&)>& change);
    void editWaveValue(std::int64_t globalIndex, const std::function<void(Wave&)>& change);

    // Services.
    Preferences& preferences_;
    StandardFolders& folders_;
    FolderChooser& folderChooser_;
    Bookmarks& bookmarks_;
    MainQueue& mainQueue_;
    BackgroundWork& background_;

    // Observable fields.
    std::vector<Kit> kits_;
    // Lent to background work (a save's snapshot, the wavelists built after an open) while
    // wavesLoans_ is above zero; changeWaves copies it then, so the work never sees a change
    // and never has to copy. wavesVersion_ names the list lent: it advances whenever waves_
    // becomes another list.
    std::shared_ptr<std::vector<Wave>> waves_ = std::make_shared<std::vector<Wave>>();
    std::uint64_t wavesVersion_ = 0;
    int wavesLoans_ = 0;
    // Advances whenever waves_ may change: it is replaced, a sample is inserted or erased, or
    // handed out for changing (findWaveMutable). Nothing else may change waves_, but for the
    // marks that findWaveToMark hands out.
    std::uint64_t wavesRevision_ = 0;
    // How many kits and samples have isDirty, so hasUnsavedChanges takes constant time.
    std::ptrdiff_t dirtyKits_ = 0;
    std::ptrdiff_t dirtyWaves_ = 0;
    std::optional<TagList> tagList_;
    bool isLoaded_ = false;
    bool isExporting_ = false;
    std::optional<std::string> lastError_;
    std::optional<std::string> rootPath_;
    std::map<std::int64_t, Wave> pendingDeletions_;
    std::optional<std::map<std::int64_t, Pad>> copiedPads_;
    std::optional<std::int64_t> copiedWaveIndex_;
    std::optional<std::int64_t> selectedKitSlot_;
    std::int64_t selectedPadIndex_ = 0;
    std::vector<std::int64_t> recentKitSlots_;

    // Plain fields.
    std::optional<std::filesystem::path> rootURL_;
    std::map<std::int64_t, SpdDocument> kitDocs_;
    std::map<std::int64_t, SpdDocument> waveDocs_;
    std::optional<SpdDocument> tagListDoc_;
    std::map<std::int64_t, std::filesystem::path> stagedAudioFiles_;
    UndoManager undoManager_;
    std::filesystem::path stagingDir_;
    std::unique_ptr<RepeatingTimer> autoSaveTimer_;
    // Counts successful opens, so work started on one card never lands on the next, even one
    // mounted at the same path.
    std::uint64_t cardGeneration_ = 0;
    // The wavelists the last save of this card wrote.
    std::shared_ptr<const WavelistFiles> wavelistFiles_;
    // The card files the open skipped whose names (relative to the card root, case-folded) the
    // system could write: a new kit or sample never takes the slot or number of one.
    std::set<std::string> unreadCardFiles_;

    // Preferences.
    bool autoSaveEnabled_ = true;
    double autoSaveInterval_ = defaultAutoSaveInterval;
    bool backupBeforeSaveEnabled_ = true;
    bool showingShortcutsHelp_ = false;
    std::optional<OpenProgress> opening_;
    // Shared with the threads of the running open; none when no open runs.
    std::shared_ptr<OpenControl> openControl_;

    // Imports in flight: globalIndex -> the file name chosen, reserved from the moment the
    // number is chosen until the sample is added or the copy fails, so concurrent imports and
    // duplications never collide.
    std::map<std::int64_t, std::string> importReservations_;
    // A save was requested while one ran; its completions run after the queued save.
    bool saveQueued_ = false;
    std::vector<Completion<void>> queuedSaveCompletions_;
    // The samples the running save writes. Imports skip their numbers until it ends, and one
    // deleted meanwhile waits in pendingDeletions, since the save may put its files on the card.
    std::set<std::int64_t> savingWaves_;

    // Observers.
    std::shared_ptr<Subscription::Registry> observers_;
    // Cleared when the library is destroyed, so work arriving late on the main queue (timer
    // ticks, background completions) can tell that it is gone.
    std::shared_ptr<RolandLibrary*> lifetime_;
};

} // namespace padwright
