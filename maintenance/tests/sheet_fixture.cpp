#include "sheet_fixture.h"

#include <chrono>
#include <ostream>

#include "maintenance/pages/main_page.h"
#include "maintenance/pages/main_page_ids.h"
#include "platform/text.h"
#include "ui/controls.h"
#include "ui_testing/ui_testing.h"

namespace servicetool::testing {
namespace {

// Outlasts the program's 50 ms button delay.
constexpr unsigned kSettleMs = 60;

}  // namespace

SpySheet::SpySheet() : SpySheetOf(kSettleMs) {}

bool SpySheet::BackEnabled() const { return GetDlgItem(ui::ID_WIZBACK).IsWindowEnabled(); }
bool SpySheet::NextEnabled() const { return GetDlgItem(ui::ID_WIZNEXT).IsWindowEnabled(); }

void SpySheet::Next() {
    LetDelaysPass();
    ASSERT_TRUE(ui::testing::ProcessEventsUntil([this] { return NextEnabled(); })) << "on " << ActiveId();
    ui::testing::Click(GetDlgItem(ui::ID_WIZNEXT));
}

void SpySheet::Back() {
    LetDelaysPass();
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
    sheet.Requests().SetPrinter(u"LAN", flags);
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
