// The network settings pages: the method, then the address or the host name.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTest>

#include "maintenance/pages/network_pages.h"
#include "procedure_fixture.h"
#include "sim/printer_state.h"
#include "ui/controls.h"
#include "ui/hwnd.h"
#include "ui_testing/ui_testing.h"

namespace servicetool::testing {
namespace {

using ui::ModalAnswer;
using ui::testing::Answer;

// Drives the IP address pages through a spy sheet against a printer simulator seeded with method
// 0, fixed network settings and a host name, and checks the commands sent, the values shown and
// the boxes raised. Start mirrors how the main page enters: it reads the method, sets return page
// 101, jumps to the method page and discards the ops logged so far, so each test's NewOps() sees
// only its own commands. Manual leads to the address page and automatic to the host-name page; a
// successful Next on either goes to 101. Back and the confirmation page return through the return
// page. Option and AddressIn read controls on whichever page is active.
ui::Button Option(const SpySheet& s, int id) { return ui::Button(s.Active().GetDlgItem(id).widget()); }
std::uint32_t AddressIn(const SpySheet& s, int id) {
    std::uint32_t address = 0;
    ui::IPAddressCtrl(s.Active().GetDlgItem(id).widget()).GetAddress(address);
    return address;
}

class NetworkPages : public ProcedureTest {
protected:
    // Seeds the printer before each test: method 0, a 12-byte settings block copied at
    // kIpSettingsOffset, and the host name.
    NetworkPages() {
        sim().WithPrinter([](qzsim::PrinterModel& m) {
            m.state.ipAddressMethod = 0;
            auto& data = m.state.blocks[qzsim::block::kNetwork].data;
            const Bytes settings = HexBytes("0A 01 02 03 FF FF 00 00 0A 01 00 01");
            std::copy(settings.begin(), settings.end(), data.begin() + qzsim::block::kIpSettingsOffset);
            m.state.hostName = {'p', 'r', 'i', 'n', 't', 'e', 'r', '1'};
        });
    }

