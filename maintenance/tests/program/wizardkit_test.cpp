// The wizard helpers on real windows: texts into controls, the two message
// boxes with their caption and owner, the delayed wizard buttons, and which
// application is current.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "test_app.h"
#include "platform/resources.h"
#include "ui/dialog.h"
#include "ui_testing/ui_testing.h"
#include "wizardkit/wizardkit.h"

namespace {

using ui::testing::Answer;
using ui::testing::Modals;
using ui::testing::WhenModal;

// A window to own boxes and hold controls: the About box's template, nothing
// of its behaviour.
class Probe : public ui::Dialog {
public:
    // Template 100 is loaded from the test's own module; the tests below rely on controls 1039,
    // 1040 and IDOK in it.
    Probe() : Dialog(qz::res::ThisModule(), 100) {}
};

// Runs `f` inside a modal probe, then closes it.
void InProbe(const std::function<void(ui::Dialog&)>& f) {
    // The handler is queued before DoModal blocks; `f` runs while the probe is modal, and Cancel
    // then ends DoModal.
    WhenModal([&](ui::Dialog& d) {
        f(d);
        d.EndDialog(ui::IDCANCEL);
    });
    Probe probe;
    probe.DoModal();
}

TEST(SetLangText2, BothTextsOnTwoLinesOrNothing) {
    servicetool::testing::TestApp app;
    InProbe([](ui::Dialog& d) {
        ui::Wnd label = d.GetDlgItem(1039);
        // Success returns 0, with the two texts joined by a newline.
        EXPECT_EQ(wizardkit::SetLangText2(label, 258, 261), 0);
        EXPECT_EQ(label.GetWindowText(), u"QZK-8n Maintenance\nCancel");
        label.SetWindowText(u"before");
        // If either text is missing, kTextMissing is returned and the label keeps its old text.
        EXPECT_EQ(wizardkit::SetLangText2(label, 258, 265), wizardkit::kTextMissing);
        EXPECT_EQ(wizardkit::SetLangText2(label, 265, 258), wizardkit::kTextMissing);
        EXPECT_EQ(label.GetWindowText(), u"before");
        EXPECT_EQ(wizardkit::SetLangText2(ui::Wnd(), 258, 261), wizardkit::kControlMissing);
        // A null control gives kControlMissing only when both texts exist; a missing text is
        // reported first, as 258 with 265 shows.
        EXPECT_EQ(wizardkit::SetLangText2(ui::Wnd(), 258, 265), wizardkit::kTextMissing);
    });
}

TEST(ShowWarning, WarningBoxUnderTheProgramCaptionOwnedByTheMainWindowWhenThereIsOne) {
    servicetool::testing::TestApp app;
    // One answer is queued for the next box; no main window is set yet, so the box has no owner.
    Answer(ui::ModalAnswer::Ok());
    EXPECT_EQ(wizardkit::ShowWarning(214, 0), 0);
    QWidget* main = nullptr;
    InProbe([&](ui::Dialog& d) {
        main = d.widget();
        app.SetMainWnd(&d);
        Answer(ui::ModalAnswer::Ok());
        // The nonzero second argument is appended as " (-223)", as boxes[2] shows.
        EXPECT_EQ(wizardkit::ShowWarning(225, -223), 0);
        // A missing text opens no box and uses up no answer, which is why three records are
        // expected.
        EXPECT_EQ(wizardkit::ShowWarning(265, -223), wizardkit::kTextMissing);
        // The main window is cleared before the probe it points to closes.
        app.SetMainWnd(nullptr);
    });
    const auto& boxes = Modals().Records();
    ASSERT_EQ(boxes.size(), 3u);  // the probe between the two boxes
    EXPECT_EQ(boxes[0].text, u"QZK-8n Maintenance has already started.");
    EXPECT_EQ(boxes[0].caption, u"QZK-8n Maintenance");
    EXPECT_EQ(boxes[0].type, 0x30u);
    EXPECT_TRUE(boxes[0].owner.IsNull());
    EXPECT_EQ(boxes[2].text, u"Unrecognized serial no.\nCheck the serial no. and try again. (-223)");
    EXPECT_EQ(boxes[2].caption, u"QZK-8n Maintenance");
    EXPECT_EQ(boxes[2].owner.widget(), main);
}

TEST(ShowInfo, NoIconOwnedByThePageElseTheMainWindowElseNone) {
    servicetool::testing::TestApp app;
    Answer(ui::ModalAnswer::Ok());
    EXPECT_EQ(wizardkit::ShowInfo(258, nullptr), 0);
    QWidget* main = nullptr;
    QWidget* page = nullptr;
    InProbe([&](ui::Dialog& outer) {
        main = outer.widget();
        app.SetMainWnd(&outer);
        InProbe([&](ui::Dialog& inner) {
            page = inner.widget();
            Answer(ui::ModalAnswer::Ok());
            EXPECT_EQ(wizardkit::ShowInfo(261, &inner), 0);
            Answer(ui::ModalAnswer::Ok());
            EXPECT_EQ(wizardkit::ShowInfo(260, nullptr), 0);
            EXPECT_EQ(wizardkit::ShowInfo(265, &inner), wizardkit::kTextMissing);
        });
        app.SetMainWnd(nullptr);
    });
    std::vector<ui::ModalRequest> boxes;
    for (const auto& r : Modals().Records()) {
        // Records also holds the two probes, so only the message boxes are kept.
        if (r.kind == ui::ModalKind::MessageBox) boxes.push_back(r);
    }
    ASSERT_EQ(boxes.size(), 3u);
    const struct {
        std::u16string_view text;
        QWidget* owner;
    } expected[] = {{u"QZK-8n Maintenance", nullptr}, {u"Cancel", page}, {u"Close", main}};
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        EXPECT_EQ(boxes[i].text, expected[i].text) << i;
        EXPECT_EQ(boxes[i].owner.widget(), expected[i].owner) << i;
        EXPECT_EQ(boxes[i].caption, u"QZK-8n Maintenance") << i;
        EXPECT_EQ(boxes[i].type, static_cast<ui::UINT>(ui::MB_OK)) << i;
        EXPECT_EQ(boxes[i].icon, 0u) << i;
    }
}

