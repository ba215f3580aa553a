// The driver's print road end to end: `qzprint --output` through the
// production plug-in and image library gives, byte for byte, the job that
// qzraster makes from qzrecords' records and the same bands.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli.h"
#include "drvcommon/oemdev.h"
#include "drvcommon/oemdevfields.h"
#include "program_run.h"
#include "envhelpers/envhelpers.h"
#include "platform/spooler.h"
#include "reader/ympfile.h"
#include "platform/sysinfo.h"
#include "platform/text.h"
#include "unidrv_host.h"
#include "platform/registry.h"
#include "platform/root.h"
#include "platform_testing/temp_root.h"

namespace {

namespace fs = std::filesystem;

using qzprint_test::ProgramRun;
using qzprint_test::Shell;
using qzprint_test::Read;

// A P6 picture: colour gradients, with white lines from `whiteFrom` to
// `whiteTo` (blank bands when they cover a band).
void WritePicture(const fs::path& path, int w, int h, int whiteFrom, int whiteTo) {
    // The P6 header is text (magic, width, height, maxval 255), followed by raw RGB triples row by
    // row, so for 40x30 the body is 40*30*3 = 3600 bytes after the header.
    std::string data = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // A line is white when whiteFrom <= y < whiteTo. With whiteFrom == whiteTo, as
            // AResetBetweenBandsStillGivesOneJob passes (0, 0), no line is white.
            const bool white = y >= whiteFrom && y < whiteTo;
            // Red rises with x: with w = 40, x = 20 gives 20*255/40 = 127. Green rises with y in
            // the same way, and blue mixes both modulo 256, so lines outside the white span vary
            // from pixel to pixel.
            data += static_cast<char>(white ? 255 : (x * 255) / w);
            data += static_cast<char>(white ? 255 : (y * 255) / h);
            data += static_cast<char>(white ? 255 : ((x + y) * 37) % 256);
        }
    }
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before any program reads it.
    std::ofstream(path, std::ios::binary) << data;
}

// One case of EveryRowGivesTheSameJobBothWays. The defaults give the file-output port, no extra
// options and a 40x30 picture with bands of 64, so a default row prints a single 30-line band.
struct Row {
    Row(const char* n, std::vector<std::string> s, std::string p = "QZK8nFPort", std::string o = "",
        std::string r = "", int w = 40, int h = 30, int b = 64)
        : name(n), settings(std::move(s)), port(std::move(p)), options(std::move(o)), records(std::move(r)),
          width(w), height(h), bandHeight(b) {}
    const char* name;
    // The same list goes to both qzprint and qzrecords, so both sides start from identical
    // settings.
    std::vector<std::string> settings;  // --set FIELD=VALUE
    std::string port;
    std::string options;                // qzprint's own: --pages, --copies
    // Because options reach only qzprint and records reach only qzrecords, a setting such as the
    // copy count has to appear in both fields, as in the "three copies" row, or the two jobs
    // differ.
    std::string records;                // qzrecords' own: --copies
    // bandHeight goes both to qzprint's --band-height and to the host.bandHeight line that Both
    // appends for qzraster, so both sides cut the picture into the same bands.
    int width, height, bandHeight;
};

// Each test gets a TempRoot and a work directory under it. SetUp generates the driver data before
// any print, and Both then runs the three programs through the shell against that data.
class PrintRoad : public ::testing::Test {
protected:
    void SetUp() override {
        // Set with overwrite 1 before any Shell call, so every child process inherits these exact
        // values and the two runs of a row see the same fixed time and system information.
        setenv("QZ_FIXED_TIME", "1700000000", 1);
        setenv("QZ_FIXED_SYSINFO", "1", 1);
        dir = root.path() / "work";
        fs::create_directories(dir);
        // QZ_QZDATAGEN writes into the driver directory that envhelpers reports. A non-zero exit
        // fails SetUp, and the test body is skipped.
        const fs::path driverDir = qz::OsPath(envhelpers::GetDriverDirW());
        ASSERT_EQ(Shell(std::string(QZ_QZDATAGEN) + " --out " + driverDir.string()).code, 0);
    }
    // Unset so the fixed values do not carry over into later tests in the same process.
    void TearDown() override {
        unsetenv("QZ_FIXED_TIME");
        unsetenv("QZ_FIXED_SYSINFO");
    }