    // As the main page starts the procedure: the method read, then page 142.
    void Start(SpySheet& s) {
        // The method read must give 0, the value the seed set.
        ASSERT_EQ(s.Requests().ReadIpMethod(), 0);
        s.SetReturnPage(101);
        s.GotoPage(kIp3PageId);
        ASSERT_EQ(s.ActiveId(), kIp3PageId);
        // Discards the ops of the read above.
        NewOps();
    }
};

TEST_F(NetworkPages, ManualAddressWrittenAndTheRefusalsShown) {
    Run([&](SpySheet& s) {
        Start(s);
        EXPECT_EQ(Option(s, kManualOption).GetCheck(), ui::BST_CHECKED);
        EXPECT_EQ(Option(s, kAutomaticOption).GetCheck(), ui::BST_UNCHECKED);
        PressNext(s);
        ASSERT_EQ(s.ActiveId(), kIp1PageId);
        // Next on manual sends code 76 with the method, then code 28, before the address page
        // shows the seeded values.
        EXPECT_EQ(NewOps(), (std::vector<Op>{{76, HexBytes("00 00 00 00 00 00 00 00")},
                                             {28, HexBytes("00 00 80 11 00 00 00 00")}}));
        EXPECT_EQ(AddressIn(s, kIpAddressCtrl), 0x0A010203u);
        EXPECT_EQ(AddressIn(s, kSubnetMaskCtrl), 0xFFFF0000u);
        EXPECT_EQ(AddressIn(s, kGatewayCtrl), 0x0A010001u);

        auto set = [&](int id, std::uint32_t a) { ui::IPAddressCtrl(s.Active().GetDlgItem(id).widget()).SetAddress(a); };
        set(kIpAddressCtrl, 0xC0A8000A);
        set(kSubnetMaskCtrl, 0xFFFFFF00);
        set(kGatewayCtrl, 0xC0A800FE);
        // The printer's refusals: 12 and 13 as plain information, others as warnings.
        for (const std::uint8_t code : {12, 13, 1}) {
            // Each refusal is queued for the next code 65 command, and the sheet stays on the
            // address page after each one.
            sim().QueueAnswer(65, 45, Refusal(code));
            Answer(ModalAnswer::Ok());
            PressNext(s);
            EXPECT_EQ(s.ActiveId(), kIp1PageId) << int{code};
        }
        // The fourth try has no refusal queued, so it succeeds and the sheet goes to return page
        // 101.
        Answer(ModalAnswer::Ok());
        PressNext(s);
        EXPECT_EQ(s.ActiveId(), 101);
        const Op written{65, HexBytes("C0 A8 00 0A FF FF FF 00 C0 A8 00 FE")};
        // The same write was sent four times, once per press.
        EXPECT_EQ(NewOps(), (std::vector<Op>{written, written, written, written}));
        // The return page now holds the address page.
        EXPECT_EQ(s.GetReturnPage(), kIp1PageId);

        const auto boxes = Boxes();
        ASSERT_EQ(boxes.size(), 4u);
        // Codes 12 and 13 give texts 378 and 379 with no icon. Code 1 gives text 223 with the code
        // and a warning icon. Success gives 509, owned by the page rather than the sheet.
        EXPECT_EQ(boxes[0].text, LangText(378));
        EXPECT_EQ(boxes[0].icon, 0u);
        EXPECT_EQ(boxes[0].owner.widget(), s.widget());
        EXPECT_EQ(boxes[1].text, LangText(379));
        EXPECT_EQ(boxes[1].icon, 0u);
        EXPECT_EQ(boxes[2].text, LangText(223, 1));
        EXPECT_EQ(boxes[2].icon, ui::MB_ICONWARNING);
        EXPECT_EQ(boxes[3].text, LangText(509));
        EXPECT_EQ(boxes[3].icon, 0u);
        EXPECT_EQ(boxes[3].owner.widget(), s.FindPage(kIp1PageId)->widget());
    });
    EXPECT_TRUE(sim().TakeViolations().empty());
}

TEST_F(NetworkPages, AutomaticMethodWrittenBeforeTheHostNamePage) {
    Run([&](SpySheet& s) {
        Start(s);
        Option(s, kManualOption).SetCheck(ui::BST_UNCHECKED);
        Option(s, kAutomaticOption).SetCheck(ui::BST_CHECKED);
        PressNext(s);
        ASSERT_EQ(s.ActiveId(), kIp4PageId);
        // Automatic sends code 76 with method 1, then code 75, before the host-name page shows.
        // The model's method becomes 1.
        EXPECT_EQ(NewOps(), (std::vector<Op>{{76, HexBytes("00 00 00 01 00 00 00 00")}, {75, Bytes(8, 0)}}));
        sim().WithPrinter([](qzsim::PrinterModel& m) { EXPECT_EQ(m.state.ipAddressMethod, 1u); });

        ui::Wnd edit = s.Active().GetDlgItem(kHostNameEdit);
        EXPECT_EQ(edit.GetWindowText(), u"printer1");
        // Only '-', '.', digits and ASCII letters are typed.
        edit.SetWindowText(u"");
        edit.SetFocus();
        // The underscore is dropped.
        ui::testing::TypeText(edit, u"printer_1");
        EXPECT_EQ(edit.GetWindowText(), u"printer1");
        edit.SetWindowText(u"");
        ui::testing::TypeText(edit, u"a.b-c Z9");
        // A typed character the keyboard test helpers cannot press.
        ui::SendMessageW(ui::HwndOf(edit), ui::WM_CHAR, 0xE4, 0);
        EXPECT_EQ(edit.GetWindowText(), u"a.b-cZ9");
        // Backspace still works as a control key.
        ui::testing::KeyClick(edit, ui::VK_BACK);
        EXPECT_EQ(edit.GetWindowText(), u"a.b-cZ");
        QApplication::clipboard()->setText(QStringLiteral("pasted"));
        QTest::keyClick(edit.widget(), Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(edit.GetWindowText(), u"a.b-cZ") << "Ctrl+V types a control character, which is dropped";
        edit.SetWindowText(u"printer1");

        Answer(ModalAnswer::Ok());
        PressNext(s);
        EXPECT_EQ(s.ActiveId(), 101);
        // The name bytes are sent under code 74, padded with zeros to 32 bytes.
        Bytes name = HexBytes("70 72 69 6E 74 65 72 31");
        name.resize(32, 0);
        EXPECT_EQ(NewOps(), (std::vector<Op>{{74, name}}));
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_EQ(Boxes()[0].text, LangText(509));
        EXPECT_EQ(Boxes()[0].owner.widget(), s.FindPage(kIp4PageId)->widget());
    });
    EXPECT_TRUE(sim().TakeViolations().empty());
}

TEST_F(NetworkPages, RefusedMethodStopsThePage) {
    Run([&](SpySheet& s) {
        Start(s);
        Option(s, kManualOption).SetCheck(ui::BST_UNCHECKED);
        Option(s, kAutomaticOption).SetCheck(ui::BST_CHECKED);
        // The method write is refused, so the page stays and no read follows.
        sim().QueueAnswer(76, 65, Refusal(1));
        Answer(ModalAnswer::Ok());
        PressNext(s);
        EXPECT_EQ(s.ActiveId(), kIp3PageId);
        EXPECT_EQ(NewOps(), (std::vector<Op>{{76, HexBytes("00 00 00 01 00 00 00 00")}})) << "no read follows";
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_EQ(Boxes()[0].text, LangText(223, 1));
        EXPECT_EQ(Boxes()[0].owner.widget(), s.widget());
    });
}

TEST_F(NetworkPages, BackReadsTheMethodAndAFailedReadStays) {
    Run([&](SpySheet& s) {
        Start(s);
        PressNext(s);
        ASSERT_EQ(s.ActiveId(), kIp1PageId);
        NewOps();
        PressBack(s);
        EXPECT_EQ(s.ActiveId(), kIp3PageId);
        // Back from the address page rereads the method with code 77 before the method page shows.
        EXPECT_EQ(NewOps(), (std::vector<Op>{{77, Bytes(8, 0)}}));
        EXPECT_EQ(s.GetReturnPage(), kIp1PageId);

        Option(s, kManualOption).SetCheck(ui::BST_UNCHECKED);
        Option(s, kAutomaticOption).SetCheck(ui::BST_CHECKED);
        PressNext(s);
        ASSERT_EQ(s.ActiveId(), kIp4PageId);
        EXPECT_EQ(Option(s, kAutomaticOption).GetCheck(), ui::BST_UNCHECKED) << "not a page of 143";
        NewOps();
        // A refused read on Back keeps the host-name page and shows the error.
        sim().QueueAnswer(77, 66, Refusal(1));
        Answer(ModalAnswer::Ok());
        PressBack(s);
        EXPECT_EQ(s.ActiveId(), kIp4PageId);
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_EQ(Boxes()[0].text, LangText(223, 1));
        PressBack(s);
        EXPECT_EQ(s.ActiveId(), kIp3PageId);
        // The second Back succeeds.
        EXPECT_EQ(Option(s, kAutomaticOption).GetCheck(), ui::BST_CHECKED) << "the method read back";
        PressBack(s);
        EXPECT_EQ(s.ActiveId(), 101);
    });
}

TEST_F(NetworkPages, ConfirmationPageReturnsToItsOrigin) {
    Run([&](SpySheet& s) {
        // The confirmation page goes back to whatever the return page names, and that page's data
        // is read again.
        s.SetReturnPage(kIp1PageId);
        s.GotoPage(kIp2PageId);
        ASSERT_EQ(s.ActiveId(), kIp2PageId);
        EXPECT_EQ(s.Active().GetDlgItem(kIp2StepTitle).GetWindowText(), LangText(229));
        EXPECT_EQ(s.Active().GetDlgItem(kIp2Heading).GetWindowText(), LangText(380));
        EXPECT_EQ(s.Active().GetDlgItem(kIp2Text).GetWindowText(), LangText(381));
        PressBack(s);
        EXPECT_EQ(s.ActiveId(), kIp1PageId);
        EXPECT_EQ(NewOps(), (std::vector<Op>{{28, HexBytes("00 00 80 11 00 00 00 00")}}));

        s.SetReturnPage(kIp4PageId);
        s.GotoPage(kIp2PageId);
        PressBack(s);
        EXPECT_EQ(s.ActiveId(), kIp4PageId);
        EXPECT_EQ(NewOps(), (std::vector<Op>{{75, Bytes(8, 0)}}));
        s.GotoPage(kIp2PageId);
        // Next from the confirmation page ends at 101.
        PressNext(s);
        EXPECT_EQ(s.ActiveId(), 101);
    });
}

TEST_F(NetworkPages, DemoModeShowsTheDefaultsAndEveryNextSucceeds) {
    // Demo mode sends no ops at all and shows default values.
    app_.SetDemo();
    Run([&](SpySheet& s) {
        s.GotoPage(kIp3PageId);
        PressNext(s);
        ASSERT_EQ(s.ActiveId(), kIp1PageId);
        EXPECT_EQ(AddressIn(s, kIpAddressCtrl), 0xC0A80000u);
        EXPECT_EQ(AddressIn(s, kSubnetMaskCtrl), 0xFFFFFF00u);
        EXPECT_EQ(AddressIn(s, kGatewayCtrl), 0xC0A800FEu);
        Answer(ModalAnswer::Ok());
        PressNext(s);
        EXPECT_EQ(s.ActiveId(), 101);

        s.GotoPage(kIp3PageId);
        Option(s, kManualOption).SetCheck(ui::BST_UNCHECKED);
        Option(s, kAutomaticOption).SetCheck(ui::BST_CHECKED);
        PressNext(s);
        ASSERT_EQ(s.ActiveId(), kIp4PageId);
        EXPECT_EQ(s.Active().GetDlgItem(kHostNameEdit).GetWindowText(), u"QZK-8n");
        Answer(ModalAnswer::Ok());
        PressNext(s);
        EXPECT_EQ(s.ActiveId(), 101);
        // Two success boxes appear; the second one is checked.
        ASSERT_EQ(Boxes().size(), 2u);
        EXPECT_EQ(Boxes()[1].text, LangText(509));
    });
    EXPECT_TRUE(NewOps().empty());
}

}  // namespace
}  // namespace servicetool::testing
