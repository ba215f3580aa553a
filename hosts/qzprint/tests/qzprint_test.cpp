#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <png.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "hostcommon/band_pixels.h"
#include "cli.h"
#include "hostcommon/image_reader.h"
#include "program_run.h"
#include "hostcommon_testing/test_images.h"
#include "unidrv_host.h"
#include "drvcommon/oemdev.h"
#include "envhelpers/envhelpers.h"
#include "platform/registry.h"
#include "platform/root.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "platform_testing/temp_root.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Each CmdX key gives the number that shows up as "CommandCallback N" in the trace. The platen
// command is CmdPlatenBase plus the platen index: 203 in the standard road, and 205 for
// platenIndex=5.
const char* kDescription =
    "RenderClassId: {6D6ABF26-9F38-11D1-882A-00C04FB961EC}\nCmdStartJob: 10\nCmdEndJob: 11\nCmdEndPage: 21\n"
    "CmdResolution1: 100\nCmdResolution2: 105\nCmdResolution3: 108\nCmdResolution4: 110\n"
    "CmdResolutionOther: 111\nCmdPlatenBase: 200\n";

// One run's exit code, its two captured streams, and its trace.
struct Result {
    int code;
    std::string out, err;
    std::vector<std::string> trace;  // the lines after "trace: "
};

// The constructor registers the driver with the spooler for each test. Members are declared in the
// order root_, driverDir_, image_, devModes_.
class QzprintTest : public ::testing::Test {
protected:
    // Set up in the constructor, where only EXPECT can be used, so a failed registration is
    // reported but does not stop the test.
    QzprintTest() {
        driverDir_ = qz::OsPath(envhelpers::GetDriverDirW());
        fs::create_directories(driverDir_);
        fs::copy_file(QZ_DRVRENDER_STANDIN, driverDir_ / "drvrender_standin.dll");
        WriteDescription(kDescription);
        namespace admin = qz::spooler::admin;
        admin::DriverEntry entry;
        entry.name = u"QZK-8n";
        entry.dataFile = u"QZK8n.desc";
        entry.renderPlugin = u"drvrender_standin.dll";
        // The admin calls return 0 on success.
        EXPECT_EQ(admin::AddDriver(entry), 0u);
        EXPECT_EQ(admin::AddLocalPort(u"QZPORT"), 0u);
        EXPECT_EQ(admin::AddPrinter(u"P", u"QZK-8n", u"QZPORT"), 0u);
        image_ = (root_.path() / "picture.ppm").string();
        WritePicture(image_, 5, 130);
    }

    // ofstream truncates, so each call replaces the whole description.
    void WriteDescription(const std::string& text) { std::ofstream(driverDir_ / "QZK8n.desc") << text; }

    // A P6 picture: lines 64-127 white, the others a pattern.
    static void WritePicture(const std::string& path, int w, int h) {
        std::ofstream f(path, std::ios::binary);
        f << "P6\n" << w << " " << h << "\n255\n";
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w * 3; ++x) f.put(static_cast<char>(y >= 64 && y < 128 ? 255 : (x * 7 + y) % 250));
    }
    // The RGB rows of WritePicture's lines [from, to).
    static Bytes Rows(int w, int from, int to) {
        // The same formula as WritePicture, so Rows(5, 0, 64) is the file's first 64 lines: 960
        // bytes.
        Bytes b;
        for (int y = from; y < to; ++y)
            for (int x = 0; x < w * 3; ++x) b.push_back(static_cast<std::uint8_t>(y >= 64 && y < 128 ? 255 : (x * 7 + y) % 250));
        return b;
    }

    // Prepends the program name as argv[0], runs qzprint in process, and keeps every output line
    // that starts with "trace: " with that prefix cut off.
    Result Run(std::vector<std::string> args) {
        args.insert(args.begin(), "qzprint");
        std::vector<const char*> argv;
        for (const auto& a : args) argv.push_back(a.c_str());
        std::ostringstream out, err;
        Result r;
        r.code = qzprint::RunQzprint(static_cast<int>(argv.size()), argv.data(), out, err);
        r.out = out.str();
        r.err = err.str();
        // Trace lines are taken from standard output only.
        std::istringstream lines(r.out);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("trace: ", 0) == 0) r.trace.push_back(line.substr(7));
        return r;
    }

    // The lines of `trace` that start with one of `prefixes`, in order.
    static std::vector<std::string> Only(const std::vector<std::string>& trace, std::vector<std::string> prefixes) {
        std::vector<std::string> kept;
        for (const auto& line : trace)
            for (const auto& p : prefixes)
                if (line.rfind(p, 0) == 0) {
                    kept.push_back(line);
                    break;
                }
        return kept;
    }

    // The bytes of the printer's last delivered job.
    Bytes JobBytes(const std::u16string& document) {
        // Returns the file of the first History record whose document matches, in the order
        // History gives. If none matches, it adds a failure and returns empty.
        for (const auto& record : qz::spooler::admin::History()) {
            if (record.document != document) continue;
            std::ifstream f(qz::OsPath(record.output), std::ios::binary);
            return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
        }
        ADD_FAILURE() << "no job";
        return {};
    }

    // A device mode file: a 220-byte public part and `extra` private bytes
    // holding `block`.
    std::string DevModeFile(const OEMDEV& dev, std::uint16_t extra, std::size_t fileSize = 0) {
        // Gives each file its own name, so files written for one test do not overwrite each other.
        ++devModes_;
        Bytes b(220 + extra, 0);
        const std::uint16_t publicSize = 220;
        std::memcpy(b.data() + 68, &publicSize, 2);
        std::memcpy(b.data() + 70, &extra, 2);
        // At most sizeof dev bytes are copied. When extra is larger, as with 1000, the bytes after
        // the block stay zero.
        std::memcpy(b.data() + 220, &dev, std::min<std::size_t>(extra, sizeof dev));
        // Cuts or pads the file to fileSize while the header still claims 220 + extra bytes.
        if (fileSize != 0) b.resize(fileSize);
        const std::string path = (root_.path() / ("devmode" + std::to_string(devModes_) + ".bin")).string();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
        return path;
    }

    // Every path in the test lies under this root.
    qz::testing::TempRoot root_;
    fs::path driverDir_;
    std::string image_;
    int devModes_ = 0;
};

