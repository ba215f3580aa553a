#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "drvcommon/oemdev.h"
#include "platform/spooler.h"
#include "platform_testing/temp_root.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kFlag = offsetof(OEMDEV, fileOutputPort);

// A printer of the emulated spooler on `port`, in a root of its own.
class Printer {
public:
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
    for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<std::uint8_t>(seed + i * 7 + i / 251);
    return b;
}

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
    std::memcpy(&dev, block.data(), sizeof dev);
    SetDefaultOEMDev(dev, which);
    Bytes out(sizeof dev);
    std::memcpy(out.data(), &dev, sizeof dev);
    return out;
}

// Holds a block at an odd address, as a private area behind a public device
// mode may lie.
class Unaligned {
public:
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
    bool output = true;
    std::function<Bytes(const Bytes& output, const Bytes& input)> expected;  // the output after the call
};

TEST(DevModeService, ModesOnAFileOutputPrinter) {
    Printer printer(u"QZK8nFPort");
    const Bytes output = PrivateBlock(OEMDEV_SIZE, 0x5A5A5A5A, OEM_SIGNATURE, 0x31);
    auto flagged = [](Bytes b) {
        PutU32(b, kFlag, 1);
        return b;
    };
    auto defaults = [&](const Bytes& out, const Bytes&) { return flagged(WithDefaults(out, DefaultsFor::UserInterface)); };

    const std::vector<Case> cases = {
        {"default", win::OEMDM_DEFAULT, std::nullopt, true, defaults},
        {"convert 1000 bytes", win::OEMDM_CONVERT, PrivateBlock(1000, 1000, OEM_SIGNATURE, 0x90), true,
         [&](const Bytes& out, const Bytes& in) {
             Bytes e = WithDefaults(out, DefaultsFor::UserInterface);
             std::copy(in.begin(), in.end(), e.begin());
             PutU32(e, 0, 2576);
             PutU32(e, 8, 1);
             return flagged(e);
         }},
        {"convert 3000 bytes", win::OEMDM_CONVERT, PrivateBlock(3000, 3000, OEM_SIGNATURE, 0x17), true,
         [&](const Bytes&, const Bytes& in) {
             Bytes e(in.begin(), in.begin() + OEMDEV_SIZE);
             PutU32(e, 0, 2576);
             PutU32(e, 8, 1);
             return flagged(e);
         }},
        {"convert dwSize 0", win::OEMDM_CONVERT, PrivateBlock(16, 0, OEM_SIGNATURE, 0x44), true, defaults},
        {"convert dwSize 6", win::OEMDM_CONVERT, PrivateBlock(16, 6, OEM_SIGNATURE, 0x44), true,
         [&](const Bytes& out, const Bytes& in) {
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
        win::SetLastError(1234);
        ASSERT_EQ(hrOEMDevMode(c.mode, &param, DefaultsFor::UserInterface), win::S_OK);
        EXPECT_EQ(win::GetLastError(), 1234u);
        EXPECT_EQ(inBlock.bytes(), in);
        const Bytes expected = c.expected ? c.expected(out, in) : out;
        EXPECT_EQ(outBlock.bytes(), expected);
    }
}

TEST(DevModeService, RenderDefaults) {
    Printer printer(u"LPT9:");
    const Bytes output = PrivateBlock(OEMDEV_SIZE, 0, OEM_SIGNATURE, 0x77);
    Unaligned block(output);
    win::OEMDMPARAM param;
    param.hPrinter = printer.handle();
    param.pOEMDMOut = block.data();
    ASSERT_EQ(hrOEMDevMode(win::OEMDM_DEFAULT, &param, DefaultsFor::Render), win::S_OK);
    Bytes expected = WithDefaults(output, DefaultsFor::Render);
    PutU32(expected, kFlag, 0);
    EXPECT_EQ(block.bytes(), expected);
    EXPECT_EQ(GetU32(expected, 696), 2u);
    EXPECT_EQ(GetU32(expected, 704), 0u);
}

TEST(DevModeService, InvalidCallsTouchNothing) {
    qz::testing::TempRoot root;
    const Bytes output = PrivateBlock(OEMDEV_SIZE, 2576, OEM_SIGNATURE, 0x12);
    const Bytes input = PrivateBlock(OEMDEV_SIZE, 2576, OEM_SIGNATURE, 0x34);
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
    EXPECT_EQ(hrOEMDevMode(win::OEMDM_DEFAULT, nullptr, DefaultsFor::UserInterface), win::E_FAIL);
    EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_PARAMETER);
}

TEST(DevModeService, SizeReportsTheBlockAndLeavesBothBlocks) {
    Printer printer(u"QZK8nFPort");
    Bytes out = PrivateBlock(OEMDEV_SIZE, 1, OEM_SIGNATURE, 0x12);
    PutU32(out, kFlag, 0);  // a stale flag stays as it is
    const Bytes before = out;
    Bytes in = PrivateBlock(OEMDEV_SIZE, 2576, OEM_SIGNATURE, 0x34);
    const Bytes inBefore = in;
    win::OEMDMPARAM param;
    param.hPrinter = printer.handle();
    param.pOEMDMIn = in.data();
    param.pOEMDMOut = out.data();
    EXPECT_EQ(hrOEMDevMode(win::OEMDM_SIZE, &param, DefaultsFor::UserInterface), win::S_OK);
    EXPECT_EQ(param.cbBufSize, 2576u);
    EXPECT_EQ(out, before);
    EXPECT_EQ(in, inBefore);
}

// The flag after DEFAULT, CONVERT and MERGE, by port name.
TEST(FileOutputFlag, WholePortNameWithCase) {
    const std::vector<std::pair<std::u16string, std::uint32_t>> ports = {
        {u"QZK8nFPort", 1}, {u"qzk8nfport", 0}, {u"QZK8nFPort2", 0}, {u"QZK8nFPort:", 0}, {u"QZK8nFPor", 0}};
    for (const auto& [port, flag] : ports) {
        SCOPED_TRACE(std::string(port.begin(), port.end()));
        Printer printer(port);
        for (win::DWORD mode : {win::OEMDM_DEFAULT, win::OEMDM_CONVERT, win::OEMDM_MERGE}) {
            Bytes out = PrivateBlock(OEMDEV_SIZE, 2576, OEM_SIGNATURE, 0x12);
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
    UpdateFileOutputFlag(dev, printer.handle());
    EXPECT_EQ(dev.fileOutputPort, 1);
    UpdateFileOutputFlag(dev, nullptr);
    EXPECT_EQ(dev.fileOutputPort, 0);
    dev.fileOutputPort = 1;
    UpdateFileOutputFlag(dev, printer.Close());
    EXPECT_EQ(dev.fileOutputPort, 0);
}

}  // namespace
