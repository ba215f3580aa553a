// A printer that stalls: it takes a request whole and then does nothing
// until it is woken, when it acts on everything it took, in order, as if no
// time had passed. What its askers see meanwhile is their own time-out.
#include "platform/clock.h"
#include "sim/simulator.h"

namespace qzsim {

std::shared_ptr<Simulator::Held> Simulator::HoldLocked(
    RecordedJob& job, const std::function<void(std::vector<std::uint8_t>)>& later) {
    if (!stalled_) {
        if (!faults_.stallOn) return nullptr;
        bool stalls = false;
        for (const Item& item : job.items) stalls = stalls || item.code == *faults_.stallOn;
        if (!stalls) return nullptr;
        faults_.stallOn.reset();
        stalled_ = true;
    }
    auto held = std::make_shared<Held>();
    held->job = std::move(job);
    held->later = later;
    held_.push_back(held);
    changed_.notify_all();
    return held;
}

std::vector<Item> Simulator::ActOn(RecordedJob& job, Faults& faults) {
    std::lock_guard lock(mutex_);
    std::vector<Item> answer = AnswerItems(job, job.violations);
    faults = faults_;
    for (const Item& item : answer) job.answered.push_back(item.code);
    return answer;
}

bool Simulator::WaitForStall(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, qz::ScaledWait(timeout), [this] { return stalled_; });
}

// The stall lasts until the last held request has been acted on, so one
// that comes in meanwhile waits its turn behind them.
void Simulator::Wake() {
    for (;;) {
        std::shared_ptr<Held> held;
        {
            std::lock_guard lock(mutex_);
            if (held_.empty()) {
                stalled_ = false;
                return;
            }
            held = std::move(held_.front());
            held_.pop_front();
        }
        Faults faults;
        std::vector<Item> answer = ActOn(held->job, faults);
        const std::uint32_t id = held->job.id;
        Record(std::move(held->job));
        if (held->later) {
            if (!faults.closeWithoutReply && !faults.neverAnswer) held->later(UsbAnswerBytes(id, answer, faults));
            continue;
        }
        std::lock_guard lock(mutex_);
        held->id = id;
        held->answer = std::move(answer);
        held->faults = std::move(faults);
        held->done = true;
        changed_.notify_all();
    }
}

}  // namespace qzsim