// Checks the standard road of calls for one page, the run's summary line, and the bytes that reach
// the printer's job.
TEST_F(QzprintTest, StandardRoadOfOnePage) {
    const Result r = Run({"--printer", "P", "--trace", image_});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::vector<std::string> road = {
        "CreateInstance IPrintOemUni2", "GetInfo 1", "GetInfo 3", "PublishDriverInterface",
        "GetImplementedMethod ImageProcessing", "EnableDriver", "DevMode 1", "DevMode 2", "EnablePDEV",
        "StartDocPrinterW", "DrvStartDoc", "CommandCallback 10", "CommandCallback 100", "DrvStartPage",
        "CommandCallback 203", "DrvStartBanding", "ImageProcessing top=0 height=64 blank=0", "DrvNextBand",
        "ImageProcessing top=64 height=64 blank=1", "DrvNextBand", "ImageProcessing top=128 height=2 blank=0",
        "DrvNextBand", "DrvSendPage", "CommandCallback 21", "DrvEndDoc", "CommandCallback 11", "EndDocPrinter",
        "DisablePDEV", "DisableDriver", "Release", "DllCanUnloadNow", "dlclose"};
    // The road must appear as a subsequence of the trace: in this order, with other trace lines
    // allowed in between.
    std::size_t at = 0;
    for (const std::string& line : r.trace)
        if (at < road.size() && line == road[at]) ++at;
    // Reports the first road step that was not found.
    EXPECT_EQ(at, road.size()) << "missing from the road: " << (at < road.size() ? road[at] : "");
    EXPECT_NE(r.out.find("image 5x130, 3 bands"), std::string::npos) << r.out;

    // The stand-in writes the rows of the two non-blank bands through the
    // plug-in's buffered WritePrinter into the job.
    Bytes expected = Rows(5, 0, 64);
    const Bytes last = Rows(5, 128, 130);
    expected.insert(expected.end(), last.begin(), last.end());
    EXPECT_EQ(JobBytes(u"picture.ppm"), expected);
}

// Band height 100 gives bands 0-99 and 100-129, and neither is blank. resolution=4 sends 110 once
// before the first page, and platenIndex=5 sends 205 on each page.
TEST_F(QzprintTest, PagesAndSettings) {
    const Result r = Run({"--printer", "P", "--trace", "--pages", "2", "--band-height", "100", "--set",
                          "platenIndex=5", "--set", "resolution=4", "--document", "two", image_});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Only(r.trace, {"CommandCallback", "ImageProcessing"}),
              (std::vector<std::string>{"CommandCallback 10", "CommandCallback 110", "CommandCallback 205",
                                        "ImageProcessing top=0 height=100 blank=0",
                                        "ImageProcessing top=100 height=30 blank=0", "CommandCallback 21",
                                        "CommandCallback 205", "ImageProcessing top=0 height=100 blank=0",
                                        "ImageProcessing top=100 height=30 blank=0", "CommandCallback 21",
                                        "CommandCallback 11"}));
    // Two pages of 5*3*130 = 1950 bytes each.
    EXPECT_EQ(JobBytes(u"two").size(), 2u * 5 * 3 * 130);  // no band is blank
}

TEST_F(QzprintTest, DescriptionAndDeviceModeDriveTheCommands) {
    // A fresh description: resolution 3 becomes command 4, and platen 1 with base 50 becomes
    // command 51.
    WriteDescription("CmdStartJob: 1\nCmdEndJob: 2\nCmdEndPage: 3\nCmdResolution3: 4\nCmdPlatenBase: 50\n");
    OEMDEV dev;
    std::memset(&dev, 0, sizeof dev);
    SetDefaultOEMDev(dev, DefaultsFor::UserInterface);
    dev.resolution = 3;
    dev.platenIndex = 1;
    // The device-mode file carries the private block in full, so resolution and platen reach the
    // commands.
    const Result r = Run({"--printer", "P", "--trace", "--devmode", DevModeFile(dev, sizeof dev), image_});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Only(r.trace, {"CommandCallback", "DevMode"}),
              (std::vector<std::string>{"DevMode 1", "DevMode 2", "DevMode 4", "CommandCallback 1",
                                        "CommandCallback 4", "CommandCallback 51", "CommandCallback 3",
                                        "CommandCallback 2"}));
}

