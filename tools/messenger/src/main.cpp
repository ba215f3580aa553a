// statusmsg: the resident messenger. It shows the driver's error texts and
// previews and saves the print files handed to it, one at a time, until its
// terminal event is set.
#include <cstdio>
#include <cstring>

#include "dialog_ui.h"
#include "messenger.h"
#include "ui/app.h"
#include "ui/program_start.h"

namespace {

// The application object: its start-up runs the messenger and ends the
// program when the messenger returns.
class StatusmsgApp {
public:
    bool InitInstance() {
        // The common controls and control containment need no set-up here;
        // the profile key is recorded and not used.
        profileKey_ = u"Local AppWizard-Generated Applications";
        qz::messenger::DialogUi ui;
        qz::messenger::RunMessenger(ui);
        return false;
    }

    const char16_t* profileKey() const { return profileKey_; }

private:
    const char16_t* profileKey_ = nullptr;
};

void PrintHelp() {
    std::printf(
        "usage: statusmsg [--help]\n"
        "\n"
        "The resident messenger: while it runs it shows the driver's error\n"
        "texts, and each print file the file-output port hands it in the\n"
        "viewer's preview, where the user saves it or lets it go. One runs at\n"
        "a time (a second one ends at once); it ends when the event\n"
        "'Global\\QZK-8n_TerminalEvent' is set (qzsync set NAME).\n"
        "\n"
        "It shows its windows on a desktop (DISPLAY or WAYLAND_DISPLAY).\n"
        "%s"
        "\n"
        "Exit status: 0 it ended, 1 it could not start.\n",
        ui::RunOffscreenHint("statusmsg").c_str());
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            PrintHelp();
            return 0;
        }
    }
    // Without a display nothing could be shown, and offscreen without a
    // script nobody could answer; a messenger that cannot show would answer
    // every writer and delete every print file unseen.
    if (!ui::ProgramCanShowWindows("statusmsg", ui::InitGui())) return 1;
    StatusmsgApp app;
    app.InitInstance();
    return 0;
}