    // Prints the row both ways; the two files.
    std::pair<std::string, std::string> Both(const Row& row) {
        // Each call rewrites the same picture path, so the previous row's picture is replaced.
        const fs::path picture = dir / "picture.ppm";
        WritePicture(picture, row.width, row.height, row.height / 2, row.height / 2 + row.bandHeight);
        std::string sets;
        for (const std::string& s : row.settings) sets += " --set " + s;
        // a receives qzprint's job, b receives qzraster's job, and settings receives qzrecords'
        // output.
        const fs::path a = dir / "a.ymk8", b = dir / "b.ymk8", settings = dir / "picture.settings";
        const ProgramRun printed =
            Shell(std::string(QZ_QZPRINT) + " --output " + a.string() + " --plugin " + QZ_DRVRENDER + " --port " +
                  row.port + sets + " --band-height " + std::to_string(row.bandHeight) + " " + row.options + " " +
                  picture.string());
        // EXPECT rather than ASSERT, so the other two programs still run. lastPrint keeps
        // qzprint's output for the caller's check of the "bytes in N writes" summary.
        EXPECT_EQ(printed.code, 0) << printed.output;
        lastPrint = printed.output;
        // Shell appends 2>&1 after this "> settings" redirect, so qzrecords' standard error also
        // lands in the settings file, and records.output stays empty.
        const ProgramRun records = Shell(std::string(QZ_QZRECORDS) + " --plugin " + QZ_DRVRENDER + " --port " +
                                         row.port + sets + " --document picture.ppm " + row.records + " > " +
                                         settings.string());
        EXPECT_EQ(records.code, 0) << records.output;
        // Appended after qzrecords' own lines, so qzraster cuts bands of the height that qzprint
        // received.
        std::ofstream(settings, std::ios::app) << "host.bandHeight = " << row.bandHeight << "\n";
        const ProgramRun rastered =
            Shell(std::string(QZ_QZRASTER) + " " + settings.string() + " " + picture.string() + " " + b.string());
        EXPECT_EQ(rastered.code, 0) << rastered.output;
        // Read gives an empty string for a missing file, so a failed run shows up as an empty or
        // unequal job rather than an exception.
        return {Read(a), Read(b)};
    }
    // Counts the entries whose names start with "KSY" in a folder under LocalAppDataDir. The
    // error_code overload turns a missing folder into a count of 0 instead of an exception.
    int BlockFilesLeft() const {
        std::error_code ec;
        int n = 0;
        for (const auto& e : fs::directory_iterator(qz::OsPath(qz::LocalAppDataDir()) / "Kestova", ec))
            if (e.path().filename().string().rfind("KSY", 0) == 0) ++n;
        return n;
    }

    // Declared before dir, so dir's location under root.path() is valid for the whole test.
    qz::testing::TempRoot root;
    fs::path dir;
    // Overwritten on every call to Both, so it only ever holds the latest row's qzprint output.
    std::string lastPrint;
};

