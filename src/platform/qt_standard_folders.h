#pragma once

#include "library/ports.h"

namespace padwright {

// The user's folders from QStandardPaths: application support is the generic data folder
// (~/.local/share on Linux, ~/Library/Application Support on macOS).
class QtStandardFolders final : public StandardFolders {
public:
    std::filesystem::path applicationSupport() const override;
    std::filesystem::path documents() const override;
    std::filesystem::path home() const override;
    std::string userName() const override;
};

} // namespace padwright
