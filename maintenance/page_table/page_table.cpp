#include "maintenance/page_table/page_table.h"

#include "maintenance/alignment/alignment.h"
#include "maintenance/colour/colour.h"
#include "maintenance/firing/firing.h"
#include "maintenance/pages/clock_page.h"
#include "maintenance/pages/log_pages.h"
#include "maintenance/pages/main_page.h"
#include "maintenance/pages/network_pages.h"
#include "maintenance/pages/schedules.h"
#include "maintenance/pages/vrating_pages.h"
#include "maintenance/platen/platen.h"
#include "maintenance/samecolour/samecolour.h"
#include "maintenance/context/page_ids.h"

namespace servicetool {
namespace {

// Main menu; colour adjustment (512, 159-164); firing adjustment (103-109);
// white/colour alignment (517, 112-117); IP address (140-143); log data
// (120, 121); settings after a head replacement (122, 123); platen rolling
// (124, 125, 126, 127, 130, 135, 136, 132, then its pre-check 131); printer
// clock (144); white-ink circulation schedule (145, 146); humidification
// schedule (147-149); same-colour head position (156, 150-155).
constexpr PageRow kRows[] = {
    {kMainPageId, MakePage<CMainPage>},
    {kColor0PageId, MakePage<CColor0Page>}, {kColor1PageId, MakePage<CColor1Page>}, {kColor2PageId, MakePage<CColor2Page>},
    {kColor3PageId, MakePage<CColor3Page>}, {kColor4PageId, MakePage<CColor4Page>}, {kColor5PageId, MakePage<CColor5Page>},
    {kColor6PageId, MakePage<CColor6Page>},
    {kFire0PageId, MakePage<CFire0Page>}, {kFire1PageId, MakePage<CFire1Page>}, {kFire2PageId, MakePage<CFire2Page>},
    {kFire3PageId, MakePage<CFire3Page>}, {kFire4PageId, MakePage<CFire4Page>}, {kFire5PageId, MakePage<CFire5Page>},
    {kFire6PageId, MakePage<CFire6Page>},
    {kPos0PageId, MakePage<CPos0Page>}, {kPos1PageId, MakePage<CPos1Page>}, {kPos2PageId, MakePage<CPos2Page>},
    {kPos3PageId, MakePage<CPos3Page>}, {kPos4PageId, MakePage<CPos4Page>}, {kPos5PageId, MakePage<CPos5Page>},
    {kPos6PageId, MakePage<CPos6Page>},
    {kIp1PageId, MakePage<CIp1Page>}, {kIp2PageId, MakePage<CIp2Page>}, {kIp3PageId, MakePage<CIp3Page>}, {kIp4PageId, MakePage<CIp4Page>},
    {kLog1PageId, MakePage<CLog1Page>}, {kLog2PageId, MakePage<CLog2Page>},
    {kVRating1PageId, MakePage<CVRating1Page>}, {kVRating2PageId, MakePage<CVRating2Page>},
    {kImpact1PageId, MakePage<CImpact1Page>}, {kImpact2PageId, MakePage<CImpact2Page>}, {kImpact3PageId, MakePage<CImpact3Page>},
    {kImpact4PageId, MakePage<CImpact4Page>}, {kImpact5PageId, MakePage<CImpact5Page>}, {kImpact6PageId, MakePage<CImpact6Page>},
    {kImpact7PageId, MakePage<CImpact7Page>}, {kImpact8PageId, MakePage<CImpact8Page>},
    {kImpactPreCheckPageId, MakePage<CImpactPreCheckPage>},
    {kLocalTimeSetting1PageId, MakePage<CLocalTimeSetting1Page>},
    {kCirculationSchedule1PageId, MakePage<CCirculationSchedule1Page>}, {kCirculationSchedule2PageId, MakePage<CCirculationSchedule2Page>},
    {kHumid1PageId, MakePage<CHumid1Page>}, {kHumid2PageId, MakePage<CHumid2Page>}, {kHumid3PageId, MakePage<CHumid3Page>},
    {kSame0PageId, MakePage<CSame0Page>},
    {kSame1PageId, MakePage<CSame1Page>}, {kSame2PageId, MakePage<CSame2Page>}, {kSame3PageId, MakePage<CSame3Page>},
    {kSame4PageId, MakePage<CSame4Page>}, {kSame5PageId, MakePage<CSame5Page>}, {kSame6PageId, MakePage<CSame6Page>},
};
static_assert(std::size(kRows) == 52);

}  // namespace

std::span<const PageRow> RuloPageRows() { return kRows; }

}  // namespace servicetool
