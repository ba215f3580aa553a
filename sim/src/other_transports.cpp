// The simulator's answers to requests that do not come over its TCP port.
#include "sim/simulator.h"

#include "joblang/joblang.h"

namespace qzsim {

std::vector<std::uint8_t> Simulator::AnswerRequest(RecordedJob job) {
    std::vector<Item> answer;
    Faults faults;
    const bool request = job.type == static_cast<std::uint8_t>(joblang::JobType::kRequest);
    if (request) {
        std::lock_guard lock(mutex_);
        answer = AnswerItems(job, job.violations);
        faults = faults_;
        for (const Item& item : answer) job.answered.push_back(item.code);
    }
    const std::uint32_t id = job.id;
    Record(std::move(job));
    if (!request || faults.closeWithoutReply || faults.neverAnswer) return {};
    const EncodeOptions encode{faults.strayByteBetweenItems, faults.sharpThenOther,
                               faults.endCutAfterIntroducer, faults.noEndCommand};
    std::vector<std::uint8_t> bytes = EncodeAnswer(id, answer, encode);
    if (faults.truncateTo && *faults.truncateTo < bytes.size()) bytes.resize(*faults.truncateTo);
    return bytes;
}

void Simulator::RecordJob(RecordedJob job) { Record(std::move(job)); }

void Simulator::AddViolation(Violation violation) { RecordViolation(std::move(violation)); }

}  // namespace qzsim
