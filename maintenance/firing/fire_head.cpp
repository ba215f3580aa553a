// What the firing pages show for the current head.
#include "maintenance/firing/fire_head.h"

#include "maintenance/context/page_context.h"
#include "maintenance/strings.h"

namespace servicetool::firing {
namespace {

// By head group (colour, white, FF).
constexpr HeadTexts kGroups[] = {
    {IDS_PLACE_WHITE_PAPER_PORTRAIT, 199, {IDS_FIRE_PANEL_COLOR_A, IDS_FIRE_PANEL_COLOR_B}, 200,
     IDS_REPRINT_WHITE_PAPER, u"CMYK (1 - 9)"},
    {IDS_PLACE_BLACK_PAPER_PORTRAIT_WHITE, 201, {IDS_FIRE_PANEL_WHITE_A, IDS_FIRE_PANEL_WHITE_B}, 198,
     IDS_REPRINT_BLACK_PAPER_WHITE, u"W (1 - 9)"},
    {IDS_PLACE_BLACK_PAPER_PORTRAIT_FF, 190, {IDS_FIRE_PANEL_FF_A, IDS_FIRE_PANEL_FF_B}, 191,
     IDS_REPRINT_BLACK_PAPER_FF, u"FF (1 - 9)"},
};

}  // namespace

const HeadTexts& TextsOf(const PageContext& context) {
    if (context.State().FireHeadIsColor()) return kGroups[0];
    if (context.State().FireHeadIsWhite()) return kGroups[1];
    return kGroups[2];
}

std::uint32_t PanelText(const PageContext& context) { return TextsOf(context).panel[context.State().FireHeadIsA() ? 0 : 1]; }

}  // namespace servicetool::firing
