// The colour adjustment's example print.
#include "maintenance/colour/colour.h"
#include "maintenance/strings.h"

namespace servicetool {
namespace {

constexpr adjust::TextRow kTexts[] = {
    {1139, IDS_COLOR_EXAMPLE},
};

}  // namespace

CColorExam1Dlg::CColorExam1Dlg(ui::Wnd* parent) : ExampleDialog(kColorExam1DlgId, kTexts, parent) {}

}  // namespace servicetool
