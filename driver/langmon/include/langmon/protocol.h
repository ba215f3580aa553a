// The language monitor's side of the printer conversation, as pure functions:
// the status request it sends, the command-set walk over the printer's
// IEEE 1284 device id, and the reader of the printer's reply frames.
//
// Reply frames: a header letter ('@' or 'A'), a command code 0-8, a
// big-endian length (two bytes after '@', four after 'A'), the payload. Each
// code belongs to one letter ("@@@@@@A@A" indexed by the code). The status
// frame is code 0 with length 7; its payload is the printer's 7 status bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

namespace langmon {

// ---- Status request ------------------------------------------------------------

// Request bytes of the three status exchanges.
inline constexpr std::uint8_t kRequestStatus = 0x00;
inline constexpr std::uint8_t kRequestStatistics = 0x01;
inline constexpr std::uint8_t kRequestVersion = 0x05;

inline constexpr std::size_t kStatusRequestSize = 26;
inline constexpr std::size_t kStatusRequestByteOffset = 12;
using StatusRequest = std::array<std::uint8_t, kStatusRequestSize>;

// The 26-byte request in the job language's escape envelope:
//   0-7    ESC "|10@" 0x00 'D' 0x00       a start command, code 0, type 'D'
//   8-15   '@' ESC 0x00 0x01 rq 0 0 0
//   16-25  ESC "|10$" and five zeros      the end command's escape
StatusRequest BuildStatusRequest(std::uint8_t request);

// ---- Device id -----------------------------------------------------------------

enum class CommandSet {
    kNone,   // no "COMMAND SET" or "CMD" key
    kHep,    // the last such key's value contains "HEP"
    kOther,  // the last such key names other languages (or nothing)
};

// Walks "KEY:value;KEY:value;..." (the text ends at its first NUL). A field's
// key is the text before its first ':'; a field without ':' has none. Keys
// count when they are exactly "COMMAND SET" or "CMD" (upper case, no space
// around); the last one wins. "HEP" is looked for with its case.
CommandSet ClassifyDeviceId(std::string_view id);

// ---- Reply frames --------------------------------------------------------------

inline constexpr std::uint8_t kMaxCommandCode = 8;
inline constexpr std::uint8_t kStatusCode = 0;
inline constexpr std::uint32_t kStatusLength = 7;
inline constexpr std::size_t kStatusBytes = 7;

// The header letter of each command code.
inline constexpr std::array<char, kMaxCommandCode + 1> kHeaderLetters = {
    '@', '@', '@', '@', '@', '@', 'A', '@', 'A'};

// Finds frame headers one byte at a time; payloads are not skipped, the
// caller decides what to do after a header. A code byte that does not fit
// (above 8, or of the other letter) ends the attempt and is used up.
class FrameScanner {
public:
    // True when `byte` completes a header; then code() and length() hold it.
    bool Feed(std::uint8_t byte);
    std::uint8_t code() const { return code_; }
    std::uint32_t length() const { return length_; }

private:
    enum class State { kHeader, kCode, kLength };
    State state_ = State::kHeader;
    std::uint8_t letter_ = 0;
    std::uint8_t code_ = 0;
    std::uint32_t length_ = 0;
    int lengthLeft_ = 0;
};

// What one refill of the receive buffer brought.
enum class Refill {
    kData,    // `*received` bytes (at least one)
    kSilent,  // nothing, after every read the refill may make
    kFailed,  // a read failed
};

// Receive-buffer capacity; a refill asks for at most one byte less.
inline constexpr std::size_t kReceiveCapacity = 1024;

using RefillFn = std::function<Refill(std::uint8_t* buffer, std::uint32_t capacity,
                                      std::uint32_t* received)>;

struct ReplyReading {
    bool failed = false;      // a read failed before any status frame arrived
    bool haveStatus = false;  // a whole status frame arrived
    std::array<std::uint8_t, kStatusBytes> status{};  // the last one's bytes
};

// Reads reply frames until a status frame is whole, the printer falls
// silent, a read fails, or a code 0 frame of another length than 7 arrives.
// Frames of codes 1-8 are passed over (their payload is scanned on); a status
// frame's 7 bytes are taken across refills. Once one is whole the answer is
// complete: the bytes already received are scanned on (a later status frame
// among them wins), and more is read only while the last refill filled the
// whole buffer (the port may hold the rest); the first short refill ends it.
ReplyReading ReadReplies(const RefillFn& refill);

}  // namespace langmon