// A printer's document starts from the user's own device mode for it when
// there is one, else from the printer's.
TEST_F(QzprintTest, TheUsersOwnDeviceModeComesBeforeThePrinters) {
    OEMDEV dev;
    std::memset(&dev, 0, sizeof dev);
    SetDefaultOEMDev(dev, DefaultsFor::UserInterface);
    dev.resolution = 3;
    // A level-9 device mode, the one SetPrinterW stores for the user, built with the same layout
    // as DevModeFile.
    win::PRINTER_INFO_9W mine;
    mine.pDevMode.assign(220 + sizeof dev, 0);
    const std::uint16_t publicSize = 220, extra = sizeof dev;
    std::memcpy(mine.pDevMode.data() + 68, &publicSize, 2);
    std::memcpy(mine.pDevMode.data() + 70, &extra, 2);
    std::memcpy(mine.pDevMode.data() + 220, &dev, sizeof dev);
    win::HANDLE printer = nullptr;
    ASSERT_TRUE(win::OpenPrinterW(u"P", &printer, nullptr));
    // The prefix "CommandCallback 1" keeps 10, 11 and the resolution commands 100-111, and drops
    // 203 and 21.
    const auto resolutionCommands = [&] {
        const Result r = Run({"--printer", "P", "--trace", image_});
        EXPECT_EQ(r.code, 0) << r.err;
        return Only(r.trace, {"CommandCallback 1"});
    };
    // With no device mode of the user's, the printer's default resolution sends CmdResolution1's
    // 100.
    EXPECT_EQ(resolutionCommands(), (std::vector<std::string>{"CommandCallback 10", "CommandCallback 100",
                                                              "CommandCallback 11"}));
    ASSERT_TRUE(win::SetPrinterW(printer, 9, mine, 0));
    // Once the user's device mode is stored, its resolution 3 sends CmdResolution3's 108.
    EXPECT_EQ(resolutionCommands(), (std::vector<std::string>{"CommandCallback 10", "CommandCallback 108",
                                                              "CommandCallback 11"}));
    win::ClosePrinter(printer);
}

// A device mode of the user's that cannot be read (cut short, emptied, or
// claiming more private bytes than it has) is named on standard error; the
// printer's defaults print, and the damaged value stays in the hive.
TEST_F(QzprintTest, TheUsersDamagedDeviceModeIsNamed) {
    // A whole, well-formed header with a zeroed private block, which is the base for the damaged
    // variants.
    Bytes whole(220 + sizeof(OEMDEV), 0);
    const std::uint16_t publicSize = 220, extra = sizeof(OEMDEV);
    std::memcpy(whole.data() + 68, &publicSize, 2);
    std::memcpy(whole.data() + 70, &extra, 2);
    // A copy whose dmDriverExtra claims 0xFFFF private bytes, many more than the value holds.
    Bytes wideExtra = whole;
    const std::uint16_t tooMuch = 0xFFFF;
    std::memcpy(wideExtra.data() + 70, &tooMuch, 2);
    // A run with no user value, whose commands every damaged case must repeat.
    const Result defaults = Run({"--printer", "P", "--trace", image_});
    ASSERT_EQ(defaults.code, 0) << defaults.err;
    // Three damaged values: the first 100 bytes (shorter than the 220-byte public part), an empty
    // value, and the over-claiming one.
    for (const Bytes& damaged : {Bytes(whole.begin(), whole.begin() + 100), Bytes{}, wideExtra}) {
        SCOPED_TRACE(damaged.size());
        win::HKEY key = nullptr;
        ASSERT_EQ(win::RegCreateKeyEx(win::HKEY_CURRENT_USER, u"Printers\\DevModePerUser", 0, win::KEY_ALL_ACCESS,
                                      &key),
                  win::ERROR_SUCCESS);
        ASSERT_EQ(win::RegSetValueEx(key, u"P", win::REG_BINARY, damaged.data(),
                                     static_cast<std::uint32_t>(damaged.size())),
                  win::ERROR_SUCCESS);
        const Result r = Run({"--printer", "P", "--trace", image_});
        EXPECT_EQ(r.code, 0) << r.err;
        // The exact message. The run still succeeds with the printer's defaults.
        EXPECT_EQ(r.err, "qzprint: your printing preferences for 'P' are damaged and cannot be read; the printer's "
                         "defaults are used (your preferences are left as they are)\n");
        EXPECT_EQ(Only(r.trace, {"CommandCallback"}), Only(defaults.trace, {"CommandCallback"}));
        // Queried first for its size, then for its bytes, to prove the damaged value is left
        // unchanged.
        std::uint32_t type = 0, size = 0;
        ASSERT_EQ(win::RegQueryValueEx(key, u"P", &type, nullptr, &size), win::ERROR_SUCCESS);
        Bytes kept(size);
        ASSERT_EQ(win::RegQueryValueEx(key, u"P", &type, kept.data(), &size), win::ERROR_SUCCESS);
        EXPECT_EQ(kept, damaged);
        win::RegCloseKey(key);
    }
}

