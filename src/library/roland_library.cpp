/*
 * Holds the core of the library's main-thread state: change announcements, startup and shutdown,
 * plain setters, recent kits, and lookups in the sorted kit and sample lists. A setter stores its
 * value first and then calls notify, which hands the change to the observers in order of
 * subscription. Lookups use binary search, so insertions must keep both lists sorted. In-place
 * sample changes go through ownWaves or changeWaves, which copy the list while background work has
 * it on loan; lendWaves and returnWaves count those loans. Insertions also adjust the dirty counts
 * that hasUnsavedChanges reads.
 */
#include "library/roland_library.h"

#include "library/file_ops.h"

#include "library/library_internal.h"

#include <algorithm>
#include <cmath>
#include <system_error>
#include <utility>

namespace padwright {

namespace fs = std::filesystem;

// ---- observation ----

// Each observer is held by a shared pointer, so one removed while it runs stays alive until its
// call returns.
struct Subscription::Registry {
    std::map<std::uint64_t, std::shared_ptr<const RolandLibrary::Observer>> observers;
    std::uint64_t nextId = 1;
};

void Subscription::reset() {
    // The lock fails once the registry is gone, and then there is nothing to erase. Dropping the
    // pointer afterwards makes a second reset do nothing.
    if (auto registry = registry_.lock())
        registry->observers.erase(id_);
    registry_.reset();
}

Subscription RolandLibrary::subscribe(Observer observer) {
    // Ids are never reused, which notify relies on to tell old observers from ones added during a
    // round.
    std::uint64_t id = observers_->nextId++;
    observers_->observers.emplace(id, std::make_shared<const Observer>(std::move(observer)));
    return Subscription(observers_, id);
}

// Observers may subscribe, unsubscribe, and destroy other subscriptions (or their own) while
// being called. Each step looks the next observer up in the live list, so one removed during
// the round is not called again in it; ids grow, so one added during the round lies past the
// round's end and is first called in the next.
void RolandLibrary::notify(const Change& change) {
    if (observers_->observers.empty())
        return;
    // A callback may destroy the library; the registry lives on until the round ends.
    const std::shared_ptr<Subscription::Registry> registry = observers_;
    // With observers 1 and 3 registered, roundEnd is 4. If observer 1 removes 3 and adds another,
    // the new one gets id 4, so the search from 2 finds only 4 and the round ends.
    const std::uint64_t roundEnd = registry->nextId;
    std::uint64_t next = 0;
    for (;;) {
        const auto it = registry->observers.lower_bound(next);
        if (it == registry->observers.end() || it->first >= roundEnd)
            return;
        next = it->first + 1;
        // The callback may erase its own entry, so the pointer is copied first and the iterator is
        // not used after the call.
        const std::shared_ptr<const Observer> observer = it->second;
        (*observer)(change);
    }
}

void RolandLibrary::notify(Field field) {
    notify(Change{field, Change::Kind::reset, {}});
}

void RolandLibrary::notify(Field field, Change::Kind kind, std::vector<std::int64_t> ids) {
    notify(Change{field, kind, std::move(ids)});
}

// ---- life ----

namespace {

double storedInterval(std::optional<double> stored) {
    // An absent, infinite, NaN, zero or negative value falls back to the default, so a damaged
    // preference cannot give the timer an unusable interval.
    if (stored && std::isfinite(*stored) && *stored > 0)
        return *stored;
    return RolandLibrary::defaultAutoSaveInterval;
}

} // namespace

RolandLibrary::RolandLibrary(LibraryServices services)
    : preferences_(services.preferences), folders_(services.folders),
      folderChooser_(services.folderChooser), bookmarks_(services.bookmarks),
      mainQueue_(services.mainQueue), background_(services.background),
      observers_(std::make_shared<Subscription::Registry>()),
      lifetime_(std::make_shared<RolandLibrary*>(this)) {
    fs::path support = folders_.applicationSupport();
    // Without a support folder stagingDir_ stays empty.
    if (!support.empty()) {
        stagingDir_ = support / "padwright" / "staging";
        std::error_code ignored;
        fs::create_directories(stagingDir_, ignored);
    }
    // The members are set directly, since the setters would write the values back to the
    // preferences. They must be read before scheduleAutoSave, which depends on them.
    autoSaveEnabled_ = preferences_.boolValue(autoSaveEnabledKey).value_or(true);
    autoSaveInterval_ = storedInterval(preferences_.doubleValue(autoSaveIntervalKey));
    backupBeforeSaveEnabled_ = preferences_.boolValue(backupBeforeSaveKey).value_or(true);
    scheduleAutoSave();
    loadRecentKits();
}

RolandLibrary::~RolandLibrary() {
    autoSaveTimer_.reset();
    // Quitting does not wait for a card that is still being read.
    abandonOpen();
    *lifetime_ = nullptr;
}

// ---- assignments ----

void RolandLibrary::setLastError(std::optional<std::string> text) {
    // This setter and the ones below do not compare with the old value, so observers are also told
    // of an assignment that changes nothing.
    lastError_ = std::move(text);
    notify(Field::lastError);
}

void RolandLibrary::setCopiedWaveIndex(std::optional<std::int64_t> globalIndex) {
    copiedWaveIndex_ = globalIndex;
    notify(Field::copiedWaveIndex);
}

void RolandLibrary::setSelectedKitSlot(std::optional<std::int64_t> slot) {
    selectedKitSlot_ = slot;
    notify(Field::selectedKitSlot);
}

void RolandLibrary::setSelectedPadIndex(std::int64_t index) {
    selectedPadIndex_ = index;
    notify(Field::selectedPadIndex);
}

void RolandLibrary::setShowingShortcutsHelp(bool showing) {
    showingShortcutsHelp_ = showing;
    notify(Field::showingShortcutsHelp);
}

void RolandLibrary::setAutoSaveEnabled(bool enabled) {
    // The member must be set before restartAutoSave, which schedules the timer from it.
    autoSaveEnabled_ = enabled;
    preferences_.setBool(autoSaveEnabledKey, enabled);
    notify(Field::autoSaveEnabled);
    restartAutoSave();
}

void RolandLibrary::setAutoSaveInterval(double seconds) {
    autoSaveInterval_ = seconds;
    preferences_.setDouble(autoSaveIntervalKey, seconds);
    notify(Field::autoSaveInterval);
    restartAutoSave();
}

void RolandLibrary::setBackupBeforeSaveEnabled(bool enabled) {
    backupBeforeSaveEnabled_ = enabled;
    preferences_.setBool(backupBeforeSaveKey, enabled);
    notify(Field::backupBeforeSaveEnabled);
}

fs::path RolandLibrary::backupFolder() const {
    fs::path documents = folders_.documents();
    // Without this check the result would be a relative path, resolved against the current
    // directory.
    if (documents.empty())
        return {};
    return documents / "Padwright Backup";
}

// ---- recent kits ----

void RolandLibrary::noteRecentKit(std::int64_t slot) {
    // Erasing first keeps a slot from appearing twice. From 4, 7, 1, 9, 2, noting 9 gives 9, 4, 7,
    // 1, 2; noting 3 next gives 3, 9, 4, 7, 1 and drops 2.
    std::erase(recentKitSlots_, slot);
    recentKitSlots_.insert(recentKitSlots_.begin(), slot);
    if (recentKitSlots_.size() > static_cast<std::size_t>(maxRecentKits))
        recentKitSlots_.resize(maxRecentKits);
    notify(Field::recentKitSlots);
    preferences_.setIntegerList(recentKitsKey, recentKitSlots_);
}

void RolandLibrary::loadRecentKits() {
    recentKitSlots_ = preferences_.integerList(recentKitsKey).value_or(std::vector<std::int64_t>{});
    notify(Field::recentKitSlots);
}

// ---- lookups ----

namespace {

template <class List, class Key>
auto firstWithKey(List& list, std::int64_t key, Key keyOf) -> decltype(&list.front()) {
    // Finds the first element whose key is not below the wanted one, so the list must be in
    // ascending key order. Among keys 1, 3, 3, 8, looking for 3 gives the first 3, while looking
    // for 5 lands on 8 and returns null.
    auto it = std::lower_bound(list.begin(), list.end(), key,
                               [&](const auto& element, std::int64_t k) { return keyOf(element) < k; });
    if (it == list.end() || keyOf(*it) != key)
        return nullptr;
    return &*it;
}

constexpr auto kitKey = [](const Kit& kit) { return kit.slot; };
constexpr auto waveKey = [](const Wave& wave) { return wave.globalIndex(); };

} // namespace

const Kit* RolandLibrary::findKit(std::int64_t slot) const {
    return firstWithKey(kits_, slot, kitKey);
}

Kit* RolandLibrary::findKitMutable(std::int64_t slot) {
    return firstWithKey(kits_, slot, kitKey);
}

const Wave* RolandLibrary::findWave(std::int64_t globalIndex) const {
    return firstWithKey(*waves_, globalIndex, waveKey);
}

Wave* RolandLibrary::findWaveMutable(std::int64_t globalIndex) {
    // A miss returns before changeWaves, so it neither copies a lent list nor advances the
    // revision. The second search is needed because changeWaves may switch to a copy, leaving the
    // first result pointing into the old list.
    if (findWave(globalIndex) == nullptr)
        return nullptr;
    return firstWithKey(changeWaves(), globalIndex, waveKey);
}

Wave* RolandLibrary::findWaveToMark(std::int64_t globalIndex) {
    if (findWave(globalIndex) == nullptr)
        return nullptr;
    // Going through ownWaves still protects a borrowed list, but keeps the revision, so wavelists
    // built from it still count as current.
    return firstWithKey(ownWaves(), globalIndex, waveKey);
}

std::vector<Wave>& RolandLibrary::ownWaves() {
    if (wavesLoans_ > 0) {
        // The borrowers keep the old list through their own shared pointers. Nobody holds the copy
        // yet, so its loan count starts at zero.
        waves_ = std::make_shared<std::vector<Wave>>(*waves_);
        ++wavesVersion_;
        wavesLoans_ = 0;
    }
    return *waves_;
}

std::vector<Wave>& RolandLibrary::changeWaves() {
    std::vector<Wave>& waves = ownWaves();
    // Advances even if the caller ends up changing nothing, so call this only when a change is
    // intended.
    ++wavesRevision_;
    return waves;
}

void RolandLibrary::replaceWaves(std::vector<Wave> waves) {
    waves_ = std::make_shared<std::vector<Wave>>(std::move(waves));
    ++wavesVersion_;
    wavesLoans_ = 0;
    ++wavesRevision_;
}

std::shared_ptr<const std::vector<Wave>> RolandLibrary::lendWaves() noexcept {
    ++wavesLoans_;
    return waves_;
}

void RolandLibrary::returnWaves(std::uint64_t version) noexcept {
    // A loan of an earlier list must not lower the count of the present one. If version 4 is lent
    // twice and then copied, version 5 starts with no loans, and both late returns for 4 are
    // ignored.
    if (version == wavesVersion_ && wavesLoans_ > 0)
        --wavesLoans_;
}

void RolandLibrary::recountDirty() noexcept {
    dirtyKits_ = std::count_if(kits_.begin(), kits_.end(), [](const Kit& k) { return k.isDirty; });
    dirtyWaves_ = std::count_if(waves_->begin(), waves_->end(), [](const Wave& w) { return w.isDirty; });
}

void RolandLibrary::insertKitSorted(Kit kit) {
    // Among slots 2, 5, 5, 9, another 5 goes in just before 9, so findKit still returns the
    // earlier 5.
    auto at = std::upper_bound(kits_.begin(), kits_.end(), kit.slot,
                               [](std::int64_t slot, const Kit& k) { return slot < k.slot; });
    // The slot and the dirty flag are read before the kit is moved from.
    std::int64_t slot = kit.slot;
    countKit(false, kit.isDirty);
    kits_.insert(at, std::move(kit));
    notify(Field::kits, Change::Kind::inserted, {slot});
}

void RolandLibrary::insertWaveSorted(Wave wave) {
    std::int64_t g = wave.globalIndex();
    // The list is fetched before the position is searched, because a copy made afterwards would
    // leave the iterator in the old list.
    std::vector<Wave>& waves = changeWaves();
    auto at = std::upper_bound(waves.begin(), waves.end(), g,
                               [](std::int64_t key, const Wave& w) { return key < w.globalIndex(); });
    countWave(false, wave.isDirty);
    waves.insert(at, std::move(wave));
    notify(Field::waves, Change::Kind::inserted, {g});
}

// ---- queries ----

std::optional<Pad> RolandLibrary::selectedPad() const {
    if (!selectedKitSlot_)
        return std::nullopt;
    const Kit* kit = findKit(*selectedKitSlot_);
    if (kit == nullptr)
        return std::nullopt;
    return detail::padAt(*kit, selectedPadIndex_);
}

std::optional<Wave> RolandLibrary::selectedPadWave() const {
    auto pad = selectedPad();
    if (!pad)
        return std::nullopt;
    std::int64_t g = pad->wave();
    // A negative number means the pad has no sample to look up.
    if (g < 0)
        return std::nullopt;
    return wave(g);
}

std::optional<Wave> RolandLibrary::wave(std::int64_t globalIndex) const {
    const Wave* found = findWave(globalIndex);
    if (found == nullptr)
        return std::nullopt;
    // Returns a copy, which stays usable after the list changes, unlike the pointer from findWave.
    return *found;
}

bool RolandLibrary::hasUnsavedChanges() const {
    return dirtyKits_ > 0 || dirtyWaves_ > 0 || (tagList_ && tagList_->isDirty) ||
           !pendingDeletions_.empty();
}

std::optional<fs::path> RolandLibrary::audioURL(const Wave& wave) const {
    // A pending sample is looked up only among the staged files; without an entry there the result
    // is none, and the card is not tried.
    if (wave.isPending) {
        auto it = stagedAudioFiles_.find(wave.globalIndex());
        if (it == stagedAudioFiles_.end())
            return std::nullopt;
        return it->second;
    }
    if (!rootURL_)
        return std::nullopt;
    // An absolute path or ".." would escape the card, so it counts as unusable, and so does a
    // path that a symbolic link (WAVE or WAVE/DATA themselves included) leads out of the card.
    return fileops::resolveInside(*rootURL_, fs::path("WAVE") / "DATA", wave.path());
}

} // namespace padwright
