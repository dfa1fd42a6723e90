#pragma once

#include "format/spd_document.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

// The file work of saving, importing and exporting. Every failure that matters is thrown as a
// FileError naming the file relative to a base folder (the card root, the export folder) where
// the caller gives one. Nothing here removes a folder that it finds where a file should be.
namespace padwright::fileops {

// The document to write for a tree: the one read from the card (when there is one) with the
// tree as its root, keeping its line separator and trailing bytes, or else a new one.
SpdDocument documentFor(const SpdNode& tree, const SpdDocument* read,
                        std::string_view lineSeparator, std::string_view trailingBytes);

// The number in decimal with at least that many digits, zero-padded ("%02d", "%03d").
std::string zeroPadded(std::int64_t n, int digits);
inline std::string twoDigits(std::int64_t n) { return zeroPadded(n, 2); }
inline std::string threeDigits(std::int64_t n) { return zeroPadded(n, 3); }
// The names the card's files are written by, in lower-case ASCII: "kit007.spd" in KIT, and
// "07.spd" in a bank folder of WAVE/PRM.
inline std::string kitFileName(std::int64_t slot) { return "kit" + threeDigits(slot) + ".spd"; }
inline std::string parameterFileName(std::int64_t fileNumber) { return twoDigits(fileNumber) + ".spd"; }

// True when the name is a plain file name: not empty, not "." or "..", and without a path
// separator.
bool isPlainFileName(std::string_view name);
// The name with what FAT and exFAT refuse in a file name replaced by "_": the characters
// ? : * " < > | \ and control characters, and a dot or space at the end.
std::string cardFileName(std::string_view name);
// The part of a path text after its last "/".
std::string lastComponent(std::string_view path);

// root / folder / relative when relative is usable (isUsablePath) and the result, symbolic
// links resolved, lies inside the card root: a link anywhere on the way (the folder itself
// included) that leads out of the card makes it none. Nothing has to exist.
std::optional<std::filesystem::path> resolveInside(const std::filesystem::path& root,
                                                   const std::filesystem::path& folder,
                                                   std::string_view relative);
// The folder with every symbolic link resolved, as far as it exists; the path as given when
// that fails.
std::filesystem::path resolved(const std::filesystem::path& folder);
// Why the item, symbolic links resolved, is not realBase (resolved already) or inside it:
// nothing when it is, the system's reason when its links cannot be resolved (a loop of links),
// else leadsOutsideCard. Nothing has to exist.
std::error_code containment(const std::filesystem::path& item, const std::filesystem::path& realBase);
// True when containment finds nothing wrong.
inline bool staysInside(const std::filesystem::path& item, const std::filesystem::path& realBase) {
    return !containment(item, realBase);
}

// Writes bytes to a temporary file beside the target, flushes it to disk, renames it over the
// target and flushes the folder, so the old file stays whole until the new one is complete.
void writeAtomically(const std::filesystem::path& target, std::string_view bytes,
                     const std::filesystem::path& base);
// Copies a regular file the same way. Source failures are named relative to sourceBase.
void copyAtomically(const std::filesystem::path& source, const std::filesystem::path& target,
                    const std::filesystem::path& sourceBase, const std::filesystem::path& base);
// Creates the folder and any missing parents; an existing folder is fine.
void createFolders(const std::filesystem::path& folder, const std::filesystem::path& base);

// Removes the item when it is a file (or a link); a folder or a failure is left alone. True
// when something was removed.
bool removeFile(const std::filesystem::path& file) noexcept;
// True when a regular file (links followed) is at the path.
bool isFile(const std::filesystem::path& file) noexcept;

// Temporary files of writes that never finished are named ".<name>.<n>.padwright-tmp". A write
// holds its temporary file locked until it is renamed over the target, so the removals below
// pass by the temporary files of writes still running, in this process or another.
bool isTemporaryName(std::string_view fileName);
// Removes such files directly inside the folder; failures are ignored.
void removeTemporaries(const std::filesystem::path& folder) noexcept;
// The same in every subfolder of the folder. A subfolder that is a symbolic link is looked
// into only when linkStaysInside says so.
void removeTemporariesInSubfolders(
    const std::filesystem::path& folder,
    const std::function<bool(const std::filesystem::path&)>& linkStaysInside) noexcept;
// Removes the file when it is a regular file (not a link) with a temporary file's name that no
// running write holds.
void removeTemporaryFile(const std::filesystem::path& file) noexcept;

// Copies a file, or a folder with everything in it (links and special files are skipped), to
// target, whose parent must exist.
void copyTree(const std::filesystem::path& source, const std::filesystem::path& target,
              const std::filesystem::path& base);
// Puts the finished folder built in place of target: target moves aside, built takes its name,
// then the old one is removed. A target left aside by an interrupted replacement is brought back
// first, so a failure never leaves nothing where the old target was.
void replaceFolder(const std::filesystem::path& built, const std::filesystem::path& target);
// The names replaceFolder and its callers use beside target.
std::filesystem::path besideName(const std::filesystem::path& target, std::string_view suffix);

} // namespace padwright::fileops