// Prints each row both ways. It checks that the two jobs are equal, that qzprint wrote whole
// 2048-byte buffers, that qzdump and the reader accept the job, and that no block files are left
// behind.
TEST_F(PrintRoad, EveryRowGivesTheSameJobBothWays) {
    // The odd-width row is 37x50 with bands of 13, which gives bands of 13, 13, 13 and 11 lines,
    // so its last band is short.
    const Row rows[] = {
        {"defaults on the file-output port", {}},
        {"defaults on a USB port", {}, "USB001"},
        {"colour only", {"noWhite=1"}},
        {"white only", {"whiteOnly=1"}},
        {"black only", {"noWhite=1", "blackOnly=1"}},
        {"finishing fluid 3", {"finishingFluid=3"}},
        {"resolution 2", {"resolution=2"}},
        {"resolution 3", {"resolution=3"}},
        {"resolution 4 in SetupMode 4", {"resolution=4"}},
        {"odd width, short last band", {}, "QZK8nFPort", "", "", 37, 50, 13},
        {"two pages", {}, "QZK8nFPort", "--pages 2"},
        {"three copies", {}, "QZK8nFPort", "--copies 3", "--copies 3"},
    };
    // All rows share one fixture, so the SetupMode value written for its row stays in the registry
    // for every row after it in this list.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The row is picked by a substring of its name, so renaming the row drops the registry
        // step.
        if (std::string(row.name).find("SetupMode") != std::string::npos) {
            win::HKEY key = nullptr;
            // KEY_WOW64_32KEY selects the 32-bit view of the registry for this key.
            ASSERT_EQ(win::RegCreateKeyEx(win::HKEY_LOCAL_MACHINE, u"SOFTWARE\\Kestova\\QZK-8n Tools", 0,
                                          win::KEY_ALL_ACCESS | win::KEY_WOW64_32KEY, &key),
                      win::ERROR_SUCCESS);
            // The DWORD value 4, given as little-endian bytes.
            const std::uint8_t four[4] = {4, 0, 0, 0};
            win::RegSetValueEx(key, u"SetupMode", win::REG_DWORD, four, 4);
            win::RegCloseKey(key);
        }
        const auto [a, b] = Both(row);
        // Stops the loop at the first empty job, since the comparisons after it would prove
        // nothing.
        ASSERT_FALSE(a.empty());
        // Compared with EXPECT_TRUE rather than EXPECT_EQ, so a mismatch prints the two sizes
        // instead of the whole jobs.
        EXPECT_TRUE(a == b) << "sizes " << a.size() << " and " << b.size();
        // The job's length must be a multiple of the spooler buffer size.
        EXPECT_EQ(a.size() % 2048, 0u);
        // Every spooler write was a whole 2048-byte buffer.
        EXPECT_NE(lastPrint.find(std::to_string(a.size()) + " bytes in " + std::to_string(a.size() / 2048) +
                                 " writes"),
                  std::string::npos)
            << lastPrint;
        // Checks a.ymk8 on disk, which is the file Both just wrote for this row.
        const ProgramRun check = Shell(std::string(QZ_QZDUMP) + " --brief --check " + (dir / "a.ymk8").string());
        // On failure only the last 2000 characters of qzdump's output are shown. Shorter output is
        // shown whole, starting at 0.
        EXPECT_EQ(check.code, 0) << check.output.substr(check.output.size() > 2000 ? check.output.size() - 2000 : 0);
        // The viewer's reader takes it.
        ympreader::CYmpFile reader(dir / "a.ymk8");
        // Receives the reader's message, which is shown if Parse does not return 0.
        std::string detail;
        std::uint32_t background = 0xFFFFFF;
        EXPECT_EQ(reader.Parse(detail, 0, background, false), 0) << detail;
        // Checked for each row, so a leftover block file is tied to the row that left it.
        EXPECT_EQ(BlockFilesLeft(), 0);
    }
}

// The first print makes a transfer file with outputMode 1. That file is moved aside, and the
// second print runs through it with outputMode 2. Both prints must match qzraster's output.
TEST_F(PrintRoad, TransferFileMadeAndPrintedThrough) {
    const auto [a, b] = Both(Row("make the transfer file", {"outputMode=1"}));
    EXPECT_TRUE(a == b) << "sizes " << a.size() << " and " << b.size();
    ASSERT_FALSE(a.empty());
    // The last spooler write is the short rest, written at the job end.
    const std::size_t writes = (a.size() + 2047) / 2048;
    // Unlike the rows above, this job's size is not a whole number of buffers. For a 5000-byte job
    // the writes are (5000 + 2047) / 2048 = 3: two full buffers and a rest of 904 bytes.
    EXPECT_NE(a.size() % 2048, 0u);
    EXPECT_NE(lastPrint.find(std::to_string(a.size()) + " bytes in " + std::to_string(writes) + " writes"),
              std::string::npos)
        << lastPrint;
    // Moved out of a.ymk8 because the next call to Both writes a.ymk8 again and would overwrite
    // the transfer file.
    const fs::path mask = dir / "mask.ymtr";
    fs::rename(dir / "a.ymk8", mask);
    // transferPath goes to both programs, so qzrecords and qzraster also read the moved file.
    const auto [c, d] = Both(Row("print through it", {"outputMode=2", "transferPath=" + mask.string()}));
    EXPECT_TRUE(c == d) << "sizes " << c.size() << " and " << d.size();
    // Checked after both prints, covering the making of the transfer file and the printing through
    // it.
    EXPECT_EQ(BlockFilesLeft(), 0);
}