// Refused command lines exit with 2, and printers that cannot be opened exit with 3. Each message
// is matched as a substring of standard error.
TEST_F(QzprintTest, RefusedRuns) {
    OEMDEV dev;
    std::memset(&dev, 0, sizeof dev);
    SetDefaultOEMDev(dev, DefaultsFor::UserInterface);
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int code;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"missing image", {"--printer", "P", (root_.path() / "none.png").string()}, 2, "IMAGE"},
        {"unknown field", {"--printer", "P", "--set", "colour=1", image_}, 2, "unknown field"},
        {"printer and output", {"--printer", "P", "--output", "x.bin", image_}, 2, "either"},
        {"unknown printer", {"--printer", "Q", image_}, 3,
         "printer 'Q' cannot be opened: The printer name is invalid (error 1801)"},
        {"not a plug-in", {"--printer", "P", "--plugin", QZ_NOT_A_PLUGIN, image_}, 2, "not a plug-in of this driver"},
        {"private block larger than its room",
         {"--printer", "P", "--devmode", DevModeFile(dev, 1000), image_}, 2, "claims 2576"},
        {"short device mode file",
         {"--printer", "P", "--devmode", DevModeFile(dev, sizeof dev, 1000), image_}, 2, "dmDriverExtra say"},
        {"no image", {"--printer", "P"}, 2, "IMAGE is missing"},
        {"setting out of range", {"--printer", "P", "--set", "resolution=9", image_}, 2,
         "qzprint: --set resolution=9: 9 does not fit resolution (1 to 4)"},
        // The developer override reaches the records unchecked: a choke of
        // 30,000,000 pixels across.
        {"override out of range",
         {"--printer", "P", "--set", "@760=1784", "--set", "@764=1", "--set", "@768=1", "--set", "@1872=30000000",
          image_},
         2,
         "qzprint: in the records of the device mode, 30000000 does not fit print.white.chokeX (0 to 255) (the "
         "developer override is in force)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = Run(c.args);
        EXPECT_EQ(r.code, c.code);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    // No refused run delivered a job.
    EXPECT_TRUE(qz::spooler::admin::History().empty());

    // A spooler state that does not parse is named in the words, and so is
    // the state before it that stood in for it.
    const std::filesystem::path state = qz::MachineRoot() / "spool/state.json";
    // Keeps the working state so it can be put back at the end.
    const std::string good = [&] {
        std::ifstream in(state, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    // Half of the file, which no longer parses.
    std::ofstream(state, std::ios::binary | std::ios::trunc) << good.substr(0, good.size() / 2);
    // Printer Q is unknown either way, so this run exists only for the message that names the
    // unparsed state.
    Result fellBack = Run({"--printer", "Q", image_});
    EXPECT_NE(fellBack.err.find("qzprint: spool folder " + state.parent_path().native() +
                                ": state.json does not parse"),
              std::string::npos)
        << fellBack.err;
    // Without the earlier state there is nothing to fall back on, so the next run cannot open P.
    std::filesystem::remove(state.parent_path() / "state.before.json");
    std::ofstream(state, std::ios::binary | std::ios::trunc) << good.substr(0, good.size() / 2);
    const Result damaged = Run({"--printer", "P", image_});
    EXPECT_EQ(damaged.code, 3);
    EXPECT_NE(damaged.err.find("printer 'P' cannot be opened: The configuration registry database is corrupt "
                               "(error 1009): spooler state " + state.native() + " does not parse"),
              std::string::npos)
        << damaged.err;
    // The working state is put back so the description check below reaches the driver.
    std::ofstream(state, std::ios::binary | std::ios::trunc) << good;

    WriteDescription("CmdStartJob: 10\nCmdColour: 3\n");
    const Result bad = Run({"--printer", "P", image_});
    EXPECT_EQ(bad.code, 2);
    EXPECT_NE(bad.err.find("QZK8n.desc:2: unknown key 'CmdColour'"), std::string::npos) << bad.err;
}

// What fails outside the plug-in is told, never printed over in silence: the
// user's preferences in a hive that does not parse (named with its line and
// left as it is), and a job whose delivery ends in error.
TEST_F(QzprintTest, FailuresOutsideThePlugInAreTold) {
    const fs::path hive = root_.path() / "registry/HKCU.hive";
    fs::create_directories(hive.parent_path());
    const std::string unclosed = "[Printers\\DevModePerUser\n";
    std::ofstream(hive, std::ios::binary) << unclosed;
    const Result unread = Run({"--printer", "P", image_});
    EXPECT_EQ(unread.code, 3);
    EXPECT_EQ(unread.err, "qzprint: your printing preferences for 'P' cannot be read: The configuration registry "
                          "database is corrupt (error 1009): registry hive " + hive.string() +
                              ", line 1: a key header without its closing ']'\n");
    std::ifstream kept(hive, std::ios::binary);
    // The hive's bytes are unchanged after the failed run.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), unclosed);
    EXPECT_TRUE(qz::spooler::admin::History().empty());
    // Removed, so the printer run below reads the user's preferences normally.
    fs::remove(hive);

    // A loopback port that nobody listens on.
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    // Port 0, so bind picks a free port, and getsockname then reads which one it was.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&address), size), 0);
    ASSERT_EQ(::getsockname(s, reinterpret_cast<sockaddr*>(&address), &size), 0);
    ::close(s);
    // Closing the socket frees the port, so the TCP port added here points where nobody listens.
    ASSERT_EQ(qz::spooler::admin::AddTcpPort(u"IP_127.0.0.1", u"127.0.0.1", ntohs(address.sin_port)), 0u);
    ASSERT_EQ(qz::spooler::admin::AddPrinter(u"Net", u"QZK-8n", u"IP_127.0.0.1"), 0u);
    const Result undelivered = Run({"--printer", "Net", image_});
    EXPECT_EQ(undelivered.code, 3);
    // rfind(..., 0) == 0 requires the message to begin with this text.
    EXPECT_EQ(undelivered.err.rfind("qzprint: job 1 could not be printed: ", 0), 0u) << undelivered.err;
    EXPECT_NE(undelivered.err.find(" (error "), std::string::npos) << undelivered.err;
    EXPECT_EQ(undelivered.out, "") << "nothing claims it printed";
}

// The driver object's answers, and the bytes of the script calls in the job.
TEST_F(QzprintTest, DriverObjectAndScriptCalls) {
    win::HANDLE printer = nullptr;
    ASSERT_TRUE(win::OpenPrinterW(u"P", &printer, nullptr));
    {
        qzprint::UnidrvHost host(qzprint::DriverDescription{}, 3);
        win::DWORD copies = 0, needed = 0;
        std::uint8_t big[256] = {};
        EXPECT_EQ(host.driverObject().DrvGetStandardVariable(nullptr, win::SVI_COPIES, big, sizeof big, &needed),
                  win::S_OK);
        std::memcpy(&copies, big, 4);
        EXPECT_EQ(copies, 3u);
        EXPECT_EQ(needed, 4u);
        // Two bytes cannot hold the 4-byte count, so the call fails.
        EXPECT_EQ(host.driverObject().DrvGetStandardVariable(nullptr, win::SVI_COPIES, big, 2, &needed), win::E_FAIL);
        host.FailCopies(true);
        EXPECT_EQ(host.driverObject().DrvGetStandardVariable(nullptr, win::SVI_COPIES, big, sizeof big, &needed),
                  win::E_FAIL);

        ASSERT_FALSE(host.Bind(driverDir_ / "drvrender_standin.dll"));
        // Read right after Bind. The count of 2 includes the plug-in's reference.
        const long published = host.driverObject().refs();
        EXPECT_EQ(published, 2);  // held by the plug-in
        ASSERT_FALSE(host.MakeDevMode({}, {}));
        ASSERT_FALSE(host.EnablePdev(printer));
        ASSERT_FALSE(host.StartDoc(u"script"));
        EXPECT_EQ(host.FilterGraphics({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), win::S_OK);
        // Appended after the FilterGraphics bytes, so the job holds 1 to 10 and then 11 to 13.
        EXPECT_EQ(host.WriteOwnBytes({11, 12, 13}), win::S_OK);
        ASSERT_FALSE(host.EndDoc());
        EXPECT_FALSE(host.Unbind());
        // Unbind gives back the plug-in's reference.
        EXPECT_EQ(host.driverObject().refs(), 1);
    }
    win::ClosePrinter(printer);
    EXPECT_EQ(JobBytes(u"script"), (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
}

// A device-mode reset between two bands: the page goes on in the new PDEV.
TEST_F(QzprintTest, ResetBetweenBandsContinuesThePage) {
    win::HANDLE printer = nullptr;
    ASSERT_TRUE(win::OpenPrinterW(u"P", &printer, nullptr));
    {
        qzprint::UnidrvHost host(qzprint::DriverDescription{}, 1);
        ASSERT_FALSE(host.Bind(driverDir_ / "drvrender_standin.dll"));
        ASSERT_FALSE(host.MakeDevMode({}, {}));
        ASSERT_FALSE(host.EnablePdev(printer));
        ASSERT_FALSE(host.StartDoc(u"reset"));
        // Counts the bands handed over. The callback resets on the second call and ends the page
        // on the third.
        int band = 0;
        const auto error = host.PrintPage([&](std::string&) -> std::optional<qzprint::Band> {
            if (band == 1) {
                EXPECT_FALSE(host.ResetPdev());
            }
            if (band == 2) return std::nullopt;
            qzprint::Band b;
            // The bands' tops are 0 and 2, each 2 lines high.
            b.top = band * 2;
            b.width = 5;
            b.height = 2;
            b.rows = Rows(5, b.top, b.top + 2);
            ++band;
            return b;
        });
        EXPECT_FALSE(error);
        ASSERT_FALSE(host.EndDoc());
        EXPECT_FALSE(host.Unbind());
        // The new PDEV is enabled before the old one is disabled, the page goes on in it, and the
        // final DisablePDEV comes after the end-page command.
        EXPECT_EQ(Only(host.log(), {"ImageProcessing", "ResetPDEV", "DisablePDEV", "EnablePDEV", "CommandCallback 21"}),
                  (std::vector<std::string>{"EnablePDEV", "ImageProcessing top=0 height=2 blank=0", "EnablePDEV",
                                            "ResetPDEV", "DisablePDEV", "ImageProcessing top=2 height=2 blank=0",
                                            "CommandCallback 21", "DisablePDEV"}));
        EXPECT_EQ(host.driverObject().refs(), 1);
    }
    win::ClosePrinter(printer);
    EXPECT_EQ(JobBytes(u"reset"), Rows(5, 0, 4));
}

// ---- --output: a host printer handle whose documents go to FILE ------------------

Bytes ReadAll(const fs::path& path) {
    // The whole file as bytes. A missing file gives an empty result.
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// The file names in `dir`, sorted.
std::vector<std::string> Names(const fs::path& dir) {
    // Sorted so the comparison does not depend on the order directory_iterator returns.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The composed RGB rows qzraster_core reads from `path`, lines [from, to).
Bytes RasterRows(const std::string& path, int from, int to) {
    // Decodes the file with the same image reader qzraster_core uses. A file it cannot open adds a
    // failure and returns empty.
    hostcommon::OpenedImage image = hostcommon::OpenImage(path);
    if (!image.reader) {
        ADD_FAILURE() << image.error;
        return {};
    }
    const auto w = static_cast<std::size_t>(image.reader->width());
    const auto h = static_cast<std::size_t>(image.reader->height());
    // Four bytes per pixel as read, and three after compositing.
    Bytes rgba(w * h * 4), rgb(w * h * 3);
    EXPECT_EQ(image.reader->ReadRows(rgba.data(), image.reader->height()), "");
    // Composes over white, so fully transparent pixels come out as 255, 255, 255.
    hostcommon::ComposeOverBackground(rgba.data(), w * h, {255, 255, 255}, rgb.data());
    return Bytes(rgb.begin() + from * 3 * static_cast<long>(w), rgb.begin() + to * 3 * static_cast<long>(w));
}

using qzprint_test::ProgramRun;
using qzprint_test::Shell;

// The picture of WritePicture as 8-bit PNG (with alpha: lines 64-127 fully
// transparent, the others half transparent on some pixels) and as 16-bit PNG
// (low bytes that change the rounding).
void WritePng8(const std::string& path, int w, int h) {
    hostcommon::testing::PngSpec png;
    png.width = w;
    png.height = h;
    png.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            for (int c = 0; c < 3; ++c) png.samples.push_back(static_cast<std::uint8_t>((x * 21 + c * 7 + y) % 250));
            png.samples.push_back(y >= 64 && y < 128 ? 0 : (x % 2 == 0 ? 255 : 128));
        }
    hostcommon::testing::WritePng(path, png);
}
void WritePng16(const std::string& path, int w, int h) {
    hostcommon::testing::PngSpec png;
    png.width = w;
    png.height = h;
    png.colorType = PNG_COLOR_TYPE_RGB;
    png.bitDepth = 16;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * 3; ++x) {
            // 8-bit value times 257, plus up to 200 in the low byte. For 10: 2570 + 200 = 2770 =
            // 0x0AD2, so the high byte stays 10 and only the low byte changes.
            const int v = y >= 64 && y < 128 ? 65535 : ((x * 7 + y) % 250) * 257 + (x % 3) * 100;
            // Samples go high byte first, as PNG stores 16-bit samples.
            png.samples.push_back(static_cast<std::uint8_t>(v >> 8));
            png.samples.push_back(static_cast<std::uint8_t>(v & 0xFF));
        }
    hostcommon::testing::WritePng(path, png);
}

// Every format: the bands the plug-in gets (tops, heights, blank flags) and
// their rows, which the stand-in writes into FILE, are what qzraster_core
// reads from the same picture.
TEST_F(QzprintTest, OutputBandRowsEqualWhatQzrasterReadsInEveryFormat) {
    struct Case {
        const char* name;
        void (*write)(const std::string&, int, int);
    };
    // WritePicture is a static member, so it converts to the same plain function pointer type as
    // the two PNG writers.
    const Case cases[] = {{"ppm", &QzprintTest::WritePicture}, {"png8", &WritePng8}, {"png16", &WritePng16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string picture = (root_.path() / (std::string("picture.") + c.name)).string();
        c.write(picture, 5, 130);
        const fs::path file = root_.path() / (std::string(c.name) + ".bin");
        const Result r = Run({"--output", file.string(), "--plugin", QZ_DRVRENDER_STANDIN, "--trace", picture});
        ASSERT_EQ(r.code, 0) << r.err;
        // The same three bands in every format, including the PNG whose transparent lines compose
        // to white.
        EXPECT_EQ(Only(r.trace, {"ImageProcessing"}),
                  (std::vector<std::string>{"ImageProcessing top=0 height=64 blank=0",
                                            "ImageProcessing top=64 height=64 blank=1",
                                            "ImageProcessing top=128 height=2 blank=0"}));
        Bytes expected = RasterRows(picture, 0, 64);
        const Bytes last = RasterRows(picture, 128, 130);
        expected.insert(expected.end(), last.begin(), last.end());
        // 66 rows (64 + 2) of 5*3 = 15 bytes.
        ASSERT_EQ(expected.size(), 15u * 66);  // rows of 15 bytes
        EXPECT_EQ(ReadAll(file), expected);
    }
    // The PPM is the picture itself.
    Bytes rows = Rows(5, 0, 64);
    // Ties the decoder to the writer's own formula for PPM.
    const Bytes last = Rows(5, 128, 130);
    rows.insert(rows.end(), last.begin(), last.end());
    EXPECT_EQ(ReadAll(root_.path() / "ppm.bin"), rows);
}

// The default plug-in is drvrender.dll of the driver directory; its bytes
// reach FILE through its buffered WritePrinter, and only FILE is left.
TEST_F(QzprintTest, OutputWritesFileThroughThePluginsWritePrinter) {
    fs::copy_file(QZ_DRVRENDER_STANDIN, driverDir_ / "drvrender.dll");
    const fs::path dir = root_.path() / "out";
    fs::create_directories(dir);
    const std::string picture = (dir / "wide.ppm").string();
    // Each row is 300 bytes: bands 0 and 2 give 64*300 + 2*300 = 19800 bytes, nine buffers of 2048
    // (18432) and a rest of 1368.
    WritePicture(picture, 100, 130);
    const fs::path file = dir / "job.bin";
    const Result r = Run({"--output", file.string(), "--trace", picture});
    ASSERT_EQ(r.code, 0) << r.err;
    // The first trace line shows which file was loaded.
    EXPECT_EQ(r.trace.at(0), "dlopen " + (driverDir_ / "drvrender.dll").string());
    EXPECT_EQ(r.trace.back(), "ClosePrinter");
    // Bands 0 and 2: 19200 + 600 bytes, nine full buffers and the rest at the job end.
    EXPECT_NE(r.out.find("wrote " + file.string() + ": 19800 bytes in 10 writes, image 100x130, 3 bands\n"),
              std::string::npos)
        << r.out;
    Bytes expected = Rows(100, 0, 64);
    const Bytes last = Rows(100, 128, 130);
    expected.insert(expected.end(), last.begin(), last.end());
    EXPECT_EQ(ReadAll(file), expected);
    // Only the picture and FILE remain in the directory.
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"job.bin", "wide.ppm"}));
    EXPECT_TRUE(qz::spooler::admin::History().empty());  // no queue was involved
}

// Through the host printer handle: the write pattern of the plug-in's
// buffer, a failing k-th write, and the port the plug-in reads back.
TEST_F(QzprintTest, HostPrinterSeesThePluginsWrites) {
    // One band of 19200 bytes, handed over once.
    const Bytes rows = Rows(100, 0, 64);  // 19200 bytes
    auto printBand = [&](qzprint::UnidrvHost& host) {
        bool done = false;
        return host.PrintPage([&](std::string&) -> std::optional<qzprint::Band> {
            if (done) return std::nullopt;
            done = true;
            return qzprint::Band{0, 100, 64, rows, false};
        });
    };
    struct Case {
        const char16_t* port;
        std::uint32_t failWrite;  // 0: none
        std::int32_t fileOutputPort;
    };
    // A file-output port, a plain LPT1: port, and the file-output port with its second
    // WritePrinter made to fail. fileOutputPort is what the plug-in reads back from the device
    // mode for each port.
    for (const Case c : {Case{u"QZK8nFPort", 0, 1}, Case{u"LPT1:", 0, 0}, Case{u"QZK8nFPort", 2, 1}}) {
        SCOPED_TRACE(qz::Utf16ToUtf8(c.port) + " failWrite " + std::to_string(c.failWrite));
        qz::spooler::HostPrinter printer(u"F", c.port);
        if (c.failWrite != 0) printer.FailCall("WritePrinter", c.failWrite, 29);
        qzprint::UnidrvHost host(qzprint::DriverDescription{}, 1);
        host.SetPrinter(printer.handle());
        ASSERT_FALSE(host.Bind(QZ_DRVRENDER_STANDIN));
        ASSERT_FALSE(host.MakeDevMode({}, {}));
        EXPECT_EQ(host.devMode().fileOutputPort, c.fileOutputPort);
        ASSERT_FALSE(host.EnablePdev(printer.handle()));
        ASSERT_FALSE(host.StartDoc(u"pattern"));
        const auto error = printBand(host);
        // A failed write ends the page with exit code 1 and the band's message, and this case
        // skips EndDoc.
        if (c.failWrite != 0) {
            ASSERT_TRUE(error);
            EXPECT_EQ(error->exitCode, 1);
            EXPECT_EQ(error->message, "qzprint: ImageProcessing failed for the band at line 0");
            // Only one 2048-byte write is listed.
            EXPECT_EQ(printer.WriteSizes(), (std::vector<std::uint32_t>{2048}));
            continue;
        }
        ASSERT_FALSE(error);
        // During the band, 19200 = 9*2048 + 768, so nine full buffers are written and 768 bytes
        // wait.
        EXPECT_EQ(printer.WriteSizes(), std::vector<std::uint32_t>(9, 2048));
        ASSERT_FALSE(host.EndDoc());
        std::vector<std::uint32_t> sizes(9, 2048);
        // EndDoc writes the 768 bytes that were left.
        sizes.push_back(19200 - 9 * 2048);
        EXPECT_EQ(printer.WriteSizes(), sizes);
        std::vector<std::string> functions;
        for (const auto& call : printer.Calls()) functions.push_back(call.function);
        // The job opens with StartDocPrinterW and closes with EndDocPrinter.
        EXPECT_EQ(functions.front(), "StartDocPrinterW");
        EXPECT_EQ(functions.back(), "EndDocPrinter");
    }
}

// IMAGE "-": the picture from standard input gives the same file.
TEST_F(QzprintTest, OutputOfAnImageFromStandardInput) {
    const std::string standin = QZ_DRVRENDER_STANDIN;
    const fs::path fromFile = root_.path() / "file.bin", fromStdin = root_.path() / "stdin.bin";
    // Runs the built program through the shell, once from the file and once from standard input.
    const ProgramRun a = Shell(std::string(QZ_QZPRINT) + " --output " + fromFile.string() + " --plugin " + standin +
                               " " + image_);
    ASSERT_EQ(a.code, 0) << a.output;
    // "-" reads the picture from standard input, which the shell fills from the same file.
    const ProgramRun b = Shell(std::string(QZ_QZPRINT) + " --output " + fromStdin.string() + " --plugin " + standin +
                               " - < " + image_);
    ASSERT_EQ(b.code, 0) << b.output;
    EXPECT_NE(b.output.find("image 5x130, 3 bands"), std::string::npos) << b.output;
    EXPECT_EQ(ReadAll(fromStdin), ReadAll(fromFile));
    // Non-empty, so the equality above is not two empty reads.
    EXPECT_FALSE(ReadAll(fromStdin).empty());
}

// A new user's first run: the production plug-in beside the program walks the
// road and refuses the first band (no page path yet); no file is left.
TEST_F(QzprintTest, NewUserRunOfTheProductionPlugin) {
    const fs::path dir = root_.path() / "user";
    fs::create_directories(dir);
    WritePng8((dir / "picture.png").string(), 5, 130);
    // The job path is relative, so it resolves inside dir. There is no --plugin, so drvrender.dll
    // next to the program is loaded.
    const ProgramRun run =
        Shell("cd " + dir.string() + " && " + QZ_QZPRINT + " --trace --output job.bin picture.png");
    // The production plug-in refuses the first band, and the run exits with 1.
    EXPECT_EQ(run.code, 1) << run.output;
    const std::string dlopen = "trace: dlopen " + (fs::path(QZ_QZPRINT).parent_path() / "drvrender.dll").string();
    EXPECT_NE(run.output.find(dlopen), std::string::npos) << run.output;
    for (const char* step : {"trace: EnablePDEV", "trace: CommandCallback 203",
                             "trace: ImageProcessing top=0 height=64 blank=0", "trace: dlclose"})
        EXPECT_NE(run.output.find(step), std::string::npos) << step;
    const std::string last = "qzprint: ImageProcessing failed for the band at line 0\n";
    // The failure message must be the very end of the combined output.
    EXPECT_TRUE(run.output.size() >= last.size() && run.output.ends_with(last)) << run.output;
    // job.bin is not left behind.
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"picture.png"}));
}