// Applications made in turn and destroyed in every order: the current one is
// always the most recently made of those still living, never one destroyed.
TEST(WizardApp, CurrentIsTheLatestLivingWhateverTheOrderOfDestruction) {
    // These are all six orders in which the three applications can be destroyed.
    const std::array<int, 3> orders[] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    // Once the three made here are destroyed, Current falls back to whatever was current before
    // the test.
    wizardkit::WizardApp* const outside = wizardkit::WizardApp::Current();
    for (const auto& order : orders) {
        SCOPED_TRACE(testing::Message() << order[0] << order[1] << order[2]);
        std::array<std::optional<wizardkit::WizardApp>, 3> apps;
        for (auto& app : apps) {
            // Each new application becomes current as soon as it is built.
            app.emplace(qz::res::ThisModule(), u"caption");
            EXPECT_EQ(wizardkit::WizardApp::Current(), &*app);
        }
        for (const int gone : order) {
            apps[static_cast<std::size_t>(gone)].reset();
            // The applications are made in index order, so the living one with the highest index
            // is the latest; with none living, it is `outside`.
            wizardkit::WizardApp* latest = outside;
            for (auto& app : apps) {
                if (app) latest = &*app;
            }
            EXPECT_EQ(wizardkit::WizardApp::Current(), latest) << "after " << gone;
        }
    }
}

// A module whose only text is string 300, holding printf conversions.
class ConversionsModule {
public:
    ConversionsModule() {
        std::array<std::u16string, qz::res::kStringsPerBlock> entries;
        // A text full of conversions shows whether ShowWarning passes the text through as a
        // format.
        entries[qz::res::StringBlockEntry(300)] = u"100%s done %d%n";
        block_ = qz::res::EncodeStringBlock(entries);
        // The span given to module_ covers resource_ itself, which this body fills in after
        // module_ is built.
        resource_ = {qz::res::RT_STRING, *qz::res::StringBlockId(300), 1033, block_.data(), block_.size()};
    }
    qz::res::Module& module() { return module_; }

private:
    std::vector<unsigned char> block_;
    qz::res::Resource resource_{};
    qz::res::Module module_{std::span<const qz::res::Resource>(&resource_, 1)};
};

TEST(ShowWarning, ConversionsInTheTextShowAsTheyStand) {
    ConversionsModule texts;
    // This application becomes current, so the box text and the caption below come from its
    // module.
    wizardkit::WizardApp app(texts.module(), u"Other caption");
    Answer(ui::ModalAnswer::Ok());
    Answer(ui::ModalAnswer::Ok());
    EXPECT_EQ(wizardkit::ShowWarning(300, 0), 0);
    EXPECT_EQ(wizardkit::ShowWarning(300, 7), 0);
    ASSERT_EQ(Modals().Records().size(), 2u);
    EXPECT_EQ(Modals().Records()[0].text, u"100%s done %d%n");
    // Only the appended number is formatted; the text's own conversions stay literal.
    EXPECT_EQ(Modals().Records()[1].text, u"100%s done %d%n (7)");
    EXPECT_EQ(Modals().Records()[1].caption, u"Other caption");
}

