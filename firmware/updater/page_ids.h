// The template id of every page and dialog of fwupdate. A page's navigation
// returns these names.
#pragma once

namespace fwupdate {

// The pages, in the order the sheet adds them.
inline constexpr int kSelectFilePage = 183;
inline constexpr int kFirstPage = 106;
inline constexpr int kSelectPrinterPage = 156;
inline constexpr int kListPage = 166;
inline constexpr int kFinishPage = 154;
inline constexpr int kRestartPage = 169;

inline constexpr int kAboutDlg = 155;

}  // namespace fwupdate
