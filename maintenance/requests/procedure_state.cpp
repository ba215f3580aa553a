// The procedure state: the selected printer, what the readers kept, and the
// progress of the head procedures.
#include <algorithm>
#include <utility>

#include "bidi/printers.h"
#include "maintenance/requests/request_facade.h"

namespace servicetool {

using namespace maintenance;

RequestFacade::RequestFacade(std::function<bool()> isDemo) : isDemo_(std::move(isDemo)) {}

void RequestFacade::SetPrinter(const std::u16string& name, std::uint32_t kindFlags) {
    printerName_ = name;
    printerFlags_ = kindFlags;
}

void RequestFacade::GetNetworkSettings(std::uint32_t& ipAddress, std::uint32_t& subnetMask,
                                       std::uint32_t& defaultGateway) const {
    ipAddress = network_.ipAddress;
    subnetMask = network_.subnetMask;
    defaultGateway = network_.defaultGateway;
}

int RequestFacade::GetCirculationSchedule(std::array<int, kMaxCirculationEntries>& times,
                                          std::array<int, kMaxCirculationEntries>& longFlags) const {
    const int count = std::clamp(circulation_.count, 0, kMaxCirculationEntries);
    std::copy_n(circulation_.times.begin(), count, times.begin());
    std::copy_n(circulation_.longFlags.begin(), count, longFlags.begin());
    return circulation_.count;
}

int RequestFacade::GetHumidSchedule(std::array<int, kWeekDays>& starts, std::array<int, kWeekDays>& ends) const {
    const int count = std::clamp(humid_.count, 0, kWeekDays);
    std::copy_n(humid_.starts.begin(), count, starts.begin());
    std::copy_n(humid_.ends.begin(), count, ends.begin());
    return humid_.count;
}

std::size_t RequestFacade::Slot(HeadChoice head) {
    return static_cast<std::size_t>(std::clamp(head, 0, kHeadChoiceCount - 1));
}

bool RequestFacade::HasFFHeads() const { return (printerFlags_ & QzBidi::PRINTER_KIND_QZK8N) != 0; }

void RequestFacade::ResetProgress() {
    for (ProcedureProgress* p : {&color_, &fire_, &pos_, &same_, &vRating_}) p->done.fill(0);
    color_.done[4] = 1;
    pos_.done[4] = 1;
}

bool RequestFacade::IsColorDone() const { return color_.done[0] && (!HasFFHeads() || color_.done[4]); }

bool RequestFacade::IsFireDone() const {
    const auto& d = fire_.done;
    return d[0] && d[1] && d[2] && d[3] && (!HasFFHeads() || (d[4] && d[5]));
}

bool RequestFacade::IsPosDone() const { return pos_.done[0] && (!HasFFHeads() || pos_.done[4]); }

bool RequestFacade::IsSameDone() const {
    return same_.done[0] && same_.done[2] && (!HasFFHeads() || same_.done[4]);
}

bool RequestFacade::IsVRatingDone() const {
    const int count = GetHeadPairCount();
    return std::all_of(vRating_.done.begin(), vRating_.done.begin() + count, [](int d) { return d != 0; });
}

ProcedureProgress& RequestFacade::ProgressOf(Procedure procedure) {
    switch (procedure) {
    case Procedure::Color:
        return color_;
    case Procedure::Fire:
        return fire_;
    case Procedure::Pos:
        return pos_;
    case Procedure::Same:
        return same_;
    case Procedure::VRating:
        break;
    }
    return vRating_;
}

void RequestFacade::SetDoneForTesting(Procedure procedure, HeadChoice head, int done) {
    ProgressOf(procedure).done[Slot(head)] = done;
}

}  // namespace servicetool
