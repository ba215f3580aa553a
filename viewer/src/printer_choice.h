// Choosing the printer for a print file and sending it: CPrinter lists the
// installed printers that take the file's format, takes the only one or
// lets the user choose in CPrinterDlg, and maps the sender's result to a
// message number and a code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "printer_seam.h"
#include "ui/controls.h"
#include "ui/dialog.h"

namespace jobview {

inline constexpr int kTooManyPrinters = 569;
inline constexpr int kCommunicationError = 571;
inline constexpr int kOpenFileError = 572;
inline constexpr int kSelectCaption = 578;
inline constexpr int kPrinterNotSelected = 579;
inline constexpr int kPrinterListId = 4067;

// The printer kinds a send file type goes to: its model bits with the
// network and local port kinds (never the file-output kind).
unsigned PrinterMaskForSendType(int sendFileType);

// The message number of a SendPrintFile result, with its code in `detail`.
int MapSendResult(int result, int& detail);

class CPrinterDlg : public ui::Dialog {
public:
    static constexpr std::size_t kMaxEntries = 10;

    struct Entry {
        std::u16string name;
        unsigned kind = 0;
    };

    CPrinterDlg();

    // Appends an entry; false (nothing appended) when 10 are held already.
    bool AddPrinter(std::u16string name, unsigned kind);

    const std::vector<Entry>& Entries() const { return entries_; }
    const std::u16string& ChosenName() const { return chosen_.name; }
    unsigned ChosenKind() const { return chosen_.kind; }

protected:
    bool OnInitDialog() override;

private:
    void OnSelectionChange();

    ui::ListBox list_;
    std::vector<Entry> entries_;
    Entry chosen_;
};

// The enumeration's callback: appends the printer to the CPrinterDlg given
// as context; 0 (stop) when it holds 10 already.
int AddPrinterToChoice(unsigned kind, const char16_t* queue, void* context);

class CPrinter {
public:
    CPrinter() = default;
    virtual ~CPrinter() = default;

    // 0 with a printer chosen; 512 cancelled; 569, 570, 579; or the
    // enumeration's negative result.
    int SelectPrinter(int sendFileType);
    // 0, or 571 / 572 with a code in `detail`.
    int SendFile(const std::u16string& path, int sendFileType, int& detail);

    const std::u16string& Name() const { return name_; }
    unsigned Kind() const { return kind_; }

private:
    std::u16string name_ = u"Kestova QZK-8n";
    unsigned kind_ = 0;
};

}  // namespace jobview
