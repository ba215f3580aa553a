// The messenger's hand-off: the data file "qzdata.qzd" in the Windows
// directory and the five named objects around it.
//
// A writer (the rendering plug-in, the file-output port, qzmessage) puts one
// MESSENGER_DATA record into the data file under the communication mutex,
// sets the message event and waits for the return event; the resident
// messenger reads the record, shows it, and sets the return event once the
// user has answered. SendToMessenger is the writer's whole side.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qz::messenger {

// The named objects, all in the global namespace.
inline constexpr char16_t kDovEzoMutex[] = u"Global\\QZK-8n_DovEzo_Mutex";
inline constexpr char16_t kCommunicationMutex[] = u"Global\\QZK-8n_Communication_Mutex";
inline constexpr char16_t kTerminalEvent[] = u"Global\\QZK-8n_TerminalEvent";
inline constexpr char16_t kMessageEvent[] = u"Global\\QZK-8n_MessageEvent";
inline constexpr char16_t kRetMessageEvent[] = u"Global\\QZK-8n_RetMessageEvent";
// Held by a writer from before its write to after the answer, so writers
// queue instead of overwriting each other's record.
inline constexpr char16_t kWriterMutex[] = u"Global\\QZK-8n_Writer_Mutex";

// The data file's name inside the Windows directory.
inline constexpr char16_t kDataFileName[] = u"qzdata.qzd";

inline constexpr std::int32_t MSG_TYPE_ERROR = 1;
inline constexpr std::int32_t MSG_TYPE_OPEN_FILE = 2;

inline constexpr std::size_t kTextSize = 2020;
inline constexpr std::size_t kRecordSize = 2024;

// The data file's content, little-endian, packed: nType then ANSI text
// (Windows-1252). Type 1: one text ending at its first zero byte (or at the
// end of szText). Type 2: six zero-terminated texts one after another.
#pragma pack(push, 1)
struct MESSENGER_DATA {
    std::int32_t nType;
    char szText[kTextSize];
};
#pragma pack(pop)

static_assert(sizeof(MESSENGER_DATA) == kRecordSize, "MESSENGER_DATA is 2024 bytes");
static_assert(offsetof(MESSENGER_DATA, nType) == 0, "nType at offset 0");
static_assert(offsetof(MESSENGER_DATA, szText) == 4, "szText at offset 4");

// The six texts of a type-2 request, in ANSI as they stand in the record.
struct OpenFileRequest {
    std::string tempPath;          // s0: the print file to show, then delete
    std::string suggestedName;     // s1: the name proposed for saving
    std::string noViewerText;      // s2: shown when the viewer cannot be loaded
    std::string copyFailedText;    // s3: shown when the copy fails
    std::string deleteFailedText;  // s4: shown when s0 cannot be deleted
    std::string saveAsFailedText;  // s5: shown when the Save As dialog fails
};

// The longest temporary path a request may carry, in characters (the
// viewer's path field holds 260 with its terminator).
inline constexpr std::size_t kMaxTempPath = 259;

// A record from the bytes of a data file: the first 2024 bytes, a shorter
// input leaving the rest zero. nType is read little-endian.
MESSENGER_DATA RecordFromBytes(const void* data, std::size_t size);

// The record's bytes as the data file holds them.
std::array<unsigned char, kRecordSize> RecordBytes(const MESSENGER_DATA& record);

// The text of a type-1 record: szText up to its first zero byte, or all 2020
// bytes when it has none.
std::string ErrorText(const MESSENGER_DATA& record);

// The six texts of a type-2 record; nullopt when the record is not type 2,
// when the six texts do not all end within szText, or when s0 has more than
// kMaxTempPath characters. A refused record is handled as an unknown one.
std::optional<OpenFileRequest> SplitOpenFileRecord(const MESSENGER_DATA& record);

// Records to send. A text longer than fits is cut so that the record keeps
// its terminating zero. MakeOpenFileRecord cuts the suggested name (s1) at
// its end as far as the six texts need to fit; it gives nullopt when they do
// not fit even with s1 empty, when a text holds a zero byte, or when s0 is
// too long (what SplitOpenFileRecord would refuse).
MESSENGER_DATA MakeErrorRecord(std::string_view ansiText);
std::optional<MESSENGER_DATA> MakeOpenFileRecord(const OpenFileRequest& request);

// The data file: <Windows directory>\qzdata.qzd.
std::u16string DataFilePath();

enum class SendResult {
    Shown,          // the messenger answered: the user has closed its box
    NoMessenger,    // no messenger runs; nothing was written
    WriteFailed,    // the objects or the data file could not be made or written
    MessengerGone,  // the messenger ended before it answered
};

// Hands `record` to the running messenger and returns once it has answered.
// Writers queue on the writer mutex; the record is written whole under the
// communication mutex before the message event is set. While waiting for the
// answer it checks every second that the messenger still runs. A result of
// WriteFailed puts what failed in `*problem` when given: the object, or the
// data file by its path, with the cause.
SendResult SendToMessenger(const MESSENGER_DATA& record, std::string* problem = nullptr);

}  // namespace qz::messenger
