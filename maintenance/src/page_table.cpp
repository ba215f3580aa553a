#include "page_table.h"

#include "alignment.h"
#include "blank_pages.h"
#include "clock_page.h"
#include "colour.h"
#include "firing.h"
#include "log_pages.h"
#include "main_page.h"
#include "platen.h"
#include "network_pages.h"
#include "samecolour.h"
#include "schedules.h"
#include "vrating_pages.h"

namespace servicetool {
namespace {

// Main menu; colour adjustment (512, 159-164); firing adjustment (103-109);
// white/colour alignment (517, 112-117); IP address (140-143); log data
// (120, 121); settings after a head replacement (122, 123); platen rolling
// (124, 125, 126, 127, 130, 135, 136, 132, then its pre-check 131); printer
// clock (144); white-ink circulation schedule (145, 146); humidification
// schedule (147-149); same-colour head position (156, 150-155).
constexpr PageRow kRows[] = {
    {101, MakePage<CMainPage>},
    {512, MakePage<CColor0Page>}, {159, MakePage<CColor1Page>}, {160, MakePage<CColor2Page>},
    {161, MakePage<CColor3Page>}, {162, MakePage<CColor4Page>}, {163, MakePage<CColor5Page>},
    {164, MakePage<CColor6Page>},
    {103, MakePage<CFire0Page>}, {104, MakePage<CFire1Page>}, {105, MakePage<CFire2Page>},
    {106, MakePage<CFire3Page>}, {107, MakePage<CFire4Page>}, {108, MakePage<CFire5Page>},
    {109, MakePage<CFire6Page>},
    {517, MakePage<CPos0Page>}, {112, MakePage<CPos1Page>}, {113, MakePage<CPos2Page>},
    {114, MakePage<CPos3Page>}, {115, MakePage<CPos4Page>}, {116, MakePage<CPos5Page>},
    {117, MakePage<CPos6Page>},
    {140, MakePage<CIp1Page>}, {141, MakePage<CIp2Page>}, {142, MakePage<CIp3Page>}, {143, MakePage<CIp4Page>},
    {120, MakePage<CLog1Page>}, {121, MakePage<CLog2Page>},
    {122, MakePage<CVRating1Page>}, {123, MakePage<CVRating2Page>},
    {124, MakePage<CImpact1Page>}, {125, MakePage<CImpact2Page>}, {126, MakePage<CImpact3Page>},
    {127, MakePage<CImpact4Page>}, {130, MakePage<CImpact5Page>}, {135, MakePage<CImpact6Page>},
    {136, MakePage<CImpact7Page>}, {132, MakePage<CImpact8Page>},
    {131, MakePage<CImpactPreCheckPage>},
    {144, MakePage<CLocalTimeSetting1Page>},
    {145, MakePage<CCirculationSchedule1Page>}, {146, MakePage<CCirculationSchedule2Page>},
    {147, MakePage<CHumid1Page>}, {148, MakePage<CHumid2Page>}, {149, MakePage<CHumid3Page>},
    {156, MakePage<CSame0Page>},
    {150, MakePage<CSame1Page>}, {151, MakePage<CSame2Page>}, {152, MakePage<CSame3Page>},
    {153, MakePage<CSame4Page>}, {154, MakePage<CSame5Page>}, {155, MakePage<CSame6Page>},
};
static_assert(std::size(kRows) == 52);

}  // namespace

std::span<const PageRow> RuloPageRows() { return kRows; }

std::unique_ptr<ui::PropertyPage> MakeRuloPage(const PageRow& row, CRuloSheet& sheet) {
    if (row.make != nullptr) return row.make(sheet);
    return std::make_unique<ui::PropertyPage>(BlankPageTemplates(), row.dialogId);
}

}  // namespace servicetool
