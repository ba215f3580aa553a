/*
 * Helpers and the ProcedureTest fixture that run the maintenance sheet against the in-process
 * simulator. The constructor sets the time zone to UTC, registers the "LAN" printer at the
 * simulator's address and makes a scratch folder whose Docs subfolder becomes the documents
 * folder; the destructor undoes these in reverse. Run installs the steps as the modal hook before
 * DoModal, so they run once the sheet is up, and then cancel it. NewOps keeps a count of the jobs
 * already seen, so each call returns only the items of later jobs.
 */
#include "procedure_fixture.h"

#include <cstdlib>
#include <ctime>
#include <ostream>
#include <sstream>

#include "envhelpers/envhelpers.h"
#include "platform/text.h"
#include "ui/wizard.h"
#include "ui_testing/ui_testing.h"

namespace servicetool::testing {
// Reads each whitespace-separated token as hex, so "C0 A8" gives {0xC0, 0xA8}; std::stoul throws
// on a token that is not hex.
Bytes HexBytes(const std::string& text) {
    Bytes bytes;
    std::istringstream in(text);
    std::string byte;
    while (in >> byte) bytes.push_back(static_cast<std::uint8_t>(std::stoul(byte, nullptr, 16)));
    return bytes;
}

std::u16string LangText(std::uint32_t id, int code) {
    std::u16string text;
    envhelpers::LoadLangString(id, text);
    // A code of 0 adds nothing; text 218 with code -6 becomes "text (-6)".
    if (code != 0) text += qz::Utf8ToUtf16(" (" + std::to_string(code) + ")");
    return text;
}

Bytes Refusal(std::uint8_t code) {
    // Byte 3 carries the code and the other fifteen bytes are zero, so Refusal(7) is 00 00 00 07
    // followed by twelve zeros.
    Bytes answer(16, 0);
    answer[3] = code;
    return answer;
}

std::ostream& operator<<(std::ostream& out, const Op& op) {
    out << op.code << ":";
    // The stream is switched back to std::dec after each byte, so later output on it is not left
    // in hex.
    for (const std::uint8_t b : op.data) out << ' ' << std::hex << int{b} << std::dec;
    return out;
}

bool CancelEnabled(const SpySheet& s) { return s.GetDlgItem(ui::IDCANCEL).IsWindowEnabled(); }

void PressNext(SpySheet& s) {
    // Settling first lets the button changes the page posted with a delay land before Next's
    // enabled state is checked.
    s.Settle();
    ASSERT_TRUE(s.NextEnabled()) << "on " << s.ActiveId();
    ui::testing::Click(s.GetDlgItem(ui::ID_WIZNEXT));
}

void PressBack(SpySheet& s) {
    s.Settle();
    ASSERT_TRUE(s.BackEnabled()) << "on " << s.ActiveId();
    ui::testing::Click(s.GetDlgItem(ui::ID_WIZBACK));
}

ProcedureTest::ProcedureTest() {
    // The printer's clock request works in the PC's time zone: UTC here.
    if (const char* zone = std::getenv("TZ")) oldZone_ = zone;
    setenv("TZ", "UTC0", 1);
    tzset();
    world_.Add({u"LAN", u"Kestova QZK-8n", u"IP_lan", qz::Utf8ToUtf16(world_.SimulatorAddress()), std::nullopt});
    // The process id and the test name keep folders apart across parallel runs and tests;
    // remove_all clears what an earlier run left.
    dir_ = std::filesystem::temp_directory_path() / ("servicetool_pages_" + std::to_string(::getpid()) + "_" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "Docs");
    documents_ = std::make_unique<qz::ScopedDocumentsFolder>(Docs());
}

ProcedureTest::~ProcedureTest() {
    // The documents override is dropped before the folder it points into is removed.
    documents_.reset();
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing if removal fails.
    std::filesystem::remove_all(dir_, ignored);
    if (oldZone_) {
        setenv("TZ", oldZone_->c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

std::u16string ProcedureTest::Docs() const { return qz::Utf8ToUtf16((dir_ / "Docs").string()); }

void ProcedureTest::Run(const std::function<void(SpySheet&)>& steps, std::uint32_t flags) {
    SpySheet sheet;
    app_.SetMainWnd(&sheet);
    sheet.Requests().SetPrinter(u"LAN", flags);
    // DoModal blocks, so the steps run from the modal hook; ending with IDCANCEL is what lets
    // DoModal return.
    ui::testing::WhenModal([&](ui::Dialog&) {
        steps(sheet);
        sheet.EndDialog(ui::IDCANCEL);
    });
    sheet.DoModal();
    app_.SetMainWnd(nullptr);
}

std::vector<Op> ProcedureTest::NewOps() {
    const std::vector<qzsim::RecordedJob> jobs = sim().Jobs();
    std::vector<Op> ops;
    // With seen_ at 3 and five jobs recorded, only jobs 3 and 4 are read; std::min keeps the start
    // in range if fewer jobs are recorded than were seen.
    for (std::size_t i = std::min(seen_, jobs.size()); i < jobs.size(); ++i) {
        for (const qzsim::Item& item : jobs[i].items) {
            if (item.code != 22) ops.push_back({item.code, item.data});
        }
    }
    seen_ = jobs.size();
    return ops;
}

std::vector<ui::ModalRequest> ProcedureTest::Boxes() {
    std::vector<ui::ModalRequest> boxes;
    for (const ui::ModalRequest& r : ui::testing::Modals().Records()) {
        if (r.kind == ui::ModalKind::MessageBox) boxes.push_back(r);
    }
    return boxes;
}

}  // namespace servicetool::testing
