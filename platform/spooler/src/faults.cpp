#include "faults.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace qz::spooler {

namespace {

struct Faults {
    std::mutex mutex;
    std::vector<FaultRecord> rules;
    std::map<std::uint32_t, std::uint32_t> counts;  // by rule id
};

Faults& TheFaults() {
    static Faults* faults = new Faults;
    return *faults;
}

}  // namespace

void RememberFaults(const std::vector<FaultRecord>& rules) {
    Faults& f = TheFaults();
    std::lock_guard lock(f.mutex);
    f.rules = rules;
    // Ids start again in a new machine root: a rule that is gone takes its
    // count with it, so a later rule with the same id counts from 0.
    std::erase_if(f.counts, [&](const auto& entry) {
        return std::none_of(rules.begin(), rules.end(), [&](const FaultRecord& r) { return r.id == entry.first; });
    });
}

std::optional<FaultHit> CountCall(std::string_view function) {
    Faults& f = TheFaults();
    std::lock_guard lock(f.mutex);
    std::optional<FaultHit> hit;
    for (const auto& rule : f.rules) {
        if (rule.function != function) continue;
        if (++f.counts[rule.id] == rule.nth && !hit) hit = FaultHit{rule.error, rule.written};
    }
    return hit;
}

}  // namespace qz::spooler
