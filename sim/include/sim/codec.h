// The simulator's own reading and writing of the job language: a strict
// decoder that records every breach of the request rules by name and offset,
// and the encoder of its answers. Independent of the communication library,
// so each side checks the other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qzsim {

struct Item {
    std::uint16_t code = 0;
    std::vector<std::uint8_t> data;
    std::size_t offset = 0;  // of the item's "##" in the decoded bytes
};

struct Violation {
    std::string name;
    std::size_t offset = 0;
};

// Names of the rules a job or a frame can break.
namespace rule {
inline constexpr const char* kFrameMark = "frame-mark";          // not "@@"
inline constexpr const char* kFrameReserved = "frame-reserved";  // bytes 2-3 not zero
inline constexpr const char* kFrameShort = "frame-short";        // closed before L bytes came
inline constexpr const char* kExtraFrame = "extra-frame";        // more than one frame on a connection
inline constexpr const char* kLeadIn = "lead-in";                // not exactly 2432 zeros first
inline constexpr const char* kNoStart = "no-start";
inline constexpr const char* kStartCommand = "start-command";    // introducer broken or cut
inline constexpr const char* kStartCode = "start-code";          // byte 5 not 0x0C
inline constexpr const char* kJobType = "job-type";              // byte 6 neither 'C' nor 'P'
inline constexpr const char* kStartReserved = "start-reserved";  // byte 7 or 12-31 not zero
inline constexpr const char* kItemGap = "item-gap";              // zeros between commands
inline constexpr const char* kItemHeader = "item-header";        // '#' not followed by '#'
inline constexpr const char* kItemTruncated = "item-truncated";
inline constexpr const char* kStrayByte = "stray-byte";          // neither '#' nor ESC
inline constexpr const char* kNoEnd = "no-end";
inline constexpr const char* kEndCommand = "end-command";        // introducer broken or cut
inline constexpr const char* kEndCode = "end-code";
inline constexpr const char* kEndReserved = "end-reserved";
inline constexpr const char* kEndId = "end-id";                  // differs from the start id
inline constexpr const char* kTailZeros = "tail-zeros";          // fewer than 2048 zeros after the end
inline constexpr const char* kPaddingMissing = "padding-missing";  // p = 0
inline constexpr const char* kPaddingLength = "padding-length";    // p > 10240 or total not k * 10240
inline constexpr const char* kTrailingBytes = "trailing-bytes";    // non-zero bytes after the end
inline constexpr const char* kNoHandler = "no-handler";            // a request code nobody answers
}  // namespace rule

struct DecodedJob {
    std::uint8_t type = 0;  // 'C', 'P' or whatever byte 6 held; 0 without a start command
    std::uint32_t id = 0;   // the start command's stamp, most significant byte first
    std::vector<Item> items;
    std::vector<Violation> violations;
};

// Decodes one whole job: a request ('C') against the request rules, a print
// job ('P') against the looser print-job rules (records padded with zeros).
DecodedJob DecodeJob(std::span<const std::uint8_t> job);

// Decodes a job piece by piece as its bytes arrive, to the same result as
// DecodeJob of all the pieces at once. It holds no byte beyond the items it
// keeps (every item, or only the first job name, which is all a log line of
// a print job names), so a job of any size streams through it.
class JobDecoder {
public:
    enum class Items { kAll, kJobName };

    explicit JobDecoder(Items items = Items::kAll) : items_(items) {}

    void Feed(std::span<const std::uint8_t> bytes);
    // The bytes fed so far.
    std::uint64_t Fed() const { return pos_; }
    // Whether the start command has come whole, so that Type() is the job's.
    bool Started() const { return started_; }
    std::uint8_t Type() const { return job_.type; }
    // Whether the job is in progress: its start command has come and its end
    // command has not.
    bool InProgress() const;
    // Whether more bytes can change nothing: the decoding stopped at a
    // breach, or the end command and a byte after its zeros have come.
    bool Stopped() const { return state_ == State::kStopped; }
    // The job as decoded from every byte fed; the decoder is spent.
    DecodedJob Finish();

private:
    enum class State { kLeadIn, kStart, kCommands, kItemHeader, kItemData, kEnd, kTail, kStopped };

    void Add(const char* rule, std::uint64_t offset);
    void Stop(const char* rule, std::uint64_t offset);
    // Whether the escape command's bytes taken so far match its
    // introducer; when not, the decoding stops there.
    bool IntroMatches(const std::uint8_t (&intro)[5]);
    void StartCommandIn();
    void EndCommandIn();

    Items items_;
    State state_ = State::kLeadIn;
    std::uint64_t pos_ = 0;
    bool started_ = false;
    bool print_ = false;
    bool gapNoted_ = false;
    bool nameKept_ = false;
    std::uint64_t at_ = 0;  // where the escape command or item being read began
    std::uint8_t command_[32] = {};
    std::size_t commandSize_ = 0;
    bool keepItem_ = false;
    std::uint64_t itemLeft_ = 0;
    Item item_;
    std::uint64_t tailFrom_ = 0;  // just after the end command
    DecodedJob job_;
};

// Decodes a request that may carry a frame header (it begins with "@@").
DecodedJob DecodeRequest(std::span<const std::uint8_t> bytes);

// How an answer job is written; every field off gives the well-formed job:
// start command with the id, the items, end command, no padding.
struct EncodeOptions {
    bool strayByteBetweenItems = false;  // 0x41 after the first item
    bool sharpThenOther = false;         // '#' 'x' after the first item
    bool endCutAfterIntroducer = false;  // the end command stops after ESC "|10$"
    bool noEndCommand = false;
};

std::vector<std::uint8_t> EncodeAnswer(std::uint32_t id, const std::vector<Item>& items,
                                       const EncodeOptions& options = {});

// The frame header for `length` bytes; `reserved` fills bytes 2-3.
std::vector<std::uint8_t> FrameHeader(std::uint32_t length, std::uint16_t reserved = 0);

}  // namespace qzsim
