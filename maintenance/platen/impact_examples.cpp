// The platen-rolling adjustment's example prints. Their "FWD:" and "RVS:"
// labels are the templates' own, the same in every language.
#include "maintenance/platen/platen.h"
#include "maintenance/strings.h"

namespace servicetool {
namespace {

using adjust::TextRow;

constexpr TextRow kBandsTexts[] = {
    {1231, IDS_PLATEN_EXAMPLE_1},
};

// The good print stands on the left (1232, 1233), the bad one on the right
// (1235, 1234).
constexpr TextRow kGoodBadTexts[] = {
    {1232, IDS_GOOD_EXAMPLE, true},
    {1235, IDS_BAD_EXAMPLE, true},
    {1233, IDS_PLATEN_EXAMPLE_GOOD},
    {1234, IDS_PLATEN_EXAMPLE_BAD},
};

constexpr TextRow kFinalTexts[] = {
    {1236, IDS_PLATEN_EXAMPLE_2},
};

}  // namespace

CImpactExam1Dlg::CImpactExam1Dlg(ui::Wnd* parent) : ExampleDialog(kImpactExam1DlgId, kBandsTexts, parent) {}

CImpactExam2Dlg::CImpactExam2Dlg(ui::Wnd* parent) : ExampleDialog(kImpactExam2DlgId, kGoodBadTexts, parent) {}

CImpactExam3Dlg::CImpactExam3Dlg(ui::Wnd* parent) : ExampleDialog(kImpactExam3DlgId, kFinalTexts, parent) {}

}  // namespace servicetool
