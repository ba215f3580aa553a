// A printer for tests that speaks the library's TCP framing but lies: it
// listens on the library's port of a free loopback address, reads each
// request whole (except when it stops reading) and answers in the way its
// lie says, until the library closes the connection or the printer is
// destroyed. Everything it sends is made up as it goes, so its own memory
// stays small however long it lies.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace QzBidi::testing {

enum class Lie {
    kSilent,              // takes the request and never answers
    kTrickle,             // a frame header, then one zero byte per pace
    kForeignTransaction,  // a whole answer job of another transaction id per pace
    kHugeFrame,           // a frame that claims 0xFFFFFFF0 bytes, then zeros as fast as they go
    kHugeItem,            // a job of the request's id whose item claims 0xFFFFFFF0 bytes, then zeros
    kEndlessLog,          // log chunks 0, 1, 2, ... of the request's id, none the last, one per pace
    kStopsReading,        // accepts the connection and reads nothing
};

class LyingPrinter {
public:
    // Data bytes of each endless log chunk.
    static constexpr std::size_t kLogChunkData = 4096;

    // Throws std::system_error when no loopback address can be had.
    LyingPrinter(Lie lie, std::chrono::milliseconds pace);
    ~LyingPrinter();
    LyingPrinter(const LyingPrinter&) = delete;
    LyingPrinter& operator=(const LyingPrinter&) = delete;

    const std::string& address() const { return address_; }

private:
    void Serve();
    void Answer(int fd);
    // Waits one pace; false once the printer is being destroyed.
    bool Pace();

    Lie lie_;
    std::chrono::milliseconds pace_;
    std::string address_;
    int listener_ = -1;
    std::mutex mutex_;
    std::condition_variable stopping_;
    bool stop_ = false;
    int open_ = -1;  // the connection being answered, shut down to stop
    std::thread thread_;
};

}  // namespace QzBidi::testing
