// The viewer's main window, run offscreen: loading, rows, layers, sending,
// errors, preview mode, painting, zoom, scrolling and dragging.
#include <QImage>
#include <QWidget>

#include "about_dialog.h"
#include "jobview/jobview.h"
#include "platform_testing/comma_locale.h"
#include "ui/modal.h"
#include "viewer_gui.h"

namespace viewertest {
namespace {

using jobview::CHEPLumoDlg;
using ui::testing::Answer;
using ui::testing::Modals;
using ui::testing::WhenModal;

// Options for a job that carries both colour and white ink data; several tests share them.
JobOptions ColourWhite() {
    JobOptions o;
    o.ink = 0x11;
    o.whiteBlock = true;
    o.whiteUse = 500;
    return o;
}

TEST_F(ViewerTest, EscAndEnterDoNothingCloseGivesCancel) {
    StartWith(Job("a.ymk8f", MakeJob({})));
    CHEPLumoDlg dlg;
    WhenModal([&](ui::Dialog& d) {
        // Escape and Enter must leave the modal running; only button 2 ends it.
        ui::testing::KeyClick(d, ui::VK_ESCAPE);
        ui::testing::KeyClick(d, ui::VK_RETURN);
        ui::testing::ProcessEvents();
        EXPECT_TRUE(d.IsModalRunning());
        ui::testing::Click(d.GetDlgItem(2));
    });
    EXPECT_EQ(dlg.DoModal(), ui::IDCANCEL);

    CHEPLumoDlg again;
    // The system close command also ends the viewer with IDCANCEL.
    WhenModal([&](ui::Dialog& d) { d.SendMessage(ui::WM_SYSCOMMAND, ui::SC_CLOSE); });
    EXPECT_EQ(again.DoModal(), ui::IDCANCEL);
}

TEST_F(ViewerTest, ColourOnlyRowsAndLayerChoice) {
    StartWith(Job("a.ymk8f", MakeJob({})));
    CHEPLumoDlg dlg;
    WhenModal([&](ui::Dialog& d) {
        // Offsets are measured from label 4003, so the checks hold wherever the window is placed.
        const int t = ClientRectOf(d, 4003).top;
        EXPECT_EQ(ClientRectOf(d, 4005).top, t + 30);
        EXPECT_EQ(ClientRectOf(d, 4025).top, t + 228);
        // The Save button and button 2 share one row, at +502.
        EXPECT_EQ(ClientRectOf(d, 4045).top, t + 502);
        EXPECT_EQ(ClientRectOf(d, 2).top, t + 502);
        // The white and layer controls are hidden for a colour-only job.
        for (int id : {4079, 4029, 4063, 4064, 4065, 4066, 4007, 4031, 4068, 4061, 4062}) {
            EXPECT_FALSE(Visible(d, id)) << id;
        }
        EXPECT_TRUE(Visible(d, 4025));
        EXPECT_EQ(Text(d, 4004), u"shirt");
        EXPECT_EQ(Text(d, 4042), u"2 pieces");
        // The job's colour use shows as 12.34 cc, the same hundredths formatting that the info
        // tests check.
        EXPECT_EQ(Text(d, 4038), u"12.34 cc");
        EXPECT_EQ(Text(d, 4033), u"Color Multiple Pass Printing :");
        EXPECT_TRUE(Enabled(d, 4044));
        EXPECT_EQ(Text(d, 4044), u"Send to Printer");
        // The title is the path of the loaded file.
        EXPECT_EQ(Narrow(d.GetWindowText()), Narrow(dlg.CurrentPath()));
        d.EndDialog(ui::IDCANCEL);
    });
    dlg.DoModal();
}

// A toolkit sets the C library's locale from the environment: in one whose
// decimal point is a comma, every number of the window still has a point.
TEST_F(ViewerTest, NumbersOfTheWindowKeepThePointInADecimalCommaLocale) {
    qz::testing::ScopedCommaLocale comma;
    if (!comma.available()) GTEST_SKIP() << "no decimal-comma locale can be made here";
    StartWith(Job("a.ymk8f", MakeJob({})));
    CHEPLumoDlg dlg;
    WhenModal([&](ui::Dialog& d) {
        EXPECT_EQ(Text(d, 4038), u"12.34 cc");
        // Each of these labels must contain a point and no comma, even though the C locale now
        // writes a comma.
        for (int id : {4057, 4055, 4052, 4054}) {
            const std::u16string label = Text(d, id);
            EXPECT_NE(label.find(u'.'), std::u16string::npos) << id;
            EXPECT_EQ(label.find(u','), std::u16string::npos) << id;
        }
        d.EndDialog(ui::IDCANCEL);
    });
    dlg.DoModal();
}

TEST_F(ViewerTest, ColourAndWhiteRowsLayersAndChoices) {
    StartWith(Job("cw.ymk8f", MakeJob(ColourWhite())));
    CHEPLumoDlg dlg;
    WhenModal([&](ui::Dialog& d) {
        const int t = ClientRectOf(d, 4003).top;
        // With white rows added, the spacing tightens: +20 instead of +30, and the Save row moves
        // from +502 to +495.
        EXPECT_EQ(ClientRectOf(d, 4005).top, t + 20);
        EXPECT_EQ(ClientRectOf(d, 4079).top, t + 154);
        EXPECT_EQ(ClientRectOf(d, 4029).top, t + 294);
        EXPECT_EQ(ClientRectOf(d, 4045).top, t + 495);
        // The colour-only rows 4025 to 4028 give way to the white and layer controls.
        for (int id : {4025, 4026, 4027, 4028}) EXPECT_FALSE(Visible(d, id)) << id;
        for (int id : {4061, 4062, 4063, 4064, 4065, 4066}) EXPECT_TRUE(Visible(d, id)) << id;

        ui::ComboBox combo(d.GetDlgItem(4062).widget());
        ASSERT_EQ(combo.GetCount(), 3);
        EXPECT_EQ(combo.GetLBText(0), u"1  W");
        EXPECT_EQ(combo.GetLBText(1), u"2  CMYK");
        EXPECT_EQ(combo.GetLBText(2), u"Total");
        // Total, the third entry, is chosen on load, and White Data starts off with its box
        // enabled.
        EXPECT_EQ(combo.GetCurSel(), 2);
        EXPECT_EQ(dlg.WhiteData(), 0);
        EXPECT_TRUE(Enabled(d, 4063));

        // The user picks the white layer: White Data on, the box disabled.
        combo.SetCurSel(0);
        // The change notice is sent by hand after SetCurSel, so the dialog's selection handler
        // runs.
        d.SendMessage(ui::WM_COMMAND, ui::MakeWParam(4062, ui::CBN_SELCHANGE), 4062);
        // Picking the white layer turns White Data on.
        EXPECT_EQ(dlg.WhiteData(), 1);
        EXPECT_FALSE(Enabled(d, 4063));
        // Choosing the white layer forces the box on and locks it.
        EXPECT_EQ(ui::Button(d.GetDlgItem(4063).widget()).GetCheck(), ui::BST_CHECKED);
        d.EndDialog(ui::IDCANCEL);
    });
    dlg.DoModal();
}

TEST_F(ViewerTest, OneLayerWithWhiteShowsTheLayerChoice) {
    JobOptions o;
    o.ink = 0x11;
    o.colourBlock = true;
    StartWith(Job("one.ymk8f", MakeJob(o)));
    CHEPLumoDlg dlg;
    WhenModal([&](ui::Dialog& d) {
        // A single colour block still shows the layer choice when the ink configuration includes
        // white.
        EXPECT_TRUE(Visible(d, 4061));
        EXPECT_TRUE(Visible(d, 4062));
        d.EndDialog(ui::IDCANCEL);
    });
    dlg.DoModal();
}

TEST_F(ViewerTest, ChosenWhiteChannelParsesTheFileAgain) {
    JobOptions o = ColourWhite();
    o.whiteCode = 0x5E;  // white data for the M choice only
    StartWith(Job("m.ymk8f", MakeJob(o)));
    CHEPLumoDlg dlg;
    // Adds up every white sample of every plane set, so 0 means no white data was parsed for the
    // current channel.
    auto whiteSum = [&] {
        std::uint64_t sum = 0;
        for (const auto& set : dlg.File()->PlaneSets()) {
            for (std::uint16_t v : set.white) sum += v;
        }
        return sum;
    };
    WhenModal([&](ui::Dialog& d) {
        EXPECT_EQ(dlg.WhiteChannel(), 0);
        // Channel 0 is chosen on load, and with this white code it has no white data.
        EXPECT_EQ(whiteSum(), 0u);
        const ympreader::CYmpFile* before = dlg.File();
        // The radio states are set before the click, so the handler sees 4047 as the chosen
        // button.
        ui::Button(d.GetDlgItem(4046).widget()).SetCheck(ui::BST_UNCHECKED);
        ui::Button(d.GetDlgItem(4047).widget()).SetCheck(ui::BST_CHECKED);
        Click(d, 4047);
        // A different file object shows that the choice parses the file again rather than
        // filtering the data already loaded.
        EXPECT_NE(dlg.File(), before);
        EXPECT_EQ(dlg.WhiteChannel(), 1);
        EXPECT_GT(whiteSum(), 0u);
        d.EndDialog(ui::IDCANCEL);
    });
    dlg.DoModal();
}

TEST_F(ViewerTest, StartedWithoutArgumentAsksForAFile) {
    const std::u16string path = Job("b.ymk8f", MakeJob({}));
    // Without StartWith there is no command-line file, so the viewer asks for one with an open
    // box, and this answer supplies the path.
    Answer(ui::ModalAnswer::File(path));
    CHEPLumoDlg dlg;
    WhenModal([&](ui::Dialog& d) {
        EXPECT_EQ(d.GetWindowText(), path);
        EXPECT_EQ(dlg.CurrentPath(), path);
        d.EndDialog(ui::IDCANCEL);
    });
    dlg.DoModal();
    ASSERT_GE(Modals().Records().size(), 1u);
    const ui::ModalRequest& open = Modals().Records()[0];
    // The first record is that open box, with the default extension ymk8f.
    EXPECT_EQ(open.kind, ui::ModalKind::OpenFile);
    EXPECT_EQ(open.defaultExt, u"ymk8f");
}

TEST_F(ViewerTest, CancelledStartLeavesAnEmptyViewer) {
    Answer(ui::ModalAnswer::Cancel());
    CHEPLumoDlg dlg;
    WhenModal([&](ui::Dialog& d) {
        // After a cancelled open the send button has no text, and clicking it raises nothing.
        EXPECT_EQ(Text(d, 4044), u"");
        Click(d, 4044);  // nothing: no file, no box
        EXPECT_EQ(dlg.File(), nullptr);
        // With no file loaded, the preview rect falls back to a 1 x 1 area at the origin.
        EXPECT_EQ(dlg.GetPreviewRect(), (jobview::geom::Rect{0, 0, 1, 1}));
        d.EndDialog(ui::IDCANCEL);
    });
    dlg.DoModal();
    // There are two records, the open box and the viewer, so the click added none.
    EXPECT_EQ(Modals().Records().size(), 2u);  // the file dialog and the viewer
}

// Records what the viewer passes to the printer calls and returns preset results, so sending can
// be checked without a printer.
class RecordingSeam : public jobview::PrinterSeam {
public:
    int SelectPrinter(int type) override {
        selectedType = type;
        return selectResult;
    }
    int SendFile(const std::u16string& path, int type, int& detail) override {
        sentPath = path;
        sentType = type;
        // Reading the send button during the send captures the text it shows while a send runs.
        if (dialog) textWhileSending = dialog->GetDlgItem(4044).GetWindowText();
        detail = sendDetail;
        return sendResult;
    }
    int selectResult = 0, sendResult = 0, sendDetail = 0;
    int selectedType = -1, sentType = -1;
    std::u16string sentPath, textWhileSending;
    ui::Dialog* dialog = nullptr;
};

// With the default printer calls and no printer present, sending fails with a box.
TEST_F(ViewerTest, SendWithoutPrintersShowsPrinterNotFound) {
    StartWith(Job("s.ymk8f", MakeJob({})));
    CHEPLumoDlg dlg;
    WhenModal([&](ui::Dialog& d) {
        Answer(ui::ModalAnswer::Ok());
        Click(d, 4044);
        d.EndDialog(ui::IDCANCEL);
    });
    dlg.DoModal();
    ASSERT_EQ(Modals().Records().size(), 2u);
    const ui::ModalRequest& box = Modals().Records()[1];
    EXPECT_EQ(box.kind, ui::ModalKind::MessageBox);
    EXPECT_EQ(Narrow(box.text).rfind("Printer not found.\nCheck the USB/LAN", 0), 0u);
    // This message is shown without a code in parentheses.
    EXPECT_EQ(box.text.find(u" ("), std::u16string::npos) << "shown without a code";
    EXPECT_EQ(box.caption, u"QZK-8n File Viewer");
}

TEST_F(ViewerTest, SendGoesThroughTheSeamAndPausesTheButton) {
    const std::u16string path = Job("S.YMK8F", MakeJob({}));
    StartWith(path);
    RecordingSeam seam;
    CHEPLumoDlg dlg;
    dlg.SetPrinterSeam(&seam);
    seam.dialog = &dlg;
    WhenModal([&](ui::Dialog& d) {
        Click(d, 4044);
        // Clicking send first chooses a printer of type 6, then sends the loaded path as given,
        // with its upper case kept.
        EXPECT_EQ(seam.selectedType, 6);
        EXPECT_EQ(seam.sentPath, path);
        EXPECT_EQ(seam.textWhileSending, u"Sending...");
        EXPECT_EQ(Text(d, 4044), u"Send to Printer");
        // After the send the text is back, but the button stays disabled until later events enable
        // it again.
        EXPECT_FALSE(Enabled(d, 4044));
        // ProcessEventsUntil reports whether the button came back before it stopped waiting.
        EXPECT_TRUE(ui::testing::ProcessEventsUntil([&] { return Enabled(d, 4044); }));

        // A failed send shows its message with the detail code.
        seam.sendResult = 571;
        seam.sendDetail = -6;
        Answer(ui::ModalAnswer::Ok());
        Click(d, 4044);
        // A cancelled choice is silent.
        ui::testing::ProcessEvents(150);
        // With the printer choice cancelled, no box is shown. Only the viewer and one box are
        // recorded.
        seam.selectResult = jobview::kSelectCancelled;
        Click(d, 4044);
        d.EndDialog(ui::IDCANCEL);
    });
    dlg.DoModal();
    ASSERT_EQ(Modals().Records().size(), 2u);
    const std::string text = Narrow(Modals().Records()[1].text);
    EXPECT_EQ(text.rfind("Communication Error.", 0), 0u);
    EXPECT_EQ(text.substr(text.size() - 5), " (-6)");
}

TEST_F(ViewerTest, BlankFileDisablesSendAndExplains) {
    JobOptions o;
    o.colourUse = 0;
    StartWith(Job("z.ymk8f", MakeJob(o)));
    CHEPLumoDlg dlg;
    WhenModal([&](ui::Dialog& d) {
        // A job with zero colour use loads but leaves sending disabled.
        EXPECT_FALSE(Enabled(d, 4044));
        Answer(ui::ModalAnswer::Ok());
        // The command is sent as a message because the button is disabled, and the handler answers
        // with an explaining box.
        d.SendMessage(ui::WM_COMMAND, ui::MakeWParam(4044, ui::BN_CLICKED), 4044);
        d.EndDialog(ui::IDCANCEL);
    });
    dlg.DoModal();
    ASSERT_EQ(Modals().Records().size(), 2u);
    // Here the blank message carries no code, unlike the load error for an empty file below.
    EXPECT_EQ(Modals().Records()[1].text, u"Ymk8 File is blank.");
}

TEST_F(ViewerTest, LoadErrorsKeepThePreviousFile) {
    const std::u16string good = Job("good.ymk8f", MakeJob({}));
    StartWith(good);
    Bytes bad = MakeJob({});
    // One byte 0x41 inserted at offset 2432 makes the data invalid, which is reported as illegal
    // command 41.
    bad.insert(bad.begin() + 2432, 0x41);
    const std::u16string badPath = Job("bad.ymk8f", bad);
    const std::u16string blank = Job("blank.ymk8f", {});
    struct Case {
        std::u16string path;
        std::string text;
    };
    // Each case expects a message prefix. A data error carries its code and detail, an empty path
    // is internal error -501, a missing file is an open error, and an empty file gives the blank
    // message with -97.
    const Case cases[] = {
        {badPath, "Ymk8 Data Error (-21)\n(illegal command 41)"},
        {u"", "Internal Error. (-501)"},
        {good + u".missing", "Open File Error."},
        {blank, "Ymk8 File is blank. (-97)"},
    };
    CHEPLumoDlg dlg;
    QWidget* owner = nullptr;
    WhenModal([&](ui::Dialog& d) {
        owner = d.widget();
        const ympreader::CYmpFile* shown = dlg.File();
        for (const Case& c : cases) {
            Answer(ui::ModalAnswer::Ok());
            // Each failed load returns false and leaves the shown file and the send button as they
            // were.
            EXPECT_FALSE(dlg.LoadPrintFile(c.path));
            EXPECT_EQ(dlg.File(), shown);
            EXPECT_EQ(Text(d, 4044), u"Send to Printer");
        }
        d.EndDialog(ui::IDCANCEL);
    });
    dlg.DoModal();
    // One record is the viewer and there is one box per case, each an error box owned by the
    // viewer.
    ASSERT_EQ(Modals().Records().size(), 1u + std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const ui::ModalRequest& box = Modals().Records()[i + 1];
        EXPECT_EQ(Narrow(box.text).rfind(cases[i].text, 0), 0u) << Narrow(box.text);
        EXPECT_EQ(box.icon, ui::MB_ICONERROR);
        EXPECT_EQ(box.owner.widget(), owner);
    }
}

TEST_F(ViewerTest, DroppedFiles) {
    const std::u16string first = Job("first.ymk8f", MakeJob({}));
    StartWith(first);
    const std::u16string upper = Job("SHIRT.YMK8F", MakeJob(ColourWhite()));
    CHEPLumoDlg dlg;
    WhenModal([&](ui::Dialog& d) {
        Answer(ui::ModalAnswer::Ok());
        // A dropped file that is not a job is refused with a data error box, and the current file
        // stays.
        d.DropFiles({u"/somewhere/shirt.png"});
        EXPECT_EQ(dlg.CurrentPath(), first);
        // With two files dropped, the first one in the list is loaded, and its upper-case name is
        // accepted.
        d.DropFiles({upper, first});
        EXPECT_EQ(dlg.CurrentPath(), upper);
        EXPECT_EQ(dlg.File()->Settings().inkConfiguration, 0x11);
        d.EndDialog(ui::IDCANCEL);
    });
    dlg.DoModal();
    // Only the refused drop raised a box.
    ASSERT_EQ(Modals().Records().size(), 2u);
    EXPECT_EQ(Modals().Records()[1].text, u"Ymk8 Data Error");
}

TEST_F(ViewerTest, PreviewModeOffersSave) {
    JobOptions o;
    o.ink = 0x34;
    const std::u16string path = Job("p.ymk8f", MakeJob(o));
    const std::u16string other = Job("q.ymk8f", MakeJob({}));
    CHEPLumoDlg dlg;
    // Preview mode and its path are set before DoModal, in place of a command-line start.
    dlg.SetRequestMode(LUMO_MODE_PREVIEW);
    dlg.SetRequestPath(path);
    WhenModal([&](ui::Dialog& d) {
        EXPECT_FALSE(Visible(d, 4044));
        EXPECT_EQ(Text(d, 4045), u"Save");
        EXPECT_EQ(d.GetWindowText(), u"QZK-8n File Output Preview window");
        EXPECT_EQ(d.GetStyle() & ui::WS_MINIMIZEBOX, 0u);
        const ui::Rect desktop = ui::GetDesktopRect();
        const ui::Rect frame = d.GetWindowRect();
        // The frame is centred on the desktop: left = desktop.right / 2 - width / 2, and likewise
        // for the top.
        EXPECT_EQ(frame.left, desktop.right / 2 - frame.Width() / 2);
        EXPECT_EQ(frame.top, desktop.bottom / 2 - frame.Height() / 2);
        d.DropFiles({other});  // ignored in preview mode
        EXPECT_EQ(dlg.CurrentPath(), path);
        Click(d, 4045);
    });
    // With ink 0x34, Save ends the preview with 0x101, matching the entry test.
    EXPECT_EQ(dlg.DoModal(), 0x101);
}

TEST_F(ViewerTest, FailedPreviewLoadExplainsThenCancels) {
    Bytes junk(4, 0);
    junk.push_back('j');
    const std::u16string path = Job("junk.ymk8f", junk);
    CHEPLumoDlg dlg;
    dlg.SetRequestMode(LUMO_MODE_PREVIEW);
    dlg.SetRequestPath(path);
    Answer(ui::ModalAnswer::Ok());
    // When the load fails, its error box is the first record, and the preview then ends with
    // IDCANCEL.
    EXPECT_EQ(dlg.DoModal(), ui::IDCANCEL);
    ASSERT_GE(Modals().Records().size(), 1u);
    EXPECT_EQ(Narrow(Modals().Records()[0].text).rfind("Ymk8 Data Error (-21)", 0), 0u);
}

// Converting to RGB32 gives every pixel a plain colour for the checks below.
QImage Grab(ui::Dialog& d) { return d.widget()->grab().toImage().convertToFormat(QImage::Format_RGB32); }

TEST_F(ViewerTest, PaintsTheImageTheRightWayUpWithCentreLines) {
    StartWith(Job("rb.ymk8", RedOverBlueJob()));
    CHEPLumoDlg dlg;
    WhenModal([&](ui::Dialog& d) {
        // A fixed 1000 x 700 frame and pumped events give the preview its final size before the
        // grab.
        d.MoveWindow(0, 0, 1000, 700);
        ui::testing::ProcessEvents(200);
        const jobview::geom::Rect p = dlg.GetPreviewRect();
        const QImage image = Grab(d);
        const QColor top = image.pixelColor(p.left + 3, p.top + 3);
        const QColor bottom = image.pixelColor(p.left + 3, p.bottom - 4);
        // Red at the top and blue at the bottom show the image is not drawn upside down.
        EXPECT_GT(top.red(), 200);
        EXPECT_LT(top.blue(), 100);
        EXPECT_GT(bottom.blue(), 200);
        EXPECT_LT(bottom.red(), 100);
        const auto c = jobview::geom::PlatenCentre(p, dlg.CurrentView());
        const ui::COLORREF shadow = ui::GetSysColor(ui::COLOR_BTNSHADOW);
        // The vertical line runs through the platen centre's column and the horizontal line
        // through its row, both in the button-shadow colour.
        const QColor line = image.pixelColor(c.x, p.top + 10);
        EXPECT_EQ(ui::Rgb(line.red(), line.green(), line.blue()), shadow);
        const QColor across = image.pixelColor(p.left + 10, c.y);
        EXPECT_EQ(ui::Rgb(across.red(), across.green(), across.blue()), shadow);
        EXPECT_TRUE(Visible(d, 4050));
        EXPECT_TRUE(Visible(d, 4058));
        d.EndDialog(ui::IDCANCEL);
    });
    dlg.DoModal();
}

TEST_F(ViewerTest, ChosenBackgroundColourFillsTheSwatchAndThePreview) {
    StartWith(Job("cw.ymk8f", MakeJob(ColourWhite())));
    CHEPLumoDlg dlg;
    WhenModal([&](ui::Dialog& d) {
        // Rgb(12, 34, 56) packs to 0x0038220C, which is the value the dialog then keeps.
        Answer(ui::ModalAnswer::Colour(ui::Rgb(12, 34, 56)));
        Click(d, 4066);
        EXPECT_EQ(dlg.Background(), 0x0038220Cu);
        // Pumping events lets the swatch repaint before it is grabbed.
        ui::testing::ProcessEvents(100);
        const ui::Rect swatch = ClientRectOf(d, 4065);
        const QColor c = Grab(d).pixelColor((swatch.left + swatch.right) / 2, (swatch.top + swatch.bottom) / 2);
        EXPECT_EQ(ui::Rgb(c.red(), c.green(), c.blue()), 0x0038220Cu);
        d.EndDialog(ui::IDCANCEL);
    });
    dlg.DoModal();
    ASSERT_EQ(Modals().Records().size(), 2u);
    EXPECT_EQ(Modals().Records()[1].kind, ui::ModalKind::Colour);
    // The colour box opens with colour 0 as its starting value.
    EXPECT_EQ(Modals().Records()[1].colour, 0u);
}

TEST_F(ViewerTest, ZoomScrollAndDrag) {
    StartWith(Job("big.ymk8f", MakeJob({.platenWidth = 9600, .platenHeight = 600})));
    CHEPLumoDlg dlg;
    WhenModal([&](ui::Dialog& d) {
        ui::testing::ProcessEvents(50);
        const jobview::geom::View start = dlg.CurrentView();
        // A platen 9600 wide gives an image 4800 wide at zoom 100.
        EXPECT_EQ(start.imageWidth, 4800);
        // End: zoom 600, the middle kept.
        ui::testing::KeyClick(d.GetDlgItem(4058), ui::VK_END);
        EXPECT_EQ(dlg.Zoom(), 600);
        const jobview::geom::View z = dlg.CurrentView();
        // At zoom 600 hpos is half the image width less 400: 2400 - 400 = 2000.
        EXPECT_EQ(z.hpos, 2400 - 400);
        // Home: back to 100 at (0, 0); no drag there.
        ui::testing::KeyClick(d.GetDlgItem(4058), ui::VK_HOME);
        // Home returns to zoom 100 with the view at the left edge.
        EXPECT_EQ(dlg.Zoom(), 100);
        EXPECT_EQ(dlg.CurrentView().hpos, 0);
        {
            const jobview::geom::Rect p = dlg.GetPreviewRect();
            const int x = p.left + 200, y = (p.top + p.bottom) / 2;
            d.SendMessage(ui::WM_LBUTTONDOWN, ui::MK_LBUTTON, ui::MakeLParam(x, y));
            d.SendMessage(ui::WM_MOUSEMOVE, ui::MK_LBUTTON, ui::MakeLParam(x - 100, y));
            d.SendMessage(ui::WM_LBUTTONUP, 0, ui::MakeLParam(x - 100, y));
            EXPECT_EQ(dlg.CurrentView().hpos, 0) << "no drag at zoom 100";
        }
        // PgDn: zoom 200; the bar pages by its page size.
        ui::testing::KeyClick(d.GetDlgItem(4058), ui::VK_NEXT);
        EXPECT_EQ(dlg.Zoom(), 200);
        d.SendMessage(ui::WM_HSCROLL, ui::MakeWParam(ui::SB_LINEDOWN, 0), 4050);
        // At zoom 200 the view sits at hpos 1200, and one line step adds 2400 / 16 = 150, giving
        // 1350.
        EXPECT_EQ(dlg.CurrentView().hpos, 1200 + 2400 / 16);
        d.SendMessage(ui::WM_HSCROLL, ui::MakeWParam(ui::SB_THUMBTRACK, 0), 4050);
        // A thumb track at position 0 moves the view to the left edge.
        EXPECT_EQ(dlg.CurrentView().hpos, 0);
        // A drag of 100 pixels to the left.
        const jobview::geom::Rect p = dlg.GetPreviewRect();
        const int x = p.left + 200, y = (p.top + p.bottom) / 2;
        const jobview::geom::View before = dlg.CurrentView();
        d.SendMessage(ui::WM_LBUTTONDOWN, ui::MK_LBUTTON, ui::MakeLParam(x, y));
        d.SendMessage(ui::WM_MOUSEMOVE, ui::MK_LBUTTON, ui::MakeLParam(x - 100, y));
        d.SendMessage(ui::WM_LBUTTONUP, 0, ui::MakeLParam(x - 100, y));
        // The expected position is computed with geom::Dragged from the view before the drag, the
        // preview rect and the two points.
        const jobview::geom::View want = jobview::geom::Dragged(before, p, {x, y}, {x - 100, y});
        EXPECT_EQ(dlg.CurrentView().hpos, want.hpos);
        // A positive result shows that the leftward drag moved hpos forward from 0.
        EXPECT_GT(want.hpos, 0);
        d.SendMessage(ui::WM_MOUSEMOVE, 0, ui::MakeLParam(x - 300, y));
        EXPECT_EQ(dlg.CurrentView().hpos, want.hpos) << "no drag after the release";
        d.EndDialog(ui::IDCANCEL);
    });
    dlg.DoModal();
}

TEST_F(ViewerTest, ResizeMovesTheBarsOnlyWhenTheTimerFires) {
    StartWith(Job("r.ymk8f", MakeJob({})));
    CHEPLumoDlg dlg;
    WhenModal([&](ui::Dialog& d) {
        // The bar's first rect is kept in order to detect when the timer has moved it.
        const ui::Rect initial = ClientRectOf(d, 4050);
        d.MoveWindow(0, 0, 1000, 700);
        ASSERT_TRUE(ui::testing::ProcessEventsUntil([&] { return ClientRectOf(d, 4050) != initial; }));
        const ui::Rect before = ClientRectOf(d, 4050);
        d.MoveWindow(0, 0, 1200, 800);
        ui::testing::ProcessEvents();
        // Right after the second resize the bar is unchanged; only a later timer pass moves it.
        EXPECT_EQ(ClientRectOf(d, 4050), before) << "the resize itself moves nothing";
        EXPECT_TRUE(ui::testing::ProcessEventsUntil([&] { return ClientRectOf(d, 4050) != before; }));
        d.EndDialog(ui::IDCANCEL);
    });
    dlg.DoModal();
}

TEST_F(ViewerTest, AboutBoxFromTheSystemMenu) {
    StartWith(Job("a.ymk8f", MakeJob({})));
    // At 144 dpi the logo is scaled by 144 / 96 = 3 / 2.
    ui::SetLogPixelsForTesting(144);
    CHEPLumoDlg dlg;
    ui::Rect logo;
    WhenModal([&](ui::Dialog& d) {
        // The system menu carries two items, and the second has id 16.
        ASSERT_EQ(d.GetSystemMenu().Items().size(), 2u);
        EXPECT_EQ(d.GetSystemMenu().Items()[1].id, 16u);
        WhenModal([&](ui::Dialog& about) {
            EXPECT_EQ(about.GetWindowText(), u"About QZK-8n File Viewer");
            EXPECT_EQ(Text(about, 4069), u"QZK-8n File Viewer  Version 4.1.0");
            logo = ClientRectOf(about, 4072);
            about.EndDialog(ui::IDOK);
        });
        // Sending id 16 as a system command opens the About box, which the inner handler checks
        // and closes.
        d.SendMessage(ui::WM_SYSCOMMAND, 16);
        d.EndDialog(ui::IDCANCEL);
    });
    dlg.DoModal();
    // The bitmap is loaded from the dialog's module to get its unscaled size.
    const ui::Bitmap bitmap = ui::LoadBitmap(dlg.module(), 105);
    ASSERT_FALSE(bitmap.IsNull());
    // The logo control must be bitmap 105 scaled by 3 / 2 in each direction.
    EXPECT_EQ(logo.Width(), bitmap.GetSize().cx * 3 / 2);
    EXPECT_EQ(logo.Height(), bitmap.GetSize().cy * 3 / 2);
}

}  // namespace
}  // namespace viewertest
