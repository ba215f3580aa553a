// Run by the tests as a subprocess.
//   ui_script_probe init     prints InitGui()'s result
//   ui_script_probe script   asks every kind of modal, printing each answer
// The second answers from QZ_UI_SCRIPT.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/resources.h"
#include "platform/text.h"
#include "ui/ui.h"

namespace {

// Button 3 ends it with 3.
class ProbeDialog : public ui::Dialog {
public:
    ProbeDialog() : Dialog(qz::res::ThisModule(), 201) {
        OnCommand(3, ui::BN_CLICKED, [this] { EndDialog(3); });
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        return 2;
    }
    if (std::strcmp(argv[1], "init") == 0) {
        std::printf("init %d\n", ui::InitGui());
        return 0;
    }
    if (std::strcmp(argv[1], "script") != 0) {
        return 2;
    }
    const ui::GuiSession gui;
    std::printf("box %d\n", ui::MessageBox(nullptr, u"Save?", u"Box", ui::MB_YESNO | ui::MB_ICONQUESTION));
    ui::FileDialogParams params;
    params.open = false;
    params.filter = u"Trans File (*.ymtr)|*.ymtr|All Files (*.*)|*.*|";
    const auto file = ui::GetFileName(params);
    std::printf("file %s\n", file ? qz::Utf16ToUtf8(*file).c_str() : "none");
    const auto colour = ui::ChooseColour(nullptr, 0);
    if (colour) {
        std::printf("colour %u %u %u\n", ui::GetRValue(*colour), ui::GetGValue(*colour), ui::GetBValue(*colour));
    } else {
        std::printf("colour none\n");
    }
    params.filterIndex = 2;
    const auto failed = ui::GetFileName(params);
    std::printf("save %s %#x\n", failed ? "chosen" : "none", ui::CommDlgExtendedError());
    ProbeDialog dialog;
    std::printf("dialog %d\n", dialog.DoModal());
    // The script has run out: cancelled, not waited for.
    std::printf("after %d\n", ui::MessageBox(nullptr, u"More?\nThe script has run out.", u"Again", ui::MB_OKCANCEL));
    std::fflush(stdout);
    return 0;
}
