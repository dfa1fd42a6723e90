#pragma once

#include <QString>

#include <filesystem>

// Conversions between file-system paths and Qt text, through UTF-8 on every platform.
namespace padwright {

QString toQString(const std::filesystem::path& path);
std::filesystem::path toPath(const QString& text);

} // namespace padwright
