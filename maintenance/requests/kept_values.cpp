// The request facade made, and what its readers kept handed out.
#include <algorithm>
#include <utility>

#include "maintenance/requests/request_facade.h"

namespace servicetool {

using namespace maintenance;

// Keeps the demo-mode predicate to be called later.
RequestFacade::RequestFacade(std::function<bool()> isDemo) : isDemo_(std::move(isDemo)) {}

// Hands out the kept network address, mask and gateway as they are.
void RequestFacade::GetNetworkSettings(std::uint32_t& ipAddress, std::uint32_t& subnetMask,
                                       std::uint32_t& defaultGateway) const {
    ipAddress = network_.ipAddress;
    subnetMask = network_.subnetMask;
    defaultGateway = network_.defaultGateway;
}

int RequestFacade::GetCirculationSchedule(std::array<int, kMaxCirculationEntries>& times,
                                          std::array<int, kMaxCirculationEntries>& longFlags) const {
    // The count is clamped before copying, so a negative count copies nothing and a count above
    // kMaxCirculationEntries copies the full arrays; out entries past the count stay unchanged.
    const int count = std::clamp(circulation_.count, 0, kMaxCirculationEntries);
    std::copy_n(circulation_.times.begin(), count, times.begin());
    std::copy_n(circulation_.longFlags.begin(), count, longFlags.begin());
    // Returns the stored count unclamped: a count of -1 copies nothing and still returns -1.
    return circulation_.count;
}

int RequestFacade::GetHumidSchedule(std::array<int, kWeekDays>& starts, std::array<int, kWeekDays>& ends) const {
    // The same clamp over the week days: at most kWeekDays starts and ends are copied, and the
    // stored count is returned.
    const int count = std::clamp(humid_.count, 0, kWeekDays);
    std::copy_n(humid_.starts.begin(), count, starts.begin());
    std::copy_n(humid_.ends.begin(), count, ends.begin());
    return humid_.count;
}

}  // namespace servicetool
