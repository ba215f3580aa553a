// The firing adjustment's example prints.
#include "maintenance/firing/firing.h"
#include "maintenance/strings.h"

namespace servicetool {
namespace {

using adjust::TextRow;

constexpr TextRow kSmoothestTexts[] = {
    {1139, IDS_FIRE_EXAMPLE},
};

constexpr TextRow kGoodBadTexts[] = {
    {1142, IDS_GOOD_EXAMPLE, true},
    {1143, IDS_BAD_EXAMPLE, true},
    {1140, IDS_FIRE_EXAMPLE_GOOD},
    {1141, IDS_FIRE_EXAMPLE_BAD},
};

}  // namespace

CFireExam1Dlg::CFireExam1Dlg(ui::Wnd* parent) : ExampleDialog(kFireExam1DlgId, kSmoothestTexts, parent) {}

CFireExam2Dlg::CFireExam2Dlg(ui::Wnd* parent) : ExampleDialog(kFireExam2DlgId, kGoodBadTexts, parent) {}

}  // namespace servicetool