// A device mode as the settings page stores it: the public part, then the
// private block with the page's defaults and `settings` over them.
std::string StoredDevMode(const std::vector<std::string>& settings) {
    // Zero-initialised, so every public field that is not set below is 0 in the stored bytes.
    win::DEVMODEW pub{};
    // dmSize and dmDriverExtra tell a reader where the public part ends and how many private bytes
    // follow it.
    pub.dmSpecVersion = 0x0401;
    pub.dmSize = sizeof pub;
    pub.dmDriverExtra = OEMDEV_SIZE;
    OEMDEV dev;
    // Cleared before the defaults are applied, so fields and padding that SetDefaultOEMDev leaves
    // alone are zero and the file's bytes are the same on every call.
    std::memset(&dev, 0, sizeof dev);
    SetDefaultOEMDev(dev, DefaultsFor::UserInterface);
    // An empty string from SetOemDevField means the field was set. Any other text fails the check
    // and names the setting.
    for (const std::string& s : settings) EXPECT_EQ(SetOemDevField(dev, s), "") << s;
    // The public part first, then the private block straight after it, as the stored layout
    // requires.
    std::string bytes(reinterpret_cast<const char*>(&pub), sizeof pub);
    bytes.append(reinterpret_cast<const char*>(&dev), sizeof dev);
    return bytes;
}

