// Port and printer names: every port its own files, names whose files
// cannot be made refused when added, and names with control characters
// refused.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "platform/error_detail.h"
#include "platform/text.h"
#include "spooler_fixture.h"
#include "store.h"

namespace spooltest {
namespace {

using namespace win;
namespace admin = qz::spooler::admin;
using qz::spooler::PortFileName;

TEST(PortFileNameTest, EveryNameHasAFileNameOfItsOwn) {
    struct Case {
        std::u16string port;
        std::string file;
    };
    const Case cases[] = {
        // The names stored today keep their folders.
        {u"IP_1.2.3.4", "IP_1.2.3.4"},
        {u"USB001", "USB001"},
        {u"QZK8nFPort", "QZK8nFPort"},
        {u"my-port.2", "my-port.2"},
        {u"LPT1:", "LPT1_"},
        {u"FILE:", "FILE_"},
        // Names that once shared a folder.
        {u"a_b", "a_b"},
        {u"a b", "a%20b"},
        {u"a/b", "a%2Fb"},
        {u"a:b", "a%3Ab"},
        {u"LPT1_", "LPT1%5F"},
        {u"\u00fc", "\xC3\xBC"},
        {u"\u00f6", "\xC3\xB6"},
        {u"\u65e5\u672c", "\xE6\x97\xA5\xE6\x9C\xAC"},
        {u"\U0001F600", "\xF0\x9F\x98\x80"},
        {u"%20", "%2520"},
        {u".", "%2E"},
        {u"..", "%2E."},
        {u"...", "..."},
        {u"_.", "_."},
        {u"a\tb", "a%09b"},
        // A lone surrogate as the bytes it would take.
        {std::u16string(1, char16_t{0xD800}), "%ED%A0%80"},
        {std::u16string{u'x', char16_t{0xDC01}}, "x%ED%B0%81"},
    };
    std::set<std::string> files;
    for (const Case& c : cases) {
        SCOPED_TRACE(qz::Utf16ToUtf8(c.port));
        const std::string file = PortFileName(c.port);
        EXPECT_EQ(file, c.file);
        EXPECT_EQ(file.find('/'), std::string::npos);
        files.insert(file);
    }
    EXPECT_EQ(files.size(), std::size(cases)) << "two names share a file name";
}

// Ports that once shared one output folder and one lock each deliver into a
// folder of their own.
TEST_F(SpoolerTest, PortsThatOnceSharedAFolderKeepTheirJobsApart) {
    AddDriver(u"Test RAW");
    const std::u16string ports[] = {u"a b", u"a_b", u"a/b", u"\u00fc", u"\u00f6"};
    unsigned seed = 1;
    for (const std::u16string& port : ports) {
        SCOPED_TRACE(qz::Utf16ToUtf8(port));
        ASSERT_EQ(admin::AddLocalPort(port), 0u);
        const std::u16string printer = u"P" + qz::Utf8ToUtf16(std::to_string(seed));
        AddPrinter(printer, port);
        const Bytes data = Pattern(100, seed++);
        const std::uint32_t id = Print(printer, data);
        ASSERT_NE(id, 0u);
        const std::filesystem::path folder = Spool() / "output" / PortFileName(port);
        EXPECT_EQ(ReadFile(folder / (std::to_string(id) + ".prn")), data);
        std::size_t files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) files += entry.is_regular_file();
        EXPECT_EQ(files, 1u);
    }
    std::size_t folders = 0;
    for (const auto& entry : std::filesystem::directory_iterator(Spool() / "output")) folders += entry.is_directory();
    EXPECT_EQ(folders, std::size(ports));
}

// A port whose lock ("<file name>.lock") would not fit one file name is
// refused when it is added, with the reason; the longest that fits works.
TEST_F(SpoolerTest, PortNamesWhoseFilesCannotBeMadeAreRefused) {
    const auto japanese = [](std::size_t letters) { return std::u16string(letters, u'\u65e5'); };
    struct Case {
        const char* what;
        std::u16string name;
        bool added;
    };
    const Case cases[] = {
        {"250 bytes", std::u16string(250, u'p'), true},
        {"251 bytes", std::u16string(251, u'p'), false},
        {"300 letters", std::u16string(300, u'p'), false},
        {"83 three-byte letters: 249 bytes", japanese(83), true},
        {"84 three-byte letters: 252 bytes", japanese(84), false},
        {"spaces escaped: 82 x 3 bytes + 4", std::u16string(82, u' ') + u"abcd", true},
        {"spaces escaped: 84 x 3 bytes", std::u16string(84, u' '), false},
    };
    AddDriver(u"Test RAW");
    int printers = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qz::NoteErrorDetail(0, "");
        const std::uint32_t error = admin::AddLocalPort(c.name);
        if (!c.added) {
            EXPECT_EQ(error, ERROR_FILENAME_EXCED_RANGE);
            EXPECT_NE(qz::ErrorDetail(ERROR_FILENAME_EXCED_RANGE).find("at most 250 fit"), std::string::npos)
                << qz::ErrorDetail(ERROR_FILENAME_EXCED_RANGE);
            EXPECT_EQ(admin::AddTcpPort(c.name, u"127.0.0.1", 9100), ERROR_FILENAME_EXCED_RANGE);
            EXPECT_EQ(admin::AddMonitorPort(c.name, u"Local Port"), ERROR_FILENAME_EXCED_RANGE);
            continue;
        }
        ASSERT_EQ(error, 0u);
        // Its jobs reach their folder through the port's lock.
        const std::u16string printer = u"P" + qz::Utf8ToUtf16(std::to_string(++printers));
        AddPrinter(printer, c.name);
        const Bytes data = Pattern(10);
        const std::uint32_t id = Print(printer, data);
        EXPECT_EQ(ReadFile(Spool() / "output" / PortFileName(c.name) / (std::to_string(id) + ".prn")), data);
        EXPECT_TRUE(std::filesystem::exists(Spool() / "ports" / (PortFileName(c.name) + ".lock")));
    }
}

