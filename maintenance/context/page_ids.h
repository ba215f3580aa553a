// The template id of every page and dialog of servicetool, named after the
// class that shows it. A page's navigation returns these names.
#pragma once

#include <cstdint>

namespace servicetool {

// Every value in this header is distinct. This matters because GotoPage activates only the first
// page with a given id.
inline constexpr std::uint16_t kAboutDlgId = 100;

// The main page and the procedure panel inside it.
inline constexpr std::uint16_t kMainPageId = 101;
// The panel is a dialog template shown inside the main page.
inline constexpr std::uint16_t kMainPanelDlgId = 102;

// Firing adjustment.
inline constexpr std::uint16_t kFire0PageId = 103;
// Firing pages run 103 to 109 in step order, with Fire0 first.
inline constexpr std::uint16_t kFire1PageId = 104;
inline constexpr std::uint16_t kFire2PageId = 105;
inline constexpr std::uint16_t kFire3PageId = 106;
inline constexpr std::uint16_t kFire4PageId = 107;
inline constexpr std::uint16_t kFire5PageId = 108;
inline constexpr std::uint16_t kFire6PageId = 109;
// The firing example dialogs follow directly after the pages.
inline constexpr std::uint16_t kFireExam1DlgId = 110;
inline constexpr std::uint16_t kFireExam2DlgId = 111;

// White/colour alignment.
inline constexpr std::uint16_t kPos0PageId = 517;
// The pair choice, 517, lies outside the 112 to 119 run that holds the other alignment pages.
inline constexpr std::uint16_t kPos1PageId = 112;
inline constexpr std::uint16_t kPos2PageId = 113;
inline constexpr std::uint16_t kPos3PageId = 114;
inline constexpr std::uint16_t kPos4PageId = 115;
inline constexpr std::uint16_t kPos5PageId = 116;
inline constexpr std::uint16_t kPos6PageId = 117;
// 118 is the matrix example and 119 the good/bad pair.
inline constexpr std::uint16_t kPosExam1DlgId = 118;
inline constexpr std::uint16_t kPosExam2DlgId = 119;

// Log data.
inline constexpr std::uint16_t kLog1PageId = 120;
inline constexpr std::uint16_t kLog2PageId = 121;

// Settings after a head replacement.
inline constexpr std::uint16_t kVRating1PageId = 122;
inline constexpr std::uint16_t kVRating2PageId = 123;

// Platen rolling, its pre-check first.
inline constexpr std::uint16_t kImpactPreCheckPageId = 131;
// Impact ids are not in step order. Steps 1 to 4 use 124 to 127, step 5 is 130, steps 6 and 7 are
// 135 and 136, and step 8 is 132.
inline constexpr std::uint16_t kImpact1PageId = 124;
inline constexpr std::uint16_t kImpact2PageId = 125;
inline constexpr std::uint16_t kImpact3PageId = 126;
inline constexpr std::uint16_t kImpact4PageId = 127;
inline constexpr std::uint16_t kImpact5PageId = 130;
inline constexpr std::uint16_t kImpact6PageId = 135;
inline constexpr std::uint16_t kImpact7PageId = 136;
inline constexpr std::uint16_t kImpact8PageId = 132;
// The examples sit between the pages: 128, 129 and then 134.
inline constexpr std::uint16_t kImpactExam1DlgId = 128;
inline constexpr std::uint16_t kImpactExam2DlgId = 129;
inline constexpr std::uint16_t kImpactExam3DlgId = 134;

// IP address.
inline constexpr std::uint16_t kIp1PageId = 140;
// IP pages run 140 to 143 in order.
inline constexpr std::uint16_t kIp2PageId = 141;
inline constexpr std::uint16_t kIp3PageId = 142;
inline constexpr std::uint16_t kIp4PageId = 143;

// Printer clock.
inline constexpr std::uint16_t kLocalTimeSetting1PageId = 144;

// White-ink circulation schedule.
inline constexpr std::uint16_t kCirculationSchedule1PageId = 145;
// Each schedule procedure takes consecutive ids.
inline constexpr std::uint16_t kCirculationSchedule2PageId = 146;

// Humidification schedule.
inline constexpr std::uint16_t kHumid1PageId = 147;
inline constexpr std::uint16_t kHumid2PageId = 148;
inline constexpr std::uint16_t kHumid3PageId = 149;

// Same-colour head position.
inline constexpr std::uint16_t kSame0PageId = 156;
// Steps 1 to 6 use 150 to 155; the step-0 page comes after them at 156.
inline constexpr std::uint16_t kSame1PageId = 150;
inline constexpr std::uint16_t kSame2PageId = 151;
inline constexpr std::uint16_t kSame3PageId = 152;
inline constexpr std::uint16_t kSame4PageId = 153;
inline constexpr std::uint16_t kSame5PageId = 154;
inline constexpr std::uint16_t kSame6PageId = 155;
// The single example of this procedure.
inline constexpr std::uint16_t kSameExam1DlgId = 157;

// Colour adjustment.
inline constexpr std::uint16_t kColor0PageId = 512;
// The pair choice, 512, lies outside the 159 to 165 run; step 1 at 159 opens the procedure.
inline constexpr std::uint16_t kColor1PageId = 159;
inline constexpr std::uint16_t kColor2PageId = 160;
inline constexpr std::uint16_t kColor3PageId = 161;
inline constexpr std::uint16_t kColor4PageId = 162;
inline constexpr std::uint16_t kColor5PageId = 163;
inline constexpr std::uint16_t kColor6PageId = 164;
// CColorExam1Dlg passes this id to its base.
inline constexpr std::uint16_t kColorExam1DlgId = 165;

}  // namespace servicetool
