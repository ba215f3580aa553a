/*
 * Formats the job and print records as settings text. It walks the shared key table and skips
 * every host-record key. For each remaining key it reads the field at the key's offset inside the
 * job or print record and formats it by the key's type, one "name = value" line per key. The
 * optional transfer header then adds the host lines. Text fields are cut at their first NUL or at
 * the field size, then quoted. The first field that cannot be written stops the walk and empties
 * the result.
 */
#include "settings_writer.h"

#include <charconv>
#include <cstring>

#include "hostcommon/settings_keys.h"
#include "platform/text.h"

namespace qzrecords {
namespace {

using hostcommon::KeyType;
using hostcommon::Record;
using hostcommon::SettingsKey;

// Copies sizeof(T) bytes through memcpy, so the field need not be aligned for T.
template <typename T>
T Read(const std::uint8_t* field) {
    T value;
    std::memcpy(&value, field, sizeof value);
    return value;
}

// Double-quoted, with \" and \\ as the reader expects them.
std::string Quote(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// "" or what is wrong with the value of `key` at `field`.
std::string Value(const SettingsKey& key, const std::uint8_t* field, std::string& value) {
    switch (key.type) {
        case KeyType::kInt32: value = std::to_string(Read<std::int32_t>(field)); return "";
        case KeyType::kUint8: value = std::to_string(Read<std::uint8_t>(field)); return "";
        case KeyType::kUint16: value = std::to_string(Read<std::uint16_t>(field)); return "";
        case KeyType::kUint32: value = std::to_string(Read<std::uint32_t>(field)); return "";
        case KeyType::kFloat: {
            // The shortest text that reads back as the same float.
            char text[32];
            // Without a precision argument, to_chars writes the shortest form that reads back as
            // the same value.
            const auto end = std::to_chars(text, text + sizeof text, Read<float>(field)).ptr;
            value.assign(text, end);
            return "";
        }
        case KeyType::kAnsiText:
        case KeyType::kBytes: {
            // strnlen stops at key.size, so a field with no NUL is taken whole.
            const std::string bytes(reinterpret_cast<const char*>(field),
                                    strnlen(reinterpret_cast<const char*>(field), key.size));
            // A line break would split the "name = value" line, so the whole write is refused
            // instead.
            if (bytes.find_first_of("\r\n") != std::string::npos)
                return std::string(key.name) + " holds a line break";
            // Names are read as UTF-8 and stored in Windows-1252; paths as bytes.
            value = Quote(key.type == KeyType::kAnsiText ? qz::Utf16ToUtf8(qz::AnsiToUtf16(bytes)) : bytes);
            return "";
        }
        // Only the types above can appear in the job or print record.
        default: return std::string(key.name) + " is not a record field";
    }
}

}  // namespace

std::string WriteSettings(const YMJobParam& job, const YMPrintParam& print,
                          const std::optional<TransferHeader>& transfer, std::string& error) {
    std::string out = "# The records the rendering plug-in opens the page with (qzrecords).\n";
    for (const SettingsKey& key : hostcommon::SettingsKeys()) {
        if (key.record == Record::kHost) continue;
        // The key's record picks which struct its offset is counted from.
        const auto* base = key.record == Record::kJob ? reinterpret_cast<const std::uint8_t*>(&job)
                                                      : reinterpret_cast<const std::uint8_t*>(&print);
        std::string value;
        error = Value(key, base + key.offset, value);
        // The first fault ends the walk, and the caller gets empty text with error set.
        if (!error.empty()) return "";
        out += std::string(key.name) + " = " + value + "\n";
    }
    // The host lines come only from the transfer header, because host keys were skipped in the
    // walk above.
    if (transfer) {
        out += "host.resolutionCode = " + std::to_string(transfer->resolutionCode) + "\n";
        out += "host.platenIndex = " + std::to_string(transfer->platenIndex) + "\n";
    }
    return out;
}

}  // namespace qzrecords
