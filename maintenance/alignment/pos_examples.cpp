// The white/colour alignment's example prints, on the background chosen.
#include "maintenance/alignment/alignment.h"
#include "maintenance/strings.h"

namespace servicetool {
namespace {

using adjust::TextRow;

constexpr TextRow kMatrixTexts[] = {
    {1105, IDS_POS_EXAMPLE},
};

// The good example stands on the left (1107, 1106, 1023), the bad one on the
// right (1108, 1109, 1024).
constexpr TextRow kGoodBadTexts[] = {
    {1107, IDS_GOOD_EXAMPLE, true},
    {1108, IDS_BAD_EXAMPLE, true},
    {1106, IDS_POS_EXAMPLE_GOOD},
    {1109, IDS_POS_EXAMPLE_BAD},
};

// The matrix with the clean square elsewhere, marked; and at (0, 0).
std::uint16_t OffCentre(int blackPaper) { return blackPaper == 1 ? 186 : 184; }
std::uint16_t Centred(int blackPaper) { return blackPaper == 1 ? 189 : 185; }

void Show(ui::Dialog& dialog, int control, ui::Bitmap& keep, std::uint16_t id) {
    keep = ui::LoadBitmap(dialog.module(), id);
    ui::Static(dialog.GetDlgItem(control).widget()).SetBitmap(keep);
}

}  // namespace

CPosExam1Dlg::CPosExam1Dlg(int blackPaper, ui::Wnd* parent)
    : ExampleDialog(kPosExam1DlgId, kMatrixTexts, parent), blackPaper_(blackPaper) {}

bool CPosExam1Dlg::OnInitDialog() {
    ExampleDialog::OnInitDialog();
    Show(*this, adjust::kPictureControl, picture_, OffCentre(blackPaper_));
    return true;
}

CPosExam2Dlg::CPosExam2Dlg(int blackPaper, ui::Wnd* parent)
    : ExampleDialog(kPosExam2DlgId, kGoodBadTexts, parent), blackPaper_(blackPaper) {}

bool CPosExam2Dlg::OnInitDialog() {
    ExampleDialog::OnInitDialog();
    Show(*this, 1023, good_, Centred(blackPaper_));
    Show(*this, 1024, bad_, OffCentre(blackPaper_));
    return true;
}

}  // namespace servicetool
