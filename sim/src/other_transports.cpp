// The simulator's answers to requests that do not come over its TCP port.
#include "sim/simulator.h"

#include "joblang/joblang.h"

namespace qzsim {

std::vector<std::uint8_t> Simulator::AnswerRequest(
    RecordedJob job, const std::function<void(std::vector<std::uint8_t>)>& later) {
    std::vector<Item> answer;
    Faults faults;
    const bool request = job.type == static_cast<std::uint8_t>(joblang::JobType::kRequest);
    if (request) {
        {
            std::lock_guard lock(mutex_);
            if (HoldLocked(job, later)) return {};
        }
        answer = ActOn(job, faults);
    }
    const std::uint32_t id = job.id;
    Record(std::move(job));
    if (!request || faults.closeWithoutReply || faults.neverAnswer) return {};
    return UsbAnswerBytes(id, answer, faults);
}

std::vector<std::uint8_t> Simulator::UsbAnswerBytes(std::uint32_t id, const std::vector<Item>& answer,
                                                    const Faults& faults) {
    const EncodeOptions encode{faults.strayByteBetweenItems, faults.sharpThenOther,
                               faults.endCutAfterIntroducer, faults.noEndCommand};
    std::vector<std::uint8_t> bytes = EncodeAnswer(id, answer, encode);
    if (faults.truncateTo && *faults.truncateTo < bytes.size()) bytes.resize(*faults.truncateTo);
    return bytes;
}

void Simulator::RecordJob(RecordedJob job) { Record(std::move(job)); }

void Simulator::AddViolation(Violation violation) { RecordViolation(std::move(violation)); }

}  // namespace qzsim
