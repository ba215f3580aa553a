// The resident messenger: its loop over the named objects, its reading of
// the data file, and its handling of a preview request. What it shows goes
// through MessengerUi, so the whole of it runs without a display in tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "messenger/protocol.h"

namespace qz::messenger {

inline constexpr char16_t kBoxCaption[] = u"QZ Printer Driver";
inline constexpr char16_t kDataErrorText[] = u"Ruraz Data Error";

// The Save As dialog as the messenger asks for it.
struct SaveAsRequest {
    std::u16string fileName;  // the initial name
    std::vector<std::pair<std::u16string, std::u16string>> filter;  // (name, pattern)
    int filterIndex = 1;      // 1-based
    std::u16string defaultExtension;
    std::uint32_t flags = 0;  // OFN_*
};

struct SaveAsResult {
    bool chosen = false;
    std::u16string path;              // when chosen
    std::uint32_t extendedError = 0;  // when not chosen: 0 for a cancel
};

class MessengerUi {
public:
    virtual ~MessengerUi() = default;
    // An error box without owner: kBoxCaption, system-modal, error icon.
    virtual void ShowErrorBox(std::u16string_view text) = 0;
    // Dialog 129 with `text`, owned by the foreground window; its end code.
    virtual int ShowMessageDialog(std::u16string_view text) = 0;
    virtual SaveAsResult SaveAs(const SaveAsRequest& request) = 0;
};

struct MessengerOptions {
    // The viewer library, loaded by name: the dynamic linker looks in the
    // library path, then in the program's own folder (its RUNPATH).
    std::string viewerLibrary = "jobview.dll";
};

// Runs until the terminal event is set: 1. Ends at once (1) when another
// messenger runs, or when one of its objects cannot be made.
int RunMessenger(MessengerUi& ui, const MessengerOptions& options = {});

// The data file into `record` (zeroed first; a short file leaves the rest
// zero): 0, or -1 when the file cannot be opened or read.
int ReadMessengerData(MESSENGER_DATA* record);

// Shows one record: an error text, a preview request, or the data error.
void HandleMessage(int readResult, const MESSENGER_DATA& record, MessengerUi& ui,
                   const MessengerOptions& options);

// Previews s0 in the viewer, offers to save it, deletes it: 0.
int OpenPrintFileRequest(const OpenFileRequest& request, MessengerUi& ui,
                         const MessengerOptions& options);

}  // namespace qz::messenger
