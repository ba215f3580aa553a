// The data file's record: reading it from bytes, its texts, and making one.
#include <cstring>

#include "messenger/protocol.h"

namespace qz::messenger {
namespace {

// The six texts packed into an open-file record, in the order both MakeOpenFileRecord and
// SplitOpenFileRecord use: temporary path, suggested name, then the no-viewer, copy-failed,
// delete-failed and Save-As-failed texts.
constexpr std::size_t kOpenFileTexts = 6;

}  // namespace

// Copies at most kRecordSize bytes into a zeroed buffer, so a short or null input leaves the rest
// zero and a longer one is cut. The type is read little-endian whatever the host order: bytes 02
// 00 00 00 give 2.
MESSENGER_DATA RecordFromBytes(const void* data, std::size_t size) {
    MESSENGER_DATA record{};
    unsigned char bytes[kRecordSize] = {};
    if (data != nullptr) std::memcpy(bytes, data, size < kRecordSize ? size : kRecordSize);
    record.nType = static_cast<std::int32_t>(std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 |
                                             std::uint32_t{bytes[2]} << 16 |
                                             std::uint32_t{bytes[3]} << 24);
    std::memcpy(record.szText, bytes + 4, kTextSize);
    return record;
}

// The inverse of RecordFromBytes: the four type bytes low byte first, then the text bytes.
std::array<unsigned char, kRecordSize> RecordBytes(const MESSENGER_DATA& record) {
    std::array<unsigned char, kRecordSize> bytes{};
    const auto type = static_cast<std::uint32_t>(record.nType);
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(type >> (8 * i));
    std::memcpy(bytes.data() + 4, record.szText, kTextSize);
    return bytes;
}

// Ends at the first NUL, or after kTextSize bytes when there is none, so an unterminated text is
// still bounded.
std::string ErrorText(const MESSENGER_DATA& record) {
    return std::string(record.szText, strnlen(record.szText, kTextSize));
}

// The texts lie one after another, each ended by a NUL. For "a\0bc\0…" the first text is "a" and
// the next starts at pos 2 with "bc".
std::optional<OpenFileRequest> SplitOpenFileRecord(const MESSENGER_DATA& record) {
    if (record.nType != MSG_TYPE_OPEN_FILE) return std::nullopt;
    std::string texts[kOpenFileTexts];
    std::size_t pos = 0;
    for (std::string& text : texts) {
        if (pos >= kTextSize) return std::nullopt;
        const std::size_t length = strnlen(record.szText + pos, kTextSize - pos);
        // A length that reaches kTextSize means no NUL was found before the end of szText.
        if (pos + length >= kTextSize) return std::nullopt;  // runs past szText unterminated
        text.assign(record.szText + pos, length);
        pos += length + 1;
    }
    // A temporary path longer than kMaxTempPath is refused like a malformed record.
    if (texts[0].size() > kMaxTempPath) return std::nullopt;
    return OpenFileRequest{std::move(texts[0]), std::move(texts[1]), std::move(texts[2]),
                           std::move(texts[3]), std::move(texts[4]), std::move(texts[5])};
}

MESSENGER_DATA MakeErrorRecord(std::string_view ansiText) {
    MESSENGER_DATA record{};
    record.nType = MSG_TYPE_ERROR;
    // At most kTextSize - 1 bytes are copied, so the last byte keeps its zero from the
    // value-initialised record.
    const std::size_t length = ansiText.size() < kTextSize - 1 ? ansiText.size() : kTextSize - 1;
    std::memcpy(record.szText, ansiText.data(), length);
    return record;
}

std::optional<MESSENGER_DATA> MakeOpenFileRecord(const OpenFileRequest& request) {
    const std::string* texts[kOpenFileTexts] = {
        &request.tempPath,       &request.suggestedName,    &request.noViewerText,
        &request.copyFailedText, &request.deleteFailedText, &request.saveAsFailedText};
    if (request.tempPath.size() > kMaxTempPath) return std::nullopt;
    std::size_t needed = 0;
    for (const std::string* text : texts) {
        // An embedded NUL would split the text in two and shift every later text when the record
        // is read back.
        if (text->find('\0') != std::string::npos) return std::nullopt;
        needed += text->size() + 1;
    }
    // Only the suggested name gives way: it loses its end, one ANSI byte
    // being one character, as far as the others need.
    const std::size_t over = needed > kTextSize ? needed - kTextSize : 0;
    // For example, if the texts need kTextSize + 3 bytes, then over is 3 and the suggested name
    // loses its last three bytes. A name shorter than the excess cannot make room, so the request
    // is refused.
    if (over > request.suggestedName.size()) return std::nullopt;
    MESSENGER_DATA record{};
    record.nType = MSG_TYPE_OPEN_FILE;
    std::size_t pos = 0;
    for (const std::string* text : texts) {
        // The name is found by address, not by content. After trimming, the texts and their NULs
        // fill at most kTextSize bytes. Each terminator is already zero from the initialised
        // record.
        const std::size_t size = text == &request.suggestedName ? text->size() - over : text->size();
        std::memcpy(record.szText + pos, text->data(), size);
        pos += size + 1;
    }
    return record;
}

}  // namespace qz::messenger