// Runs that fail never leave FILE or a temporary file behind.
TEST_F(QzprintTest, RefusedOutputRuns) {
    const fs::path dir = root_.path() / "out";
    // A directory used as FILE, which cannot be written as a file.
    fs::create_directories(dir / "taken");
    const std::string file = (dir / "job.bin").string();
    // 68 bytes whose header claims 8400 x 200000, interlaced.
    const std::string claiming = (root_.path() / "claiming.png").string();
    // A tiny PNG whose header claims a far larger image than its data holds.
    hostcommon::testing::WriteFile(
        claiming, hostcommon::testing::PngBytes().Ihdr(8400, 200000, 2, 8, true).Idat({0, 0, 0}).Iend().bytes);
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int code;
        std::string message;
    };
    // Usage and input errors exit with 2. A FILE that cannot be created exits with 3.
    const std::vector<Case> cases = {
        {"missing image", {"--output", file, (root_.path() / "none.png").string()}, 2, "IMAGE"},
        {"port without output", {"--printer", "P", "--port", "X", image_}, 2, "--port goes with --output"},
        {"unknown field", {"--output", file, "--plugin", QZ_DRVRENDER_STANDIN, "--set", "colour=1", image_}, 2,
         "unknown field"},
        {"not a plug-in", {"--output", file, "--plugin", QZ_NOT_A_PLUGIN, image_}, 2, "not a plug-in of this driver"},
        {"no such directory",
         {"--output", (dir / "none" / "job.bin").string(), "--plugin", QZ_DRVRENDER_STANDIN, image_}, 3,
         "No such file or directory"},
        {"FILE is a directory", {"--output", (dir / "taken").string(), "--plugin", QZ_DRVRENDER_STANDIN, image_}, 3,
         "cannot be written"},
        {"image far above its data", {"--output", file, "--plugin", QZ_DRVRENDER_STANDIN, claiming}, 2,
         "qzprint: IMAGE: Not enough image data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = Run(c.args);
        EXPECT_EQ(r.code, c.code);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // After each case only "taken" is in the directory, so no FILE or temporary file was left.
        EXPECT_EQ(Names(dir), (std::vector<std::string>{"taken"}));
    }
    // Nothing was written inside the directory passed as FILE.
    EXPECT_TRUE(fs::is_empty(dir / "taken"));
}

}  // namespace