// A stored device mode with one value out of range prints, byte for byte, the
// job of the value it is brought to; where no value can stand in, the run is
// refused naming the setting. The runs go through qzprint's own road: the
// device-mode file, the plug-in's merge, the host's commands.
TEST_F(PrintRoad, StoredValuesOutOfRangePrintAsTheirCorrection) {
    WritePicture(dir / "picture.ppm", 16, 8, 4, 6);
    // The plug-in and its image library stay loaded between the runs, as in a
    // spooler's process: each run then costs its print, not the loading.
    const std::unique_ptr<void, int (*)(void*)> loaded(::dlopen(QZ_DRVRENDER, RTLD_NOW), &::dlclose);
    ASSERT_NE(loaded, nullptr) << ::dlerror();
    // The result of one in-process run: its exit code, the job's bytes, and standard error.
    struct Printed {
        int code = -1;
        std::string job;
        std::string err;
    };
    // Keyed by the exact settings list, so each distinct list prints once. For example,
    // resolution=1 is the correction in three rows but runs once.
    std::map<std::vector<std::string>, Printed> printed;
    // Returns a reference into the map. std::map references stay valid across later inserts, so
    // bad still holds after good is added.
    const auto print = [&](const std::vector<std::string>& settings) -> const Printed& {
        if (const auto found = printed.find(settings); found != printed.end()) return found->second;
        const fs::path devmode = dir / "stored.dm", job = dir / "job.ymk8";
        std::ofstream(devmode, std::ios::binary | std::ios::trunc) << StoredDevMode(settings);
        // Removed first, so a run that writes no job reads as empty instead of returning the
        // previous run's job.
        fs::remove(job);
        // The first element stands in for argv[0], as a shell would pass it.
        const std::string args[] = {"qzprint",          "--output", job.string(),     "--plugin",
                                    QZ_DRVRENDER,        "--devmode", devmode.string(), "--band-height",
                                    "4",                 (dir / "picture.ppm").string()};
        std::vector<const char*> argv;
        for (const std::string& a : args) argv.push_back(a.c_str());
        std::ostringstream out, err;
        Printed p;
        // Runs qzprint in this process, with its output and error streams captured in memory.
        p.code = qzprint::RunQzprint(static_cast<int>(argv.size()), argv.data(), out, err);
        p.job = Read(job);
        p.err = err.str();
        // Stores a copy in the map and returns a reference to the stored entry, not to the local
        // p.
        return printed[settings] = p;
    };
    // Each stored list paired with the list whose job it must equal. An empty correct list means
    // the page's defaults alone, as for the colour-list index.
    const struct {
        std::vector<std::string> stored;
        std::vector<std::string> correct;
    } rows[] = {
        {{"chokeWidth=-1"}, {"chokeWidth=0"}},
        {{"chokeWidth=1000"}, {"chokeWidth=10"}},
        {{"chokeWidth=11"}, {"chokeWidth=10"}},
        {{"twoLayerWhite=1", "twoLayerWhiteSpan=-1"}, {"twoLayerWhite=1", "twoLayerWhiteSpan=0"}},
        {{"twoLayerWhite=1", "twoLayerWhiteSpan=100000"}, {"twoLayerWhite=1", "twoLayerWhiteSpan=60"}},
        {{"whiteColorPause=1", "whiteColorPauseSpan=61"}, {"whiteColorPause=1", "whiteColorPauseSpan=60"}},
        {{"tolerance=0"}, {"tolerance=31"}},
        {{"tolerance=100000"}, {"tolerance=51"}},
        {{"platenIndex=999"}, {"platenIndex=3"}},
        {{"platenIndex=-1"}, {"platenIndex=3"}},
        {{"transparentColorOn=1", "colorListIndex=100"}, {}},
        {{"inkVolume=-2147483648"}, {"inkVolume=0"}},
        {{"resolution=0"}, {"resolution=1"}},
        {{"resolution=5"}, {"resolution=1"}},
        {{"resolution=-1"}, {"resolution=1"}},
        {{"whiteEnhance=25"}, {"whiteEnhance=16"}},
        {{"whiteEnhance=1000"}, {"whiteEnhance=16"}},
        {{"whiteEnhance=-1"}, {"whiteEnhance=0"}},
        {{"highlight=0"}, {"highlight=1"}},
        {{"highlight=14"}, {"highlight=13"}},
        {{"highlight=255"}, {"highlight=13"}},
        {{"highlight=-1"}, {"highlight=1"}},
        {{"saturation=41"}, {"saturation=40"}},
        {{"saturation=-1"}, {"saturation=0"}},
        {{"brightness=1000"}, {"brightness=40"}},
        {{"antiblurWidth=4", "whiteEnhance=24"}, {"antiblurWidth=3", "whiteEnhance=16"}},
        {{"finishingFluid=4"}, {"finishingFluid=3"}},
        {{"finishingFluid=-1"}, {"finishingFluid=0"}},
        {{"finishingFluid=100"}, {"finishingFluid=3"}},
        {{"mask=0"}, {"mask=3"}},
        {{"platenHeightSet=1", "platenHeight=8"}, {"platenHeightSet=1", "platenHeight=7"}},
    };
    for (const auto& row : rows) {
        std::string name;
        for (const std::string& s : row.stored) name += s + " ";
        SCOPED_TRACE(name);
        // Each pair is printed as its own job and the two jobs are then compared byte for byte.
        const Printed& bad = print(row.stored);
        const Printed& good = print(row.correct);
        // ASSERT here because without the corrected job there is nothing to compare against.
        ASSERT_EQ(good.code, 0) << good.err;
        EXPECT_EQ(bad.code, 0) << bad.err;
        // The correction must be silent: no message on standard error.
        EXPECT_EQ(bad.err, "");
        ASSERT_FALSE(good.job.empty());
        EXPECT_TRUE(bad.job == good.job) << "sizes " << bad.job.size() << " and " << good.job.size();
    }
    // The default platen is not the renderer's fallback: an unknown index does
    // not print on that one.
    EXPECT_FALSE(print({"platenIndex=999"}).job == print({"platenIndex=0"}).job);

    // Print through a transfer file that is not named or not there: the
    // driver fails the page (and tells the user in its own words, see the
    // messenger's road), then qzprint names the settings.
    const Printed through = print({"outputMode=2"});
    // Exit code 1 here, unlike the refused runs elsewhere, which exit with 2.
    EXPECT_EQ(through.code, 1);
    EXPECT_EQ(through.err, "qzprint: ImageProcessing failed for the band at line 0\n"
                           "qzprint: outputMode 2 prints through the transfer file that transferPath names (0 "
                           "prints, 1 prints and makes the file, 2 prints through it), but transferPath is empty\n");
    // No job file is left, because print removed it before the run and the failed run wrote none.
    EXPECT_FALSE(fs::exists(dir / "job.ymk8"));
    const Printed missing = print({"outputMode=2", "transferPath=" + (dir / "none.ymtr").string()});
    EXPECT_EQ(missing.code, 1);
    EXPECT_NE(missing.err.find("\nqzprint: outputMode 2 prints through the transfer file that transferPath names"),
              std::string::npos)
        << missing.err;
    // The missing path is quoted whole in the message.
    EXPECT_NE(missing.err.find("'" + (dir / "none.ymtr").string() + "' is not there"), std::string::npos)
        << missing.err;
    // Checked after the failed runs as well, so a refused page leaves no block files either.
    EXPECT_EQ(BlockFilesLeft(), 0);
}

