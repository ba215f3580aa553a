// The viewer's entry: requests by mode, the transfer-file check, end codes,
// and the language read again at every call.
#include <filesystem>
#include <fstream>

#include "app.h"
#include "envhelpers/envhelpers.h"
#include "platform/registry.h"
#include "viewer_gui.h"

namespace viewertest {
namespace {

using ui::testing::Answer;
using ui::testing::Modals;
using ui::testing::WhenModal;

// The path is cut to LUMO_PATH_UNITS - 1 units, so the zero-filled array always keeps a
// terminating zero; a longer path is truncated.
LUMO_REQUEST Request(int mode, const std::u16string& path = u"") {
    LUMO_REQUEST r{};
    r.nMode = mode;
    r.nFlag = 1;
    std::copy_n(path.begin(), std::min<std::size_t>(path.size(), LUMO_PATH_UNITS - 1), r.szPath);
    return r;
}

std::int32_t RunViewer(const LUMO_REQUEST& r) { return jobview::RunLumoViewer(jobview::TheApp(), r); }

// A file that cannot be opened yields an empty string, so a comparison involving a missing file
// fails on content rather than throwing.
std::string ReadAll(const std::u16string& path) {
    std::ifstream in(Narrow(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(ViewerTest, RefusedRequestsShowNothing) {
    const std::u16string empty = Job("empty.ymk8f", {});
    // Mode 2, mode -1, a preview with no path, a preview of an empty file and a preview of a
    // missing file must all be refused before any window opens.
    const LUMO_REQUEST cases[] = {
        Request(2), Request(-1), Request(LUMO_MODE_PREVIEW), Request(LUMO_MODE_PREVIEW, empty),
        Request(LUMO_MODE_PREVIEW, empty + u".missing"),
    };
    for (const LUMO_REQUEST& r : cases) EXPECT_EQ(RunViewer(r), LUMO_REFUSED) << r.nMode;
    // No record at all means not even a message box was raised for these cases.
    EXPECT_TRUE(Modals().Records().empty());
    // A null request is refused as well.
    EXPECT_EQ(QZK8Lumo(nullptr), LUMO_REFUSED);
}

TEST_F(ViewerTest, TransferFileIsOfferedForSaving) {
    // In preview mode this three-byte .ymtr file is not shown but offered for saving; cancelling
    // the save box still ends the request as refused.
    const std::u16string three = Job("three.ymtr", Bytes{1, 2, 3});
    Answer(ui::ModalAnswer::Cancel());
    EXPECT_EQ(RunViewer(Request(LUMO_MODE_PREVIEW, three)), LUMO_REFUSED);
    ASSERT_EQ(Modals().Records().size(), 1u);
    const ui::ModalRequest& saveAs = Modals().Records()[0];
    EXPECT_EQ(saveAs.kind, ui::ModalKind::SaveFile);
    EXPECT_EQ(saveAs.defaultExt, u"ymtr");
    EXPECT_EQ(saveAs.type, 0x880006u);
    ASSERT_EQ(saveAs.filters.size(), 2u);
    EXPECT_EQ(saveAs.filters[0], u"QZK-8n Trans File (*.ymtr)");

    // Saved: the copy equals the source.
    Modals().Reset();
    // This second source is named .prn but starts with the bytes 'TRNS', and it too goes to the
    // save box.
    const Bytes transfer{'T', 'R', 'N', 'S', 0, 1, 2, 3, 4};
    const std::u16string source = Job("job.prn", transfer);
    // The target already holds one byte, so equal contents afterwards show that the copy replaced
    // it.
    const std::u16string target = Job("saved.ymtr", {9});
    Answer(ui::ModalAnswer::File(target));
    EXPECT_EQ(RunViewer(Request(LUMO_MODE_PREVIEW, source)), LUMO_REFUSED);
    EXPECT_EQ(ReadAll(target), ReadAll(source));
}

TEST_F(ViewerTest, FailedTransferCopyIsReportedAndAskedAgain) {
    const std::u16string source = Job("job.prn", Bytes{'T', 'R', 'N', 'S', 5});
    const std::filesystem::path noDir = root_->path() / "no" / "such" / "dir" / "x.ymtr";
    const std::string s = noDir.string();
    const std::u16string good = Job("good.ymtr", {});
    // The answers are used in order: a path in a missing directory, Ok on the error box, then a
    // valid path. That gives three records.
    Answer(ui::ModalAnswer::File(std::u16string(s.begin(), s.end())));
    Answer(ui::ModalAnswer::Ok());
    Answer(ui::ModalAnswer::File(good));
    EXPECT_EQ(RunViewer(Request(LUMO_MODE_PREVIEW, source)), LUMO_REFUSED);
    ASSERT_EQ(Modals().Records().size(), 3u);
    EXPECT_EQ(Modals().Records()[1].kind, ui::ModalKind::MessageBox);
    const std::string text = Narrow(Modals().Records()[1].text);
    // The box text starts with the open error and ends with the code -1; the save box is then
    // offered again, and the copy to the good path succeeds.
    EXPECT_EQ(text.rfind("Open File Error.", 0), 0u);
    EXPECT_EQ(text.substr(text.size() - 5), " (-1)");
    EXPECT_EQ(ReadAll(good), ReadAll(source));
}

TEST_F(ViewerTest, PreviewEndCodes) {
    struct Case {
        std::uint8_t ink;
        bool save;
        std::int32_t want;
    };
    // The same Save click ends with 0x101 for ink byte 0x34 but with 1 for 0x14, and button 2 ends
    // with 2.
    const Case cases[] = {{0x34, true, 0x101}, {0x14, true, 1}, {0x34, false, 2}};
    for (const Case& c : cases) {
        JobOptions o;
        o.ink = c.ink;
        const std::u16string path = Job("p.ymk8f", MakeJob(o));
        WhenModal([&](ui::Dialog& d) {
            if (c.save) {
                Click(d, 4045);
            } else {
                Click(d, 2);
            }
        });
        EXPECT_EQ(RunViewer(Request(LUMO_MODE_PREVIEW, path)), c.want) << int{c.ink};
    }
    // Four zero bytes then junk: the check passes, the load fails with a box.
    Bytes junk(4, 0);
    junk.push_back('j');
    Answer(ui::ModalAnswer::Ok());
    // The failed load is answered with Ok, and the request ends with 2, like a cancelled preview.
    EXPECT_EQ(RunViewer(Request(LUMO_MODE_PREVIEW, Job("junk.ymk8f", junk))), 2);
}

TEST_F(ViewerTest, ViewerModeReadsTheCommandLineNotThePath) {
    const std::u16string path = Job("v.ymk8f", MakeJob({}));
    StartWith(path);
    WhenModal([&](ui::Dialog& d) {
        // In viewer mode the window title is the command-line path; the request's own path, which
        // names no file, is not used.
        EXPECT_EQ(d.GetWindowText(), path);
        Click(d, 2);
    });
    EXPECT_EQ(RunViewer(Request(LUMO_MODE_VIEWER, u"/no/such/file.ymk8f")), 2);
}

void SetLanguageSetting(std::uint32_t value) {
    win::HKEY key = nullptr;
    // The value is written under the 32-bit registry view, and each registry call must return
    // zero.
    ASSERT_EQ(win::RegCreateKeyEx(win::HKEY_LOCAL_MACHINE, u"SOFTWARE\\Kestova\\QZK-8n Tools", 0,
                                  win::KEY_ALL_ACCESS | win::KEY_WOW64_32KEY, &key),
              0u);
    ASSERT_EQ(win::RegSetValueEx(key, u"SetupLangID", win::REG_DWORD,
                                 reinterpret_cast<const std::uint8_t*>(&value), sizeof value),
              0u);
    win::RegCloseKey(key);
}

TEST_F(ViewerTest, LanguageIsReadAgainAtEveryCall) {
    StartWith(Job("l.ymk8f", MakeJob({})));
    std::u16string first, second;
    // Only the language setting changes between the two calls, so the labels show whether the
    // viewer reads it at each call or keeps the first value.
    SetLanguageSetting(9);
    WhenModal([&](ui::Dialog& d) {
        first = Text(d, 4003);
        Click(d, 2);
    });
    EXPECT_EQ(RunViewer(Request(LUMO_MODE_VIEWER)), 2);
    SetLanguageSetting(7);
    WhenModal([&](ui::Dialog& d) {
        second = Text(d, 4003);
        Click(d, 2);
    });
    EXPECT_EQ(RunViewer(Request(LUMO_MODE_VIEWER)), 2);
    EXPECT_EQ(first, u"Job Name :");
    std::u16string german;
    char16_t buffer[envhelpers::kLangStringBufferSize] = {};
    // The second label must equal string 519 looked up directly for language 1031 and must differ
    // from the English label, so the second call really switched tables.
    ASSERT_EQ(envhelpers::FindLangString(519, 1031, buffer), 0);
    EXPECT_EQ(second, std::u16string(buffer));
    EXPECT_NE(second, first);
}

}  // namespace
}  // namespace viewertest
