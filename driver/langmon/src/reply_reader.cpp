// Reply frames from the printer: the header scanner and the reader that
// takes status frames out of the byte stream.

#include "langmon/protocol.h"

namespace langmon {

bool FrameScanner::Feed(std::uint8_t byte) {
    switch (state_) {
        case State::kHeader:
            if (byte == '@' || byte == 'A') {
                letter_ = byte;
                state_ = State::kCode;
            }
            return false;
        case State::kCode:
            if (byte > kMaxCommandCode || kHeaderLetters[byte] != static_cast<char>(letter_)) {
                state_ = State::kHeader;  // the byte is used up
                return false;
            }
            code_ = byte;
            length_ = 0;
            lengthLeft_ = letter_ == '@' ? 2 : 4;
            state_ = State::kLength;
            return false;
        case State::kLength:
            length_ = (length_ << 8) | byte;  // most significant first
            if (--lengthLeft_ > 0) return false;
            state_ = State::kHeader;
            return true;
    }
    return false;
}

namespace {

// The receive buffer: refilled from the port when used up.
class Receiver {
public:
    Receiver(const RefillFn& refill, ReplyReading* reading) : refill_(refill), reading_(reading) {}

    // The next byte, or false when the printer is silent or a read failed,
    // and once a status frame is whole when the bytes received are used up
    // and the last refill was short. A refill that filled the whole buffer
    // may have left more of the answer in the port: it is read now, not left
    // for the next question to find.
    bool Next(std::uint8_t* byte) {
        if (at_ == filled_) {
            if (reading_->haveStatus && !lastFull_) return false;
            std::uint32_t received = 0;
            Refill r = refill_(buffer_, kRefillSize, &received);
            lastFull_ = false;
            if (r == Refill::kFailed && !reading_->haveStatus) reading_->failed = true;
            if (r != Refill::kData || received == 0) return false;
            filled_ = received < kRefillSize ? received : kRefillSize;
            lastFull_ = filled_ == kRefillSize;
            at_ = 0;
        }
        *byte = buffer_[at_++];
        return true;
    }

private:
    static constexpr std::uint32_t kRefillSize = kReceiveCapacity - 1;

    const RefillFn& refill_;
    ReplyReading* reading_;
    std::uint8_t buffer_[kReceiveCapacity];
    std::uint32_t filled_ = 0;
    std::uint32_t at_ = 0;
    bool lastFull_ = false;  // the last refill filled the whole buffer
};

}  // namespace

ReplyReading ReadReplies(const RefillFn& refill) {
    ReplyReading reading;
    Receiver receiver(refill, &reading);
    FrameScanner scanner;
    std::uint8_t byte = 0;
    for (;;) {
        bool header = false;
        while (!header) {
            if (!receiver.Next(&byte)) return reading;
            header = scanner.Feed(byte);
        }
        if (scanner.code() != kStatusCode) continue;  // codes 1-8: scan on
        if (scanner.length() != kStatusLength) return reading;
        std::array<std::uint8_t, kStatusBytes> status{};
        for (auto& b : status) {
            if (!receiver.Next(&b)) return reading;
        }
        reading.status = status;
        reading.haveStatus = true;
    }
}

}  // namespace langmon
