// Page 517: the pair to align, with each pair's Done mark. Next clears the
// origin that 117 left, so that 115's Back goes to 114 on the way on.
#include "maintenance/alignment/alignment.h"
#include "maintenance/context/page_context.h"
#include "maintenance/strings.h"

namespace servicetool {
namespace {

using adjust::TextRow;

constexpr TextRow kTexts[] = {
    {1070, IDS_STEP_2, true},
    {1071, IDS_POS_SELECT_HEAD},
    {1072, IDS_POS_SELECT_PAIR},
    {1011, IDS_GROUP_COLOR},
    {1015, IDS_GROUP_FF},
};

}  // namespace

CPos0Page::CPos0Page(PageContext& context)
    : PairChoicePage(context, kPos0PageId, kTexts, {.backPage = kPos1PageId, .nextPage = kPos2PageId, .nextClearsOrigin = true}) {}

const std::array<int, kHeadChoiceCount>& CPos0Page::Done() const { return Context().State().PosDone(); }

void CPos0Page::Choose(HeadChoice pair) { Context().State().SetPosHead(pair); }

}  // namespace servicetool