// The spooler side of an in-process print: every write kept.
class KeptDocument final : public qz::spooler::HostPrinter::Sink {
public:
    // Every Write is appended in call order, so after EndDoc this holds the whole job.
    std::string bytes;
    // Every call reports 0, and Close ignores its argument.
    std::uint32_t StartDoc(std::u16string_view) override { return 0; }
    std::uint32_t Write(const std::uint8_t* data, std::uint32_t size) override {
        bytes.append(reinterpret_cast<const char*>(data), size);
        return 0;
    }
    std::uint32_t EndDoc() override { return 0; }
    void Close(bool) override {}
};

// Prints one page through UnidrvHost with a PDEV reset between its first two bands. The bytes that
// reach the spooler sink must equal the job qzraster makes for the same picture.
TEST_F(PrintRoad, AResetBetweenBandsStillGivesOneJob) {
    // 30 lines in bands of 8 gives bands of 8, 8, 8 and 6 lines.
    constexpr int w = 40, h = 30, bandHeight = 8;
    WritePicture(dir / "picture.ppm", w, h, 0, 0);
    const std::string ppm = Read(dir / "picture.ppm");
    // The last w*h*3 bytes of the file, which skips the header whatever its length: 40*30*3 = 3600
    // bytes.
    const std::string pixels = ppm.substr(ppm.size() - static_cast<std::size_t>(w) * h * 3);
    // Shared with the HostPrinter, and still held here after the inner scope ends, so the job can
    // be read once printer and host are gone.
    auto document = std::make_shared<KeptDocument>();
    {
        qz::spooler::HostPrinter printer(u"road", u"QZK8nFPort", document);
        // The second argument is the copy count that the driver object reports, as
        // DriverObjectAndScriptCalls shows.
        qzprint::UnidrvHost host(qzprint::DriverDescription{}, 1);
        host.SetPrinter(printer.handle());
        // These calls return nothing (a false value) on success, so each ASSERT_FALSE stops the
        // test at the first step that fails.
        ASSERT_FALSE(host.Bind(QZ_DRVRENDER));
        ASSERT_FALSE(host.MakeDevMode({}, {}));
        ASSERT_FALSE(host.EnablePdev(printer.handle()));
        ASSERT_FALSE(host.StartDoc(u"picture.ppm"));
        int top = 0;
        // Called once per band. Returning nullopt ends the page. The string parameter is unused
        // here.
        ASSERT_FALSE(host.PrintPage([&](std::string&) -> std::optional<qzprint::Band> {
            if (top >= h) return std::nullopt;
            // True on the second call, so the reset falls after band 0-7 has been printed and
            // before band 8-15 is handed over.
            if (top == bandHeight) {
                EXPECT_FALSE(host.ResetPdev());  // between the first two bands
            }
            qzprint::Band band;
            band.top = top;
            band.width = w;
            // The last band is 30 - 24 = 6 lines high.
            band.height = std::min(bandHeight, h - top);
            band.rows.assign(pixels.begin() + top * w * 3, pixels.begin() + (top + band.height) * w * 3);
            top += band.height;
            return band;
        }));
        // Ends the document while the sink is still attached.
        ASSERT_FALSE(host.EndDoc());
        EXPECT_FALSE(host.Unbind());
    }
    const fs::path settings = dir / "picture.settings", b = dir / "b.ymk8";
    // qzrecords gets this test program's file name as --host instead of a --port.
    ASSERT_EQ(Shell(std::string(QZ_QZRECORDS) + " --plugin " + QZ_DRVRENDER + " --document picture.ppm --host " +
                    qz::Utf16ToUtf8(qz::ProgramFileName()) + " > " + settings.string())
                  .code,
              0);
    // Same band height as the bands handed to PrintPage.
    std::ofstream(settings, std::ios::app) << "host.bandHeight = " << bandHeight << "\n";
    ASSERT_EQ(Shell(std::string(QZ_QZRASTER) + " " + settings.string() + " " + (dir / "picture.ppm").string() + " " +
                    b.string())
                  .code,
              0);
    // Non-empty, so the equality below cannot pass on two empty jobs.
    ASSERT_FALSE(document->bytes.empty());
    // Compared with EXPECT_TRUE so a mismatch shows sizes only.
    EXPECT_TRUE(document->bytes == Read(b)) << "sizes " << document->bytes.size() << " and " << Read(b).size();
    EXPECT_EQ(BlockFilesLeft(), 0);
}

}  // namespace
