/*
 * Turns a folder into the bytes of its absolute path and back, and picks the folder a card chooser
 * starts in. The file system checks use the error_code forms, so a failed check gives an empty
 * result or moves on to the next candidate instead of throwing.
 */
#include "library/ports.h"

#include <system_error>

namespace padwright {

namespace fs = std::filesystem;

std::optional<Bytes> PathBookmarks::make(const fs::path& folder) {
    std::error_code ec;
    fs::path absolute = fs::absolute(folder, ec);
    if (ec)
        return std::nullopt;
    std::string text = absolute.string();
    return Bytes(text.begin(), text.end());
}

std::optional<fs::path> PathBookmarks::resolve(const Bytes& bookmark) {
    if (bookmark.empty())
        return std::nullopt;
    fs::path folder(std::string(bookmark.begin(), bookmark.end()));
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return std::nullopt;
    return folder;
}

fs::path removableMediaFolder(const StandardFolders& folders) {
    std::string user = folders.userName();
    std::vector<fs::path> candidates{"/Volumes"};
    // With an empty name the appended paths would name the shared parent folders themselves, so
    // they are left out.
    if (!user.empty()) {
        candidates.push_back(fs::path("/run/media") / user);
        candidates.push_back(fs::path("/media") / user);
    }
    for (const auto& candidate : candidates) {
        std::error_code ec;
        if (fs::is_directory(candidate, ec))
            return candidate;
    }
    return folders.home();
}

} // namespace padwright
