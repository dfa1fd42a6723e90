#pragma once

#include "card_builder.h"
#include "library_harness.h"

#include "library/library_error.h"

#include <filesystem>
#include <map>
#include <ostream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

// Helpers for the tests of importing, saving and exporting: completions that record their
// result, and whole-folder comparisons.
namespace padwright::testing {

// Records the result a completion receives and how often it ran.
template <class T>
struct Captured {
    std::shared_ptr<std::optional<Result<T>>> result = std::make_shared<std::optional<Result<T>>>();
    std::shared_ptr<int> calls = std::make_shared<int>(0);

    Completion<T> callback() const {
        return [result = result, calls = calls](Result<T> r) {
            ++*calls;
            *result = std::move(r);
        };
    }
    bool done() const { return result->has_value(); }
    bool ok() const { return done() && (*result)->ok(); }
    std::string error() const { return done() && !(*result)->ok() ? (*result)->error() : std::string(); }
};

// Every regular file below the folder: its path relative to the folder ("/"-separated) and its
// bytes.
inline std::map<std::string, std::string> filesBelow(const std::filesystem::path& folder) {
    std::map<std::string, std::string> files;
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec))
        return files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file(ec)) // a loop of links is no file
            files.emplace(entry.path().lexically_relative(folder).generic_string(),
                          readFile(entry.path()));
    return files;
}

// What differs between two listings of filesBelow: the paths added, changed and removed.
struct FileChanges {
    std::set<std::string> added;
    std::set<std::string> changed;
    std::set<std::string> removed;

    friend bool operator==(const FileChanges&, const FileChanges&) = default;
};

inline FileChanges compareFiles(const std::map<std::string, std::string>& before,
                                const std::map<std::string, std::string>& after) {
    FileChanges changes;
    for (const auto& [path, bytes] : after) {
        auto old = before.find(path);
        if (old == before.end())
            changes.added.insert(path);
        else if (old->second != bytes)
            changes.changed.insert(path);
    }
    for (const auto& [path, bytes] : before)
        if (!after.contains(path))
            changes.removed.insert(path);
    return changes;
}

inline std::ostream& operator<<(std::ostream& out, const FileChanges& changes) {
    auto list = [&](const char* label, const std::set<std::string>& paths) {
        out << label << " {";
        for (const auto& path : paths)
            out << " " << path;
        out << " } ";
    };
    list("added", changes.added);
    list("changed", changes.changed);
    list("removed", changes.removed);
    return out;
}

// Names of temporary files left anywhere below the folder.
inline std::set<std::string> temporariesBelow(const std::filesystem::path& folder) {
    std::set<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.path().filename().string().ends_with(".padwright-tmp"))
            found.insert(entry.path().lexically_relative(folder).generic_string());
    return found;
}

// The card files of a listing taken while a save was under way (or had stopped) that hold
// neither their content before the save nor after it. A file may be missing only where it
// was missing before or is missing after.
inline std::set<std::string> neitherOldNorNew(const std::map<std::string, std::string>& before,
                                              const std::map<std::string, std::string>& after,
                                              const std::map<std::string, std::string>& during) {
    std::set<std::string> wrong;
    for (const auto& [path, bytes] : during) {
        auto old = before.find(path);
        auto now = after.find(path);
        if ((old == before.end() || old->second != bytes) && (now == after.end() || now->second != bytes))
            wrong.insert(path);
    }
    for (const auto& [path, bytes] : before)
        if (!during.contains(path) && after.contains(path))
            wrong.insert(path);
    return wrong;
}

// What a failed save must leave as it was: every list, flag, document and table of the card.
struct CardState {
    std::vector<Kit> kits;
    std::vector<Wave> waves;
    std::optional<TagList> tagList;
    std::map<std::int64_t, Wave> pendingDeletions;
    std::map<std::int64_t, std::filesystem::path> stagedAudioFiles;
    std::map<std::int64_t, SpdDocument> kitDocs;
    std::map<std::int64_t, SpdDocument> waveDocs;
    std::optional<SpdDocument> tagListDoc;

    static CardState of(const RolandLibrary& library) {
        return {library.kits(),     library.waves(),     library.tagList(), library.pendingDeletions(),
                library.stagedAudioFiles(), library.kitDocs(), library.waveDocs(), library.tagListDoc()};
    }
    friend bool operator==(const CardState&, const CardState&) = default;
};

// A kit file with CR LF line ends and trailing bytes after the root.
inline KitSpec crlfKit() {
    KitSpec spec;
    spec.name = "Crlf";
    spec.lineSeparator = "\r\n";
    spec.trailing = "\r\n\x1a";
    return spec;
}

// Runs a save to its end on a harness whose background work runs inline.
inline Captured<void> saveNow(LibraryHarness& h) {
    Captured<void> saved;
    h.library->save(saved.callback());
    h.platform.mainQueue.pump();
    return saved;
}

// Runs an import to its end on a harness whose background work runs inline.
inline Captured<std::int64_t> importNow(LibraryHarness& h, const std::filesystem::path& file,
                                        std::string_view name, std::int64_t tag = 0) {
    Captured<std::int64_t> imported;
    h.library->importSample(file, name, tag, imported.callback());
    h.platform.mainQueue.pump();
    return imported;
}

} // namespace padwright::testing
