// The printer state from JSON (--config): every member optional.
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "sim/printer_state.h"

namespace qzsim {
namespace {

using nlohmann::json;

std::array<std::uint8_t, 4> Octets(const std::string& text) {
    std::array<std::uint8_t, 4> out{};
    unsigned a, b, c, d;
    char extra;
    if (std::sscanf(text.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &extra) != 4 || a > 255 || b > 255 || c > 255 ||
        d > 255) {
        throw std::runtime_error("not a dotted IPv4 address: " + text);
    }
    out = {static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(c),
           static_cast<std::uint8_t>(d)};
    return out;
}

// "HH:MM", or "" for not set.
std::pair<std::uint8_t, std::uint8_t> TimeOf(const std::string& text) {
    if (text.empty()) return {255, 255};
    unsigned h, m;
    char extra;
    if (std::sscanf(text.c_str(), "%u:%u%c", &h, &m, &extra) != 2 || h > 23 || m > 59) {
        throw std::runtime_error("not a time HH:MM: " + text);
    }
    return {static_cast<std::uint8_t>(h), static_cast<std::uint8_t>(m)};
}

std::uint32_t VersionOf(const std::string& text) {
    unsigned major, minor, build;
    char extra;
    if (std::sscanf(text.c_str(), "%x.%x.%x%c", &major, &minor, &build, &extra) != 3 || major > 0xFF ||
        minor > 0xFF || build > 0xFFFF) {
        throw std::runtime_error("not a version xx.xx.xxxx: " + text);
    }
    return (major << 24) | (minor << 16) | build;
}

}  // namespace

PrinterState LoadPrinterState(const std::string& jsonText) {
    PrinterState s;
    json doc;
    try {
        doc = json::parse(jsonText);
        s.digits18Code = doc.value("digits_18_code", s.digits18Code);
        s.serialNumber = doc.value("serial_number", s.serialNumber);
        if (s.digits18Code.size() > 18 || s.serialNumber.size() > 18) {
            throw std::runtime_error("digits_18_code and serial_number have at most 18 characters");
        }
        if (doc.contains("mac_address")) {
            const std::string mac = doc["mac_address"].get<std::string>();
            unsigned b[6];
            char extra;
            if (std::sscanf(mac.c_str(), "%x:%x:%x:%x:%x:%x%c", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5], &extra) != 6) {
                throw std::runtime_error("not a MAC address: " + mac);
            }
            for (int i = 0; i < 6; ++i) s.mac[i] = static_cast<std::uint8_t>(b[i]);
        }
        s.ipAddressMethod = doc.value("ip_address_method", s.ipAddressMethod);
        if (s.ipAddressMethod > 1) throw std::runtime_error("ip_address_method is 0 or 1");
        auto& network = s.blocks[block::kNetwork].data;
        const char* ipKeys[] = {"ip_address", "subnet_mask", "default_gateway"};
        for (int i = 0; i < 3; ++i) {
            if (!doc.contains(ipKeys[i])) continue;
            const auto octets = Octets(doc[ipKeys[i]].get<std::string>());
            std::copy(octets.begin(), octets.end(), network.begin() + block::kIpSettingsOffset + 4 * i);
        }
        const std::string host = doc.value("host_name", std::string());
        if (host.size() > 32) throw std::runtime_error("host_name has at most 32 bytes");
        s.hostName.assign(host.begin(), host.end());
        for (const json& e : doc.value("circulation", json::array())) {
            const auto [h, m] = TimeOf(e.at("time").get<std::string>());
            const std::string mode = e.value("mode", std::string("normal"));
            if (mode != "normal" && mode != "long") throw std::runtime_error("circulation mode is normal or long");
            s.circulation.push_back({static_cast<std::uint8_t>(mode == "long" ? 2 : 1), h, m});
        }
        if (s.circulation.size() > 8) throw std::runtime_error("at most 8 circulation entries");
        for (const json& e : doc.value("humidification", json::array())) {
            const int day = e.at("day").get<int>();
            if (day < 0 || day > 6) throw std::runtime_error("humidification day is 0-6");
            const auto [sh, sm] = TimeOf(e.value("start", std::string()));
            const auto [eh, em] = TimeOf(e.value("end", std::string()));
            s.humidification[static_cast<std::size_t>(day)] = {sh, sm, eh, em};
        }
        s.humidificationStop = doc.value("humidification_stop", s.humidificationStop);
        if (s.humidificationStop < 1 || s.humidificationStop > 3) {
            throw std::runtime_error("humidification_stop is 1, 2 or 3");
        }
        if (doc.contains("v_ratings")) {
            const auto ratings = doc["v_ratings"].get<std::vector<std::uint8_t>>();
            if (ratings.size() != 6) throw std::runtime_error("v_ratings has 6 values");
            auto& heads = s.blocks[block::kHeads].data;
            std::copy(ratings.begin(), ratings.end(), heads.begin() + block::kVRatings);
        }
        if (doc.contains("firmware")) {
            for (const auto& [key, value] : doc["firmware"].items()) {
                const unsigned long id = std::stoul(key, nullptr, 16);
                if (id > 0xFFFF) throw std::runtime_error("firmware component id is 16-bit: " + key);
                s.firmware[static_cast<std::uint16_t>(id)] = VersionOf(value.get<std::string>());
            }
        }
        if (doc.contains("log")) {
            const json& log = doc["log"];
            s.log.size = log.value("size", s.log.size);
            s.log.chunkSize = log.value("chunk_size", s.log.chunkSize);
            s.log.firstWord = log.value("first_word", s.log.firstWord);
            s.log.seed = log.value("seed", s.log.seed);
            if (s.log.chunkSize == 0) throw std::runtime_error("log chunk_size is not 0");
        }
    } catch (const json::exception& e) {
        throw std::runtime_error(std::string("printer: ") + e.what());
    }
    return s;
}

FirmwareUpdateSettings LoadFirmwareUpdateSettings(const std::string& jsonText) {
    FirmwareUpdateSettings settings;
    try {
        const json doc = json::parse(jsonText);
        if (!doc.contains("firmware_update")) return settings;
        const json& f = doc["firmware_update"];
        const std::string apply = f.value("apply", std::string("immediate"));
        if (apply != "immediate" && apply != "restart") {
            throw std::runtime_error("firmware_update apply is immediate or restart");
        }
        settings.apply = apply == "restart" ? FirmwareApply::kRestart : FirmwareApply::kImmediate;
        settings.afterUpdateStatus = f.value("after_update_status", settings.afterUpdateStatus);
        settings.discardOnRestart = f.value("discard_on_restart", settings.discardOnRestart);
    } catch (const json::exception& e) {
        throw std::runtime_error(std::string("printer: ") + e.what());
    }
    return settings;
}

}  // namespace qzsim
