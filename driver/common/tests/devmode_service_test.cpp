/*
 * Drives hrOEMDevMode and UpdateFileOutputFlag against the emulated spooler. Each test makes a
 * Printer on a named port inside a temporary root and fills an OEMDMPARAM with pattern blocks
 * whose header words are set by hand. It then compares the output bytes with an expectation built
 * from the driver's own calls: WithDefaults wraps SetDefaultOEMDev and Checked wraps the two range
 * checks. The mode table puts its blocks at odd addresses through Unaligned and checks that the
 * input block and the last error stay as they were. The port name decides the file-output flag, so
 * expectations set that word by hand.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "drvcommon/oemdev.h"
#include "drvcommon/oemdevfields.h"
#include "envhelpers/envhelpers.h"
#include "platform/root.h"
#include "platform/spooler.h"
#include "platform_testing/temp_root.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The file-output flag, which reads 1 only when the printer's port is exactly "QZK8nFPort".
constexpr std::size_t kFlag = offsetof(OEMDEV, fileOutputPort);

// A printer of the emulated spooler on `port`, in a root of its own.
class Printer {
public:
    // Members are built before this body, so the temporary root exists before the port, driver and
    // printer are added. The root is torn down only after the destructor has closed the handle.
    explicit Printer(const std::u16string& port) {
        namespace admin = qz::spooler::admin;
        EXPECT_EQ(admin::AddLocalPort(port), 0u);
        admin::DriverEntry driver;
        driver.name = u"QZK-8n";
        EXPECT_EQ(admin::AddDriver(driver), 0u);
        EXPECT_EQ(admin::AddPrinter(u"QZK-8n", u"QZK-8n", port), 0u);
        EXPECT_TRUE(win::OpenPrinterW(u"QZK-8n", &handle_, nullptr));
    }
    ~Printer() {
        // A handle already given back by Close is not closed twice.
        if (handle_ != nullptr) win::ClosePrinter(handle_);
    }
    win::HANDLE handle() const { return handle_; }
    // Closes the handle but keeps its value, which the spooler then refuses.
    win::HANDLE Close() {
        win::ClosePrinter(handle_);
        win::HANDLE closed = handle_;
        handle_ = nullptr;
        return closed;
    }

private:
    qz::testing::TempRoot root_;
    win::HANDLE handle_ = nullptr;
};

Bytes Pattern(std::size_t size, std::uint8_t seed) {
    Bytes b(size);
    // Each byte depends on the seed and its position. The i / 251 term keeps the sequence from
    // repeating every 256 bytes, so a copy from the wrong offset shows up.
    for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<std::uint8_t>(seed + i * 7 + i / 251);
    return b;
}

// memcpy needs no alignment, and the word is in host byte order.
void PutU32(Bytes& b, std::size_t offset, std::uint32_t v) { std::memcpy(b.data() + offset, &v, 4); }
std::uint32_t GetU32(const Bytes& b, std::size_t offset) {
    std::uint32_t v;
    std::memcpy(&v, b.data() + offset, 4);
    return v;
}

// A private block as Unidrv hands it: a pattern whose header carries the
// given size and signature.
Bytes PrivateBlock(std::size_t size, std::uint32_t dwSize, std::uint32_t signature, std::uint8_t seed) {
    Bytes b = Pattern(size, seed);
    // A block shorter than 8 bytes has no room for the header and stays pure pattern.
    if (size >= 8) {
        PutU32(b, 0, dwSize);
        PutU32(b, 4, signature);
    }
    return b;
}

// `block` with the defaults written over it (the paddings and the flag keep
// their bytes).
Bytes WithDefaults(const Bytes& block, DefaultsFor which) {
    OEMDEV dev;
    // Copies only sizeof(OEMDEV) bytes, so block must be at least that long, and the result is
    // exactly that long.
    std::memcpy(&dev, block.data(), sizeof dev);
    SetDefaultOEMDev(dev, which);
    Bytes out(sizeof dev);
    std::memcpy(out.data(), &dev, sizeof dev);
    return out;
}

// `block` as a convert or a merge leaves it: every value brought into range
// (this root has no platen or colour list).
Bytes Checked(const Bytes& block) {
    OEMDEV dev;
    std::memcpy(&dev, block.data(), sizeof dev);
    BringIntoRange(dev);
    // An empty platen list and -1 colour entries leave only a colour-list index below -1 to be
    // reset.
    BringIndexesIntoRange(dev, {}, -1);
    Bytes out(sizeof dev);
    std::memcpy(out.data(), &dev, sizeof dev);
    return out;
}

// Holds a block at an odd address, as a private area behind a public device
// mode may lie.
class Unaligned {
public:
    // One spare byte in front puts data() one byte past the start of the vector's storage. bytes()
    // returns the block without that byte.
    explicit Unaligned(const Bytes& b) : storage_(b.size() + 1) { std::copy(b.begin(), b.end(), data()); }
    std::uint8_t* data() { return storage_.data() + 1; }
    Bytes bytes() const { return Bytes(storage_.begin() + 1, storage_.end()); }

private:
    Bytes storage_;
};

struct Case {
    const char* name;
    win::DWORD mode;
    std::optional<Bytes> input;  // nullopt: no input block
    // False passes a null output pointer.
    bool output = true;
    // Null means the output must keep its starting bytes.
    std::function<Bytes(const Bytes& output, const Bytes& input)> expected;  // the output after the call
};

TEST(DevModeService, ModesOnAFileOutputPrinter) {
    Printer printer(u"QZK8nFPort");
    // The starting output is a full-size pattern with an arbitrary size word and the driver's
    // signature.
    const Bytes output = PrivateBlock(OEMDEV_SIZE, 0x5A5A5A5A, OEM_SIGNATURE, 0x31);
    auto flagged = [](Bytes b) {
        PutU32(b, kFlag, 1);
        return b;
    };
    // Every defaulting case expects the user-interface defaults over the starting output, with the
    // flag set for this port.
    auto defaults = [&](const Bytes& out, const Bytes&) { return flagged(WithDefaults(out, DefaultsFor::UserInterface)); };

    const std::vector<Case> cases = {
        {"default", win::OEMDM_DEFAULT, std::nullopt, true, defaults},
        {"convert 1000 bytes", win::OEMDM_CONVERT, PrivateBlock(1000, 1000, OEM_SIGNATURE, 0x90), true,
         [&](const Bytes& out, const Bytes& in) {
             // The 1000 input bytes overlay the defaults. The size word then reads 2576, the word
             // at offset 8 reads 1, and the flag is set.
             Bytes e = WithDefaults(out, DefaultsFor::UserInterface);
             std::copy(in.begin(), in.end(), e.begin());
             PutU32(e, 0, 2576);
             PutU32(e, 8, 1);
             return flagged(e);
         }},
        {"convert 3000 bytes", win::OEMDM_CONVERT, PrivateBlock(3000, 3000, OEM_SIGNATURE, 0x17), true,
         [&](const Bytes&, const Bytes& in) {
             // A longer input gives its first OEMDEV_SIZE bytes, and the rest is dropped.
             Bytes e(in.begin(), in.begin() + OEMDEV_SIZE);
             PutU32(e, 0, 2576);
             PutU32(e, 8, 1);
             return flagged(e);
         }},
        {"convert dwSize 0", win::OEMDM_CONVERT, PrivateBlock(16, 0, OEM_SIGNATURE, 0x44), true, defaults},
        {"convert dwSize 6", win::OEMDM_CONVERT, PrivateBlock(16, 6, OEM_SIGNATURE, 0x44), true,
         [&](const Bytes& out, const Bytes& in) {
             // Only the first 6 bytes come from the input. After the size word is rewritten, bytes
             // 4 and 5 hold the input's signature and bytes 6 and 7 what WithDefaults left.
             Bytes e = WithDefaults(out, DefaultsFor::UserInterface);
             std::copy(in.begin(), in.begin() + 6, e.begin());
             PutU32(e, 0, 2576);
             PutU32(e, 8, 1);
             return flagged(e);
         }},
        {"convert foreign signature", win::OEMDM_CONVERT, PrivateBlock(2576, 2576, 0x12345678, 0x66), true, defaults},
        {"convert without input", win::OEMDM_CONVERT, std::nullopt, true,
         [&](const Bytes& out, const Bytes&) { return flagged(out); }},
        {"merge without input", win::OEMDM_MERGE, std::nullopt, true,
         [&](const Bytes& out, const Bytes&) {
             // Merge without input keeps the output's body but rewrites the three header words,
             // which the loop sets to junk for this case.
             Bytes e = out;
             PutU32(e, 0, 2576);
             PutU32(e, 4, OEM_SIGNATURE);
             PutU32(e, 8, 1);
             return flagged(e);
         }},
        {"merge foreign signature", win::OEMDM_MERGE, PrivateBlock(2576, 2576, 0x12345678, 0x66), true, defaults},
        {"merge 1000 bytes", win::OEMDM_MERGE, PrivateBlock(1000, 1000, OEM_SIGNATURE, 0x21), true,
         [&](const Bytes& out, const Bytes& in) {
             Bytes e = WithDefaults(out, DefaultsFor::UserInterface);
             std::copy(in.begin(), in.end(), e.begin());
             PutU32(e, 0, 2576);
             PutU32(e, 8, 1);
             return flagged(e);
         }},
        {"default without output", win::OEMDM_DEFAULT, std::nullopt, false, nullptr},
        {"convert without output", win::OEMDM_CONVERT, PrivateBlock(2576, 2576, OEM_SIGNATURE, 1), false, nullptr},
        {"merge without output", win::OEMDM_MERGE, PrivateBlock(2576, 2576, OEM_SIGNATURE, 1), false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes out = output;
        // Only this case starts from a broken header, so the rewrite of all three words is seen.
        if (std::string(c.name) == "merge without input") {
            PutU32(out, 0, 0xDEADBEEF);
            PutU32(out, 4, 0x01020304);
            PutU32(out, 8, 0x0BADF00D);
        }
        const Bytes in = c.input.value_or(Bytes{});
        Unaligned outBlock(out);
        Unaligned inBlock(in);
        win::OEMDMPARAM param;
        param.hPrinter = printer.handle();
        param.pOEMDMIn = c.input ? inBlock.data() : nullptr;
        param.pOEMDMOut = c.output ? outBlock.data() : nullptr;
        // A value the successful call must leave as it is.
        win::SetLastError(1234);
        ASSERT_EQ(hrOEMDevMode(c.mode, &param, DefaultsFor::UserInterface), win::S_OK);
        EXPECT_EQ(win::GetLastError(), 1234u);
        EXPECT_EQ(inBlock.bytes(), in);
        // Default expectations skip the range check. Every other case with an expectation goes
        // through Checked, since convert and merge bring the result into range.
        Bytes expected = c.expected ? c.expected(out, in) : out;
        if (c.expected && c.mode != win::OEMDM_DEFAULT) expected = Checked(expected);
        EXPECT_EQ(outBlock.bytes(), expected);
    }
}

// A merge brings the stored values into range, the platen and colour-list
// indexes by the lists of the driver directory; a block of an older, shorter
// size is checked too, and one whose values are all in range keeps its bytes.
TEST(DevModeService, MergeBringsStoredValuesIntoRange) {
    Printer printer(u"LPT9:");
    const std::filesystem::path dir = qz::OsPath(envhelpers::GetDriverDirW());
    std::filesystem::create_directories(dir);
    // A platen list of three entries and a colour table whose first line gives two entries, both
    // in the driver directory.
    std::ofstream(dir / "QZK8n.ympi", std::ios::binary)
        << "platens\nNum:3\n200,16x21,9600,12600,-600,-591\n203,14x16,8400,9600,0,0\n205,7 x 8,4200,4800,2100,1800\n";
    std::ofstream(dir / "QZK8n.ymt", std::ios::binary) << "2\n255,255,255,White\n0,0,0,Black\n";
    auto merged = [&](const Bytes& in) {
        // A full-size pattern, so every byte the merge does not set stays visible.
        Bytes out = PrivateBlock(OEMDEV_SIZE, OEMDEV_SIZE, OEM_SIGNATURE, 0x31);
        win::OEMDMPARAM param;
        param.hPrinter = printer.handle();
        param.pOEMDMIn = in.data();
        param.pOEMDMOut = out.data();
        EXPECT_EQ(hrOEMDevMode(win::OEMDM_MERGE, &param, DefaultsFor::UserInterface), win::S_OK);
        OEMDEV dev;
        std::memcpy(&dev, out.data(), sizeof dev);
        return dev;
    };
    auto block = [](std::initializer_list<const char*> settings) {
        OEMDEV dev;
        std::memset(&dev, 0, sizeof dev);
        // Zeroed first so the paddings are known. Each assignment must return an empty string,
        // meaning no error.
        SetDefaultOEMDev(dev, DefaultsFor::UserInterface);
        for (const char* s : settings) EXPECT_EQ(SetOemDevField(dev, s), "") << s;
        Bytes b(sizeof dev);
        std::memcpy(b.data(), &dev, sizeof dev);
        return b;
    };
    // The two int fields clamp (-1 and INT_MIN both to 0), and the unknown platen goes back to 3.
    // Index 2 is past the two-entry list, so it resets and transparency goes off. Tolerance 0
    // takes its fallback 31.
    const OEMDEV bad = merged(block({"chokeWidth=-1", "inkVolume=-2147483648", "platenIndex=999",
                                     "transparentColorOn=1", "colorListIndex=2", "tolerance=0"}));
    EXPECT_EQ(bad.chokeWidth, 0);
    EXPECT_EQ(bad.inkVolume, 0);
    EXPECT_EQ(bad.platenIndex, 3);
    EXPECT_EQ(bad.transparentColorOn, 0);
    EXPECT_EQ(bad.colorListIndex, 0);
    EXPECT_EQ(bad.tolerance, 31);

    // Every value is in range and both indexes name list items, so the merge must keep the whole
    // block byte for byte.
    const Bytes good = block({"chokeWidth=10", "platenIndex=5", "transparentColorOn=1", "colorListIndex=1",
                              "highlight=13", "balanceCyan=-5"});
    const OEMDEV kept = merged(good);
    EXPECT_EQ(std::memcmp(&kept, good.data(), sizeof kept), 0);

    // 340 bytes of an older block: chokeWidth (328) is in them, platenIndex is not.
    Bytes older = block({"chokeWidth=1000"});
    // The size word says 340 too. Fields past the end, such as platenIndex, are expected at their
    // defaults.
    older.resize(340);
    PutU32(older, 0, 340);
    const OEMDEV shorter = merged(older);
    EXPECT_EQ(shorter.chokeWidth, 10);
    EXPECT_EQ(shorter.platenIndex, 3);
    EXPECT_EQ(shorter.highlight, 5);
}

TEST(DevModeService, RenderDefaults) {
    Printer printer(u"LPT9:");
    // The output's size word is 0, and the render defaults are expected over the pattern.
    const Bytes output = PrivateBlock(OEMDEV_SIZE, 0, OEM_SIGNATURE, 0x77);
    Unaligned block(output);
    win::OEMDMPARAM param;
    param.hPrinter = printer.handle();
    param.pOEMDMOut = block.data();
    ASSERT_EQ(hrOEMDevMode(win::OEMDM_DEFAULT, &param, DefaultsFor::Render), win::S_OK);
    Bytes expected = WithDefaults(output, DefaultsFor::Render);
    // This port is not the file-output port, so the flag reads 0.
    PutU32(expected, kFlag, 0);
    EXPECT_EQ(block.bytes(), expected);
    EXPECT_EQ(GetU32(expected, 696), 2u);
    EXPECT_EQ(GetU32(expected, 704), 0u);
}

TEST(DevModeService, InvalidCallsTouchNothing) {
    qz::testing::TempRoot root;
    const Bytes output = PrivateBlock(OEMDEV_SIZE, 2576, OEM_SIGNATURE, 0x12);
    const Bytes input = PrivateBlock(OEMDEV_SIZE, 2576, OEM_SIGNATURE, 0x34);
    // 0, 5 and all ones are not accepted modes. Each must fail with ERROR_INVALID_PARAMETER and
    // leave both blocks and cbBufSize as they were.
    for (win::DWORD mode : {0u, 5u, 0xFFFFFFFFu}) {
        Bytes out = output, in = input;
        win::OEMDMPARAM param;
        param.pOEMDMIn = in.data();
        param.pOEMDMOut = out.data();
        param.cbBufSize = 77;
        win::SetLastError(0);
        EXPECT_EQ(hrOEMDevMode(mode, &param, DefaultsFor::UserInterface), win::E_FAIL) << mode;
        EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_PARAMETER);
        EXPECT_EQ(out, output);
        EXPECT_EQ(in, input);
        EXPECT_EQ(param.cbBufSize, 77u);
    }
    win::SetLastError(0);
    // A null parameter block fails the same way.
    EXPECT_EQ(hrOEMDevMode(win::OEMDM_DEFAULT, nullptr, DefaultsFor::UserInterface), win::E_FAIL);
    EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_PARAMETER);
}

TEST(DevModeService, SizeReportsTheBlockAndLeavesBothBlocks) {
    Printer printer(u"QZK8nFPort");
    Bytes out = PrivateBlock(OEMDEV_SIZE, 1, OEM_SIGNATURE, 0x12);
    // This is the file-output port, yet SIZE must not touch the output, so a flag of 0 stays 0.
    PutU32(out, kFlag, 0);  // a stale flag stays as it is
    const Bytes before = out;
    Bytes in = PrivateBlock(OEMDEV_SIZE, 2576, OEM_SIGNATURE, 0x34);
    const Bytes inBefore = in;
    win::OEMDMPARAM param;
    param.hPrinter = printer.handle();
    param.pOEMDMIn = in.data();
    param.pOEMDMOut = out.data();
    EXPECT_EQ(hrOEMDevMode(win::OEMDM_SIZE, &param, DefaultsFor::UserInterface), win::S_OK);
    // The size reported is 2576, the same size word a convert writes.
    EXPECT_EQ(param.cbBufSize, 2576u);
    EXPECT_EQ(out, before);
    EXPECT_EQ(in, inBefore);
}

// The flag after DEFAULT, CONVERT and MERGE, by port name.
TEST(FileOutputFlag, WholePortNameWithCase) {
    // Only the exact name in its own case gives 1. Other case, an extra character, a colon or a
    // missing character each give 0.
    const std::vector<std::pair<std::u16string, std::uint32_t>> ports = {
        {u"QZK8nFPort", 1}, {u"qzk8nfport", 0}, {u"QZK8nFPort2", 0}, {u"QZK8nFPort:", 0}, {u"QZK8nFPor", 0}};
    for (const auto& [port, flag] : ports) {
        SCOPED_TRACE(std::string(port.begin(), port.end()));
        Printer printer(port);
        for (win::DWORD mode : {win::OEMDM_DEFAULT, win::OEMDM_CONVERT, win::OEMDM_MERGE}) {
            Bytes out = PrivateBlock(OEMDEV_SIZE, 2576, OEM_SIGNATURE, 0x12);
            // A flag of 7 must be overwritten by each mode, with 1 or 0.
            PutU32(out, kFlag, 7);
            const Bytes in = PrivateBlock(OEMDEV_SIZE, 2576, OEM_SIGNATURE, 0x34);
            win::OEMDMPARAM param;
            param.hPrinter = printer.handle();
            param.pOEMDMIn = in.data();
            param.pOEMDMOut = out.data();
            ASSERT_EQ(hrOEMDevMode(mode, &param, DefaultsFor::UserInterface), win::S_OK);
            EXPECT_EQ(GetU32(out, kFlag), flag) << "mode " << mode;
        }
    }
}

TEST(FileOutputFlag, UnreadablePrinterGivesZero) {
    Printer printer(u"QZK8nFPort");
    OEMDEV dev;
    std::memset(&dev, 0, sizeof dev);
    // A readable file-output printer sets the flag; a null handle and a closed one both give 0,
    // whatever the flag held before.
    UpdateFileOutputFlag(dev, printer.handle());
    EXPECT_EQ(dev.fileOutputPort, 1);
    UpdateFileOutputFlag(dev, nullptr);
    EXPECT_EQ(dev.fileOutputPort, 0);
    dev.fileOutputPort = 1;
    UpdateFileOutputFlag(dev, printer.Close());
    EXPECT_EQ(dev.fileOutputPort, 0);
}

}  // namespace
