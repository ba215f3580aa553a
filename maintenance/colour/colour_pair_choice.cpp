// Page 512: the pair to adjust, with each pair's Done mark.
#include "maintenance/colour/colour.h"
#include "maintenance/context/page_context.h"
#include "maintenance/strings.h"

namespace servicetool {
namespace {

using adjust::TextRow;

// 1011 and 1015 caption the colour and FF groups; only the step label is bold.
constexpr TextRow kTexts[] = {
    {1070, IDS_STEP_2, true},
    {1071, IDS_COLOR_SELECT_HEAD},
    {1072, IDS_COLOR_PREPARE_PAPER},
    {1011, IDS_GROUP_COLOR},
    {1015, IDS_GROUP_FF},
};

}  // namespace

// Back goes to the pre-check 159 and Next to reset and send 160; unlike the alignment's choice,
// this page sets no nextClearsOrigin.
CColor0Page::CColor0Page(PageContext& context)
    : PairChoicePage(context, kColor0PageId, kTexts, {.backPage = kColor1PageId, .nextPage = kColor2PageId}) {}

// The marks come from the colour procedure's own done flags, separate from the alignment's.
const std::array<int, kHeadChoiceCount>& CColor0Page::Done() const { return Context().State().ColorDone(); }

// The colour pages read the chosen pair back from the procedure state.
void CColor0Page::Choose(HeadChoice pair) { Context().State().SetColorHead(pair); }

}  // namespace servicetool
