// The same-colour head position's example print.
#include "maintenance/samecolour/samecolour.h"
#include "maintenance/strings.h"

namespace servicetool {
namespace {

constexpr adjust::TextRow kTexts[] = {
    {1105, IDS_SAME_EXAMPLE, false, IDS_SAME_EXAMPLE_GOOD},
};

}  // namespace

CSameExam1Dlg::CSameExam1Dlg(ui::Wnd* parent) : ExampleDialog(kSameExam1DlgId, kTexts, parent) {}

}  // namespace servicetool
