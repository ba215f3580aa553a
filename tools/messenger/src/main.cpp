// statusmsg: the resident messenger. It shows the driver's error texts and
// previews and saves the print files handed to it, one at a time, until its
// terminal event is set.
#include <cstdio>

#include "dialog_ui.h"
#include "messenger.h"
#include "ui/app.h"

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

}  // namespace

int main() {
    // Without a display nothing could be shown; a messenger that cannot show
    // would answer every writer and delete every print file unseen.
    if (ui::InitGui() != ui::kGuiOk) {
        std::fputs("statusmsg: no display\n", stderr);
        return 1;
    }
    StatusmsgApp app;
    app.InitInstance();
    return 0;
}
