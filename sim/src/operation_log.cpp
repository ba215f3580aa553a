// One text per request item for the simulator's log: the operation's name
// and its fields, e.g. "SetClock value=0x2E1556C0".
#include <algorithm>
#include <cstdio>
#include <sstream>

#include "request_codes.h"
#include "sim/printer_state.h"

namespace qzsim {
namespace {

using namespace code;

const char* Name(std::uint16_t c) {
    switch (c) {
    case kStatus: return "Status";
    case kFirmwarePart: return "FirmwarePart";
    case kFirmwareVersions: return "FirmwareVersions";
    case kGetParameterBlock: return "GetParameterBlock";
    case kFetchLog: return "FetchLog";
    case kFiringAdjustment: return "FiringAdjustment";
    case kSetHeadVRating: return "SetHeadVRating";
    case kSetHeadSerialNumber: return "SetHeadSerialNumber";
    case kWhiteFfAlignment: return "WhiteFfAlignment";
    case kWhiteColorAlignment: return "WhiteColorAlignment";
    case kSetIpSettings: return "SetIpSettings";
    case kSetHostName: return "SetHostName";
    case kGetHostName: return "GetHostName";
    case kSetIpAddressMethod: return "SetIpAddressMethod";
    case kGetIpAddressMethod: return "GetIpAddressMethod";
    case kPrinterInformation: return "PrinterInformation";
    case kPlatenRolling: return "PlatenRolling";
    case kPlatenRollingFinal: return "PlatenRollingFinal";
    case kColorAdjustment: return "ColorAdjustment";
    case kSetClock: return "SetClock";
    case kSetCirculationSchedule: return "SetCirculationSchedule";
    case kGetCirculationSchedule: return "GetCirculationSchedule";
    case kSetHumidificationSchedule: return "SetHumidificationSchedule";
    case kGetHumidificationSchedule: return "GetHumidificationSchedule";
    case kSetHumidificationStop: return "SetHumidificationStop";
    case kGetHumidificationStop: return "GetHumidificationStop";
    case kSameColorPosition: return "SameColorPosition";
    default: return nullptr;
    }
}

std::string Hex32(std::uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", v);
    return text;
}

std::string Time(std::uint8_t h, std::uint8_t m) {
    if (h == 255 || m == 255) return "--:--";
    char text[8];
    std::snprintf(text, sizeof text, "%02u:%02u", h, m);
    return text;
}

std::string Octets(const detail::ItemCheck& c, std::size_t at) {
    return std::to_string(c.At(at)) + "." + std::to_string(c.At(at + 1)) + "." + std::to_string(c.At(at + 2)) + "." +
           std::to_string(c.At(at + 3));
}

// Printable bytes up to the first zero; others as \xNN.
std::string Text(const detail::ItemCheck& c, std::size_t from, std::size_t to) {
    std::string out = "\"";
    for (std::size_t i = from; i < to && c.At(i) != 0; ++i) {
        const std::uint8_t b = c.At(i);
        if (b >= 0x20 && b < 0x7F && b != '"' && b != '\\') {
            out += static_cast<char>(b);
        } else {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\x%02X", b);
            out += esc;
        }
    }
    return out + "\"";
}

int S8(std::uint8_t b) { return static_cast<std::int8_t>(b); }

}  // namespace

std::string PrinterModel::Describe(const Item& request) {
    std::vector<Violation> ignored;
    const detail::ItemCheck c(request, 0, ignored);
    const char* name = Name(request.code);
    std::ostringstream out;
    if (name == nullptr) {
        out << "Unknown" << request.code;
        return out.str();
    }
    out << name;
    switch (request.code) {
    case kSetIpAddressMethod: out << " method=" << c.Be32At(0); break;
    case kSetIpSettings:
        out << " address=" << Octets(c, 0) << " mask=" << Octets(c, 4) << " gateway=" << Octets(c, 8);
        break;
    case kSetHostName: out << " name=" << Text(c, 0, 32); break;
    case kSetClock: out << " value=" << Hex32(c.Be32At(0)); break;
    case kSetHeadSerialNumber:
        out << " group=" << int{c.At(3)} << " flag=" << int{c.At(7)} << " serial=" << Text(c, 8, 16);
        break;
    case kSetHeadVRating:
        out << " group=" << int{c.At(3)} << " flag=" << int{c.At(7)} << " rating=" << c.Be32At(8);
        break;
    case kColorAdjustment:
        out << " group=" << int{c.At(0)} << " reset=" << int{c.At(1)} << " value=" << S8(c.At(2))
            << " second=" << S8(c.At(3));
        break;
    case kFiringAdjustment:
        out << " mode=" << int{c.At(0)} << " group=" << int{c.At(1)} << " flag=" << int{c.At(2)}
            << " reset=" << int{c.At(3)} << " values=" << S8(c.At(4)) << ',' << S8(c.At(5)) << ',' << S8(c.At(6))
            << ',' << S8(c.At(7));
        break;
    case kWhiteColorAlignment:
    case kWhiteFfAlignment:
        out << " mode=" << int{c.At(0)} << " reset=" << int{c.At(1)} << " x=" << S8(c.At(2)) << " y=" << S8(c.At(3));
        break;
    case kSameColorPosition:
        out << " mode=" << int{c.At(0)} << " group=" << int{c.At(1)} << " reset=" << int{c.At(2)}
            << " x=" << S8(c.At(3));
        break;
    case kPlatenRolling:
        out << " reset=" << int{c.At(0)} << " rvs=" << S8(c.At(1)) << " fwd=" << S8(c.At(2));
        break;
    case kPlatenRollingFinal:
        out << " values=" << S8(c.At(0)) << ',' << S8(c.At(1)) << ',' << S8(c.At(2)) << ',' << S8(c.At(3));
        break;
    case kSetHumidificationStop: out << " option=" << int{c.At(0)}; break;
    case kSetCirculationSchedule: {
        const std::size_t n = c.At(0);
        out << " count=" << n;
        for (std::size_t i = 0; i < n && i < 8; ++i) {
            out << ' ' << Time(c.At(6 + 4 * i), c.At(7 + 4 * i)) << (c.At(4 + 4 * i) == 2 ? "/long" : "/normal");
        }
        break;
    }
    case kSetHumidificationSchedule: {
        const std::size_t n = c.At(0);
        out << " count=" << n;
        for (std::size_t i = 0; i < n && i < 8; ++i) {
            const std::size_t at = 8 + 8 * i;
            out << " day" << int{c.At(at + 1)} << '=' << Time(c.At(at + 2), c.At(at + 3)) << '-'
                << Time(c.At(at + 4), c.At(at + 5));
        }
        break;
    }
    case kGetParameterBlock: out << " block=" << Hex32(c.Be32At(0)); break;
    case kFirmwarePart: {
        // The part's own version, as the package lists it.
        const std::span<const std::uint8_t> data =
            std::span(request.data).subspan(std::min(request.data.size(), detail::kFirmwarePartHeader));
        out << " part=" << int{c.At(0)} << " size=" << c.Be32At(4)
            << " version=" << FormatVersion(detail::FirmwarePartVersion(data, c.Be32At(8)))
            << (detail::FirmwarePartSound(request) ? " sum ok" : " sum bad");
        break;
    }
    default: break;
    }
    return out.str();
}

}  // namespace qzsim