// A lock that cannot be made fails the job with the reason, not with a
// missing right: a port stored before names were checked, and a ports
// folder that is a file.
TEST_F(SpoolerTest, ALockThatCannotBeMadeIsNotAMissingRight) {
    AddDriver(u"Test RAW");
    const std::u16string longName(300, u'p');
    qz::spooler::Update([&](qz::spooler::State& state) {
        state.ports.push_back({longName, u"Local Port", u"", 0});
        return true;
    });
    AddPrinter(u"Long", longName);
    const std::uint32_t id = Print(u"Long", Pattern(10));
    ASSERT_NE(id, 0u);
    EXPECT_EQ(admin::History().back().error, ERROR_FILENAME_EXCED_RANGE);

    AddPrinter(u"Short", u"LPT1:");
    std::filesystem::remove_all(Spool() / "ports");
    std::ofstream(Spool() / "ports") << "not a folder";
    ASSERT_NE(Print(u"Short", Pattern(10)), 0u);
    EXPECT_EQ(admin::History().back().error, ERROR_PATH_NOT_FOUND);
}

TEST_F(SpoolerTest, PrinterNamesWithControlCharactersAreRefused) {
    AddDriver(u"Test RAW");
    const std::u16string refused[] = {u"QZK-8n LAN\tport IP_1.2.3.4", u"two\nlines", u"cr\r", u"\x1f", u"a,b",
                                      u"a\\b", u""};
    for (const std::u16string& name : refused) {
        SCOPED_TRACE(qz::Utf16ToUtf8(name));
        EXPECT_EQ(admin::AddPrinter(name, u"Test RAW", u"LPT1:"), ERROR_INVALID_PRINTER_NAME);
    }
    EXPECT_EQ(admin::AddPrinter(u"QZK-8n LAN port IP_1.2.3.4 \u65e5", u"Test RAW", u"LPT1:"), 0u);
    std::vector<PRINTER_INFO_2W> printers;
    ASSERT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, &printers));
    ASSERT_EQ(printers.size(), 1u);
    EXPECT_EQ(printers[0].pPrinterName, u"QZK-8n LAN port IP_1.2.3.4 \u65e5");
}

}  // namespace
}  // namespace spooltest
