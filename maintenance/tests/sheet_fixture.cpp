#include "sheet_fixture.h"

#include <chrono>
#include <ostream>

#include "main_page.h"
#include "main_page_ids.h"
#include "platform/text.h"
#include "ui/controls.h"
#include "ui_testing/ui_testing.h"

namespace servicetool::testing {
namespace {

// A timer of the spy's own that outlasts every button delay armed before it.
constexpr unsigned kMarker = 0x5E771E;
constexpr unsigned kMarkerMs = 60;
constexpr ui::WPARAM kFromTimer = 0xD;

}  // namespace

std::ostream& operator<<(std::ostream& out, const Posted& p) { return out << p.flags << (p.delayed ? " d" : ""); }
Posted At(unsigned flags) { return {flags, false}; }
Posted Later(unsigned flags) { return {flags, true}; }

// The sheet's own timer handler posts the timer's id as the flags; this one
// does the same and marks the message as a delayed one.
SpySheet::SpySheet() {
    OnMessage(ui::WM_TIMER, [this](ui::WPARAM id, ui::LPARAM) {
        KillTimer(static_cast<ui::UINT>(id));
        PostMessage(ui::PSM_SETWIZBUTTONS, kFromTimer, static_cast<ui::LPARAM>(id));
        return 0;
    });
    OnMessage(ui::PSM_SETWIZBUTTONS, [this](ui::WPARAM from, ui::LPARAM flags) -> ui::LRESULT {
        if (flags == kMarker) {
            marked_ = true;
            return 0;
        }
        posted_.push_back({static_cast<unsigned>(flags), from == kFromTimer});
        return Default();
    });
}

std::vector<Posted> SpySheet::Settle() {
    marked_ = false;
    SetTimer(kMarker, kMarkerMs);
    EXPECT_TRUE(ui::testing::ProcessEventsUntil([this] { return marked_; }));
    std::vector<Posted> out;
    out.swap(posted_);
    return out;
}

int SpySheet::ActiveId() const {
    const ui::PropertyPage* page = GetActivePage();
    return page != nullptr ? page->templateId() : -1;
}

ui::Dialog& SpySheet::Active() const { return *GetActivePage(); }

bool SpySheet::BackEnabled() const { return GetDlgItem(ui::ID_WIZBACK).IsWindowEnabled(); }
bool SpySheet::NextEnabled() const { return GetDlgItem(ui::ID_WIZNEXT).IsWindowEnabled(); }

void SpySheet::Next() {
    ASSERT_TRUE(ui::testing::ProcessEventsUntil([this] { return NextEnabled(); })) << "on " << ActiveId();
    ui::testing::Click(GetDlgItem(ui::ID_WIZNEXT));
}

void SpySheet::Back() {
    ASSERT_TRUE(ui::testing::ProcessEventsUntil([this] { return BackEnabled(); })) << "on " << ActiveId();
    ui::testing::Click(GetDlgItem(ui::ID_WIZBACK));
}

void StartOnMainPage(SpySheet& s, int option) {
    ASSERT_EQ(s.ActiveId(), 101);
    CMainPanelDlg& panel = static_cast<CMainPage*>(s.FindPage(101))->Panel();
    for (int id = kOptionHeadReplacement; id <= kOptionHumidification; ++id) {
        ui::Button(panel.GetDlgItem(id).widget()).SetCheck(id == option ? ui::BST_CHECKED : ui::BST_UNCHECKED);
    }
    s.Next();
}

qzsim::Simulator::Options SheetTest::PrinterOptions() {
    qzsim::Simulator::Options options;
    options.address = qzsim::NextTestAddress();
    options.rawPort = 9100;
    return options;
}

SheetTest::SheetTest() {
    printer_.Start();
    world_.SetEchoes({{printer_.Address()}});
    world_.Add({u"LAN", u"Kestova QZK-8n", u"IP_lan", qz::Utf8ToUtf16(printer_.Address()), std::nullopt});
    world_.SetAdministrator(true);
}

void SheetTest::Run(const std::function<void(SpySheet&)>& steps, std::uint32_t flags) {
    SpySheet sheet;
    sheet.SetPrinter(u"LAN", flags);
    ui::testing::WhenModal([&](ui::Dialog&) {
        steps(sheet);
        sheet.EndDialog(ui::IDCANCEL);
    });
    sheet.DoModal();
}

std::vector<qzsim::RecordedJob> SheetTest::NewJobs() {
    std::vector<qzsim::RecordedJob> jobs = sim().Jobs();
    std::vector<qzsim::RecordedJob> fresh(jobs.begin() + static_cast<std::ptrdiff_t>(std::min(seen_, jobs.size())),
                                          jobs.end());
    seen_ = jobs.size();
    return fresh;
}

bool SheetTest::WaitForJobs(std::size_t count) { return sim().WaitForJobs(count, std::chrono::seconds(20)); }

std::vector<qzsim::RecordedJob> SheetTest::ExpectNewJobs(std::size_t count) {
    EXPECT_TRUE(WaitForJobs(seen_ + count));
    std::vector<qzsim::RecordedJob> jobs = NewJobs();
    EXPECT_EQ(jobs.size(), count);
    return jobs;
}

}  // namespace servicetool::testing
