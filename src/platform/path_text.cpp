/*
 * Carries paths to and from Qt strings as UTF-8 bytes with explicit lengths, so neither direction
 * depends on the platform's narrow encoding or on a terminating zero.
 */
#include "platform/path_text.h"

#include <string>

namespace padwright {

QString toQString(const std::filesystem::path& path) {
    std::u8string text = path.u8string();
    return QString::fromUtf8(reinterpret_cast<const char*>(text.data()),
                             static_cast<qsizetype>(text.size()));
}

std::filesystem::path toPath(const QString& text) {
    QByteArray utf8 = text.toUtf8();
    return std::filesystem::path(
        std::u8string(reinterpret_cast<const char8_t*>(utf8.constData()),
                      static_cast<std::size_t>(utf8.size())));
}

} // namespace padwright
