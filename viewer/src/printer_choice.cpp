/*
 * Picks the printer that a print file goes to and sends the file there. CPrinter::SelectPrinter
 * asks QzBidi::EnumTargetPrinters for the printers that match the file's send type, and the
 * AddPrinterToChoice callback collects them into a CPrinterDlg. With a single match that printer
 * is taken without showing the dialog. With several, the user picks one, and each change of
 * selection is copied into the dialog's chosen entry. The Sending seam keeps one CPrinter from
 * SelectPrinter until the next SendFile, so SelectPrinter must come first. SendFile drops that
 * printer, so every send needs a new selection.
 */
#include "printer_choice.h"

#include <memory>

#include "bidi/printers.h"
#include "envhelpers/envhelpers_ui.h"
#include "platform/resources.h"
#include "send_print_file.h"

namespace jobview {

namespace {

constexpr std::uint16_t kTemplate = 103;

}  // namespace

unsigned PrinterMaskForSendType(int sendFileType) {
    // Send types other than 2 to 4 keep this single model. The network and local kinds are always
    // added.
    unsigned models = QzBidi::PRINTER_KIND_QZK8N;
    switch (sendFileType) {
        case 2: models = 0x10E; break;  // ".ymk5": the three earlier models and the QZK-8n
        case 3: models = 0x10C; break;  // ".ymkj", ".ymkjv"
        case 4: models = 0x108; break;  // ".ymk8"
        default: break;
    }
    return models | QzBidi::PRINTER_KIND_NETWORK | QzBidi::PRINTER_KIND_LOCAL;
}

// Turns the raw send result into a dialog error code plus a detail value. For example, -3 gives
// kCommunicationError with detail -4. Both -6 and -7 give detail -6. Any unlisted value, zero
// included, gives 0 with detail 0.
int MapSendResult(int result, int& detail) {
    switch (result) {
        case -6:
        case -7: detail = -6; return kCommunicationError;
        case -4: detail = -5; return kCommunicationError;
        case -3: detail = -4; return kCommunicationError;
        case -2: detail = -3; return kCommunicationError;
        case -1: detail = -1; return kOpenFileError;
        // The document may never have ended: the job may never print.
        case -9: detail = -9; return kCommunicationError;
        default: detail = 0; return 0;
    }
}

// ---- CPrinterDlg -----------------------------------------------------------------

CPrinterDlg::CPrinterDlg() : Dialog(qz::res::ThisModule(), kTemplate, nullptr) {
    // The chosen entry is updated on each selection change, not when OK is pressed.
    OnCommand(kPrinterListId, ui::LBN_SELCHANGE, [this] { OnSelectionChange(); });
}

bool CPrinterDlg::AddPrinter(std::u16string name, unsigned kind) {
    // Once kMaxEntries printers are listed, further ones are refused.
    if (entries_.size() >= kMaxEntries) return false;
    entries_.push_back({std::move(name), kind});
    return true;
}

bool CPrinterDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    envhelpers::SetLangText(*this, kSelectCaption);
    list_.Attach(GetDlgItem(kPrinterListId).widget());
    for (const Entry& entry : entries_) list_.AddString(entry.name);
    return true;
}

void CPrinterDlg::OnSelectionChange() {
    const int selected = list_.GetCurSel();
    // A list with no selection reports -1, and that leaves the previous choice in place.
    if (selected < 0 || static_cast<std::size_t>(selected) >= entries_.size()) return;
    chosen_ = entries_[static_cast<std::size_t>(selected)];
}

int AddPrinterToChoice(unsigned kind, const char16_t* queue, void* context) {
    auto* dialog = static_cast<CPrinterDlg*>(context);
    // A null queue name becomes an empty name. The result is 1 when the printer was added and 0
    // when the list was full.
    return dialog->AddPrinter(queue != nullptr ? queue : u"", kind) ? 1 : 0;
}

// ---- CPrinter ----------------------------------------------------------------------

int CPrinter::SelectPrinter(int sendFileType) {
    CPrinterDlg dialog;
    const int listed = QzBidi::EnumTargetPrinters(PrinterMaskForSendType(sendFileType), AddPrinterToChoice, &dialog);
    // -4 from the enumeration becomes kTooManyPrinters; any other nonzero result passes through
    // unchanged.
    if (listed == -4) return kTooManyPrinters;
    if (listed != 0) return listed;
    const auto& entries = dialog.Entries();
    if (entries.empty()) return kPrinterNotFound;
    if (entries.size() == 1) {
        name_ = entries[0].name;
        kind_ = entries[0].kind;
        return 0;
    }
    if (dialog.DoModal() != ui::IDOK) return kSelectCancelled;
    // Pressing OK with nothing selected leaves the chosen name empty.
    if (dialog.ChosenName().empty()) return kPrinterNotSelected;
    name_ = dialog.ChosenName();
    kind_ = dialog.ChosenKind();
    return 0;
}

int CPrinter::SendFile(const std::u16string& path, int, int& detail) {
    return MapSendResult(send::SendPrintFile(name_.c_str(), path.c_str()), detail);
}

// ---- The seam ------------------------------------------------------------------------

namespace {

class Sending final : public PrinterSeam {
public:
    int SelectPrinter(int sendFileType) override {
        // Each selection replaces any printer kept from an earlier one.
        printer_ = std::make_unique<CPrinter>();
        return printer_->SelectPrinter(sendFileType);
    }
    int SendFile(const std::u16string& path, int sendFileType, int& detail) override {
        // Detail is cleared first, so an early return still leaves it at 0.
        detail = 0;
        // Reached when SendFile is called without a preceding SelectPrinter.
        if (!printer_) return kPrinterNotFound;
        const int result = printer_->SendFile(path, sendFileType, detail);
        printer_.reset();
        return result;
    }

private:
    std::unique_ptr<CPrinter> printer_;
};

}  // namespace

PrinterSeam& SendingPrinterSeam() {
    // A function-local static: one shared instance, created on first use.
    static Sending seam;
    return seam;
}

}  // namespace jobview
