// How a job's sender waits on a printer that takes nothing, and on its port:
// in steps, looking at the job between them, so that a delete or a pause
// takes effect within a step whatever the printer does.
#pragma once

#include <chrono>
#include <cstdint>

namespace qz::spooler {

struct SenderTimes {
    // The longest a sender waits on the printer, or for the port, before it
    // looks at its job again.
    std::chrono::milliseconds step{1000};
    // A LAN printer that acknowledges nothing for this long while it owes
    // an acknowledgement has vanished (net::PeerWatch): its job fails with
    // WSAETIMEDOUT (10060). One that is alive keeps its job waiting.
    std::chrono::milliseconds silence{60000};
};

// The times of the senders from now on (the defaults above until set);
// tests set short ones.
void SetSenderTimes(const SenderTimes& times);
SenderTimes CurrentSenderTimes();

// Whether a delete of job `id` waits for its sender (its delete mark): a
// look at one file, cheap enough for every piece.
bool DeleteRequested(std::uint32_t id);

// The marks as a sender looks at them between its waits: the delete mark
// every time, the store once a step. A paused job is held here, the sender
// looking again each step, until it is resumed or deleted.
class MarkWatch {
public:
    explicit MarkWatch(std::uint32_t id) : id_(id) {}
    // True when the job is to be deleted: the sender stops.
    bool Stop();

private:
    std::uint32_t id_;
    // The sender starts right after the change that made the job printing
    // looked at its controls: the store's first look is a step later.
    std::chrono::steady_clock::time_point lastLook_ = std::chrono::steady_clock::now();
};

}  // namespace qz::spooler
