// The components' names as the English string table gives them.
#pragma once

#include <cstdint>
#include <string>

namespace firmware::testing {

inline std::u16string EnglishName(std::uint32_t id) {
    switch (id) {
    case 148: return u"Main PCB firmware";
    case 149: return u"Actuator firmware";
    case 150: return u"Message data";
    case 152: return u"Test print data";
    case 153: return u"Head firmware";
    case 154: return u"LCD firmware";
    default: return u"?";
    }
}

}  // namespace firmware::testing