TEST(CFontSize, TheFirstControlsFontServesEveryLaterCall) {
    const struct {
        int first, small, large;
    } cases[] = {{-12, -11, -15}, {12, 11, 15}};
    for (const auto& c : cases) {
        InProbe([&](ui::Dialog& d) {
            ui::Wnd first = d.GetDlgItem(1039);
            ui::Wnd later = d.GetDlgItem(1040);
            ui::Wnd ok = d.GetDlgItem(ui::IDOK);
            first.SetFont(ui::Font{c.first});
            later.SetFont(ui::Font{-20});
            wizardkit::CFontSize fonts;
            // A null control gives nothing to take a size from, so no fonts are made yet.
            fonts.SetBoldFont(ui::Wnd());  // no control: nothing made from it
            EXPECT_FALSE(fonts.IsMade());

            // This first real control fixes the base size; its small font is one step smaller,
            // e.g. -12 becomes -11.
            fonts.SetSmallFont(first);
            EXPECT_EQ(first.GetFont(), (ui::Font{c.small, ui::FW_NORMAL})) << c.first;
            // A later control of another size gets the fonts of the first.
            fonts.SetBoldFont(later);
            EXPECT_EQ(later.GetFont(), (ui::Font{c.first, ui::FW_SEMIBOLD})) << c.first;
            fonts.SetLargeBoldFont(ok);
            EXPECT_EQ(ok.GetFont(), (ui::Font{c.large, ui::FW_SEMIBOLD})) << c.first;
            // The large bold font comes from the first control's original size, not from the small
            // font it now carries.
            fonts.SetLargeBoldFont(first);
            EXPECT_EQ(first.GetFont(), (ui::Font{c.large, ui::FW_SEMIBOLD})) << c.first;
        });
    }
}

// Records the set-wizard-buttons messages that reach it; every timer goes to
// the delayed buttons.
class ButtonsProbe : public ui::Dialog {
public:
    // Template 100 is loaded again, and the delayed buttons use the maintenance timing shared with
    // the program's sheet.
    ButtonsProbe() : Dialog(qz::res::ThisModule(), 100), buttons_(wizardkit::kMaintenanceButtons) {
        // The flags are recorded rather than applied, so the test sees exactly what arrives and in
        // what order.
        OnMessage(wizardkit::kSetWizButtons, [this](ui::WPARAM, ui::LPARAM flags) {
            arrivals.push_back(static_cast<unsigned>(flags));
            return 0;
        });
        // Every timer is routed to the delayed buttons, which send the delayed flags through the
        // handler above.
        OnMessage(ui::WM_TIMER, [this](ui::WPARAM id, ui::LPARAM) {
            buttons_.OnTimer(*this, static_cast<unsigned>(id));
            return 0;
        });
        OnMessage(kDrained, [this](ui::WPARAM, ui::LPARAM) {
            drained_ = true;
            return 0;
        });
    }
    void Request(unsigned flags) { buttons_.Request(*this, flags); }
    // Runs what was posted so far: a marker posted after it comes last.
    void Drain() {
        drained_ = false;
        PostMessage(kDrained);
        EXPECT_TRUE(ui::testing::ProcessEventsUntil([this] { return drained_; }));
    }

    std::vector<unsigned> arrivals;

private:
    // The marker only has to be unique among this probe's messages.
    static constexpr ui::UINT kDrained = ui::WM_APP + 1;
    wizardkit::DelayedButtons buttons_;
    bool drained_ = false;
};

// Each request is first sent at once as a disabled form: 3 arrives as 0, and 4 as 8. The full
// request follows when its timer fires; of several quick requests, only the last one comes later.
TEST(DelayedButtons, ImmediateFlagsThenTheRequestFromItsOwnTimer) {
    using std::chrono::milliseconds;
    const unsigned period = wizardkit::kMaintenanceButtons.periodMs;
    const struct {
        std::vector<unsigned> requests;  // made one after the other, at once
        std::vector<unsigned> arrivals;  // one at once for each, then the timers'
    } cases[] = {
        {{3}, {0, 3}},
        {{4}, {8, 4}},
        {{8}, {8, 8}},
        {{0}, {0, 0}},
        {{3, 3}, {0, 0, 3}},  // re-armed before it fired: one fire
        {{3, 4}, {0, 8, 4}},  // the later request wins: 3 never comes
        {{1, 3, 0}, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        // Fresh timers and a fresh probe for each case keep one case's timers from firing in the
        // next.
        ui::testing::ManualTimers timers;
        ButtonsProbe probe;
        WhenModal([&](ui::Dialog& d) {
            for (unsigned flags : c.requests) probe.Request(flags);
            // The timer is keyed by the flags value; only the last request's timer is checked, as
            // it is the one that fires.
            EXPECT_EQ(timers.Period(probe, c.requests.back()), period) << c.requests.front();
            // Nothing from a timer before its period is up.
            timers.Advance(milliseconds(period - 1));
            probe.Drain();
            const std::vector<unsigned> immediate(c.arrivals.begin(), c.arrivals.begin() + c.requests.size());
            EXPECT_EQ(probe.arrivals, immediate) << c.requests.front();
            timers.Advance(milliseconds(1));
            probe.Drain();
            EXPECT_EQ(probe.arrivals, c.arrivals) << c.requests.front();
            // Nothing more comes: the timers are gone.
            for (unsigned flags : c.requests) EXPECT_FALSE(timers.Period(probe, flags)) << flags;
            // Even a hundred periods later, nothing more arrives.
            timers.Advance(milliseconds(100 * period));
            probe.Drain();
            EXPECT_EQ(probe.arrivals, c.arrivals) << c.requests.front();
            d.EndDialog(ui::IDCANCEL);
        });
        probe.DoModal();
    }
}

}  // namespace
