/*
 * Sets up each viewer window test with a temporary machine root, English (1033) resources, 96
 * logical pixels per inch and a command line without argument, and undoes them in reverse order.
 * StartWith replaces the command line between steps.
 */
#include "viewer_gui.h"

#include "platform/resources.h"
#include "platform/text.h"

namespace viewertest {

void ViewerTest::SetUp() {
    root_ = std::make_unique<qz::testing::TempRoot>();
    qz::res::ThisModule().setLanguage(1033);
    ui::SetLogPixelsForTesting(96);
    StartWith(u"");
}

void ViewerTest::TearDown() {
    commandLine_.reset();
    ui::SetLogPixelsForTesting(0);
    root_.reset();
}

void ViewerTest::StartWith(const std::u16string& path) {
    // The old command line is ended before the new one is made, so two never exist at once.
    commandLine_.reset();
    std::vector<std::u16string> args{u"viewstart"};
    if (!path.empty()) args.push_back(path);
    commandLine_ = std::make_unique<qz::testing::ScopedCommandLine>(args);
}

ui::Rect ClientRectOf(const ui::Dialog& d, int id) {
    ui::Rect r = d.GetDlgItem(id).GetWindowRect();
    d.ScreenToClient(r);
    return r;
}

void Click(ui::Dialog& d, int id) { ui::testing::SendClicked(d, id); }

std::string Narrow(const std::u16string& s) { return qz::Utf16ToUtf8(s); }

}  // namespace viewertest
