#pragma once

#include <filesystem>
#include <string_view>

namespace padwright {

// A fresh, empty folder under the system's temporary folder, removed with everything in it on
// destruction, read-only leftovers included.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const noexcept { return path_; }
    std::filesystem::path operator/(std::string_view relative) const { return path_ / relative; }

private:
    std::filesystem::path path_;
};

} // namespace padwright
