// The procedure state: the selected printer and the progress of the head
// procedures.
#include <algorithm>
#include <utility>

#include "bidi/printers.h"
#include "maintenance/requests/procedure_state.h"

namespace servicetool {

using namespace maintenance;

void ProcedureState::SetPrinter(const std::u16string& name, std::uint32_t kindFlags) {
    printerName_ = name;
    // These flags alone decide HasFFHeads and so the head count, 4 or 6.
    printerFlags_ = kindFlags;
}

std::size_t ProcedureState::Slot(HeadChoice head) {
    // Clamps into the table: -1 gives slot 0, and a head above the range gives kHeadChoiceCount -
    // 1.
    return static_cast<std::size_t>(std::clamp(head, 0, kHeadChoiceCount - 1));
}

bool ProcedureState::HasFFHeads() const { return (printerFlags_ & QzBidi::PRINTER_KIND_QZK8N) != 0; }

void ProcedureState::ResetProgress() {
    for (ProcedureProgress* p : {&color_, &fire_, &pos_, &same_, &vRating_}) p->done.fill(0);
    // Presets done[4], so with FF heads colour and alignment still need only done[0].
    color_.done[4] = 1;
    pos_.done[4] = 1;
}

bool ProcedureState::IsColorDone() const { return color_.done[0] && (!HasFFHeads() || color_.done[4]); }

bool ProcedureState::IsFireDone() const {
    const auto& d = fire_.done;
    // Heads 0 to 3 always; with FF heads, 4 and 5 as well.
    return d[0] && d[1] && d[2] && d[3] && (!HasFFHeads() || (d[4] && d[5]));
}

bool ProcedureState::IsPosDone() const { return pos_.done[0] && (!HasFFHeads() || pos_.done[4]); }

bool ProcedureState::IsSameDone() const {
    // Only heads 0 and 2 count, plus 4 with FF heads.
    return same_.done[0] && same_.done[2] && (!HasFFHeads() || same_.done[4]);
}

bool ProcedureState::IsVRatingDone() const {
    const int count = GetHeadPairCount();
    // Checks only the first 4 or 6 flags; any flags past that count are ignored.
    return std::all_of(vRating_.done.begin(), vRating_.done.begin() + count, [](int d) { return d != 0; });
}

ProcedureProgress& ProcedureState::ProgressOf(Procedure procedure) {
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
    // Procedure::VRating, and any value outside the enum, falls to vRating_.
    return vRating_;
}

void ProcedureState::SetDoneForTesting(Procedure procedure, HeadChoice head, int done) {
    // The head is clamped like Mark's, and the flag is set as given, not only to 1.
    ProgressOf(procedure).done[Slot(head)] = done;
}

}  // namespace servicetool
