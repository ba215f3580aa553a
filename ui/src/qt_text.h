// UTF-16 strings to and from QString (both UTF-16: no conversion).
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace ui::detail {

inline QString ToQString(std::u16string_view s) {
    return QString(reinterpret_cast<const QChar*>(s.data()), static_cast<qsizetype>(s.size()));
}

inline std::u16string FromQString(const QString& s) {
    return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<std::size_t>(s.size()));
}

}  // namespace ui::detail
