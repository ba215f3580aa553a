// The model check and the version comparison against the simulator: what
// the printer reports decides the current versions, the flags and the
// route; a failed read keeps what was read before; demo mode reaches
// nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "session_fixture.h"

namespace firmware::testing::session_test {
namespace {

// Item codes of the information request and of its answer, used to queue a hand-made answer for
// CheckModel.
constexpr std::uint16_t kInformationRequest = 108;
constexpr std::uint16_t kInformationAnswer = 60;

// CheckModel sends one information request and sets supported to 1 or 0 by the same 15-character
// rule as IsSupportedProductCode.
TEST_F(SessionTest, TheModelIsTheProductCodesFirstFifteenCharacters) {
    const struct {
        const char* code;
        int supported;
    } cases[] = {
        {"KQZ8ANBJ2000052XYZ", 1}, {"kqz8anbj2000052abc", 1}, {"KQZ8ANBJ200005", 0},
        {"KQZ8ANBJ2000053000", 0}, {"", 0},
    };
    for (const auto& c : cases) {
        sim().WithPrinter([&](qzsim::PrinterModel& m) { m.state.digits18Code = c.code; });
        int supported = -1;
        EXPECT_EQ(session_.CheckModel(supported), 0) << c.code;
        EXPECT_EQ(supported, c.supported) << c.code;
    }
    // Each case makes exactly one request, so the count of new requests equals the number of
    // cases.
    EXPECT_EQ(NewRequests().size(), std::size(cases));

    // A busy printer: its code, not supported, though the answer names the
    // model. The information answer: status word, 18-byte code and serial
    // number, 6-byte MAC address.
    std::vector<std::uint8_t> busy(46, 0);
    // The status word takes bytes 0 to 3 with its low byte last, so byte 3 alone makes it 14; the
    // 46 bytes are 4 + 18 + 18 + 6.
    busy[3] = 14;
    // The answer names the supported code at offset 4, so only the status word can make the result
    // fail.
    std::copy_n(kSupportedProductCode, kProductCodeLength, busy.begin() + 4);
    sim().QueueAnswer(kInformationRequest, kInformationAnswer, busy);
    int supported = -1;
    EXPECT_EQ(session_.CheckModel(supported), 14);
    EXPECT_EQ(supported, 0);
    // Discards the busy request so the demo check below starts from none.
    NewRequests();

    // Demo: supported without a request; the serial number and MAC address
    // stay as they were.
    demo_ = true;
    EXPECT_EQ(session_.CheckModel(supported), 0);
    EXPECT_EQ(supported, 1);
    std::string code, serial = "serial", mac = "mac";
    // In demo, ReadPrinterInfo sets the code to the supported 15-character code and returns 0.
    EXPECT_EQ(session_.ReadPrinterInfo(code, serial, mac), 0);
    EXPECT_EQ(code, "KQZ8ANBJ2000052");
    EXPECT_EQ(serial, "serial");
    EXPECT_EQ(mac, "mac");
    EXPECT_TRUE(NewRequests().empty());
}

TEST_F(SessionTest, APrinterOutOfReachGivesItsCodeToEveryRequest) {
    // A valid package is in place, so the codes below come from reaching the printer.
    UsePackage(VfxRecipe{});
    const struct {
        const char* what;
        std::function<void()> set;
        int code;
    } cases[] = {
        {"queue no longer installed", [&] { session_.SetPrinter(u"Gone"); }, 1001},
        {"no echo",
         [&] {
             // The cases run in order on one session: this restores the queue the first case
             // replaced, and the next case restores an echo so that 1003 does not hide 1002.
             session_.SetPrinter(kLanQueue);
             world_.SetEchoes({});
         },
         1003},
        {"not listening",
         [&] {
             world_.SetEchoes({{world_.SimulatorAddress(), std::chrono::milliseconds(0)}});
             sim().StopListening();
         },
         1002},
    };
    for (const auto& c : cases) {
        c.set();
        int supported = -1, needs = -1;
        // Each entry point returns the same code, and supported is cleared to 0 on failure.
        EXPECT_EQ(session_.CheckModel(supported), c.code) << c.what;
        EXPECT_EQ(supported, 0) << c.what;
        EXPECT_EQ(session_.CompareVersions(needs), c.code) << c.what;
        EXPECT_EQ(session_.SendFirmware(), c.code) << c.what;
    }
    // Nothing reaches the simulator while the printer is out of reach.
    EXPECT_TRUE(NewRequests().empty());
}

TEST_F(SessionTest, CurrentVersionsFlagsAndListsFollowThePrinter) {
    // The simulator's table: main 1.02.0003, actuators 1.00.0001, message and
    // test print 1.00.0000, four heads 1.00.0002 and no special heads, LCD
    // 1.00.0004.
    VfxRecipe recipe;
    // The package matches the table entry for entry, so any flag comes from how the printer's
    // entries fold into current versions.
    recipe.versions = {0x01020003, 0x01000001, 0x01000000, 0x01000000, 0x01000002, 0x01000004};
    const struct {
        const char* what;
        std::map<std::uint16_t, std::uint32_t> entries;
        ComponentVersions current;
        ComponentFlags flags;
    } cases[] = {
        // Without special heads the head version is 0: the head part is new.
        {"defaults", {}, {0x01020003, 0x01000001, 0x01000000, 0x01000000, 0, 0x01000004}, {0, 0, 0, 0, 1, 0}},
        {"six equal heads", {{0x0604, 0x01000002}, {0x0605, 0x01000002}},
         {0x01020003, 0x01000001, 0x01000000, 0x01000000, 0x01000002, 0x01000004}, {0, 0, 0, 0, 0, 0}},
        {"a special head differs", {{0x0604, 0x01000002}, {0x0605, 0x01000003}},
         {0x01020003, 0x01000001, 0x01000000, 0x01000000, 0, 0x01000004}, {0, 0, 0, 0, 1, 0}},
        {"actuator 3 differs", {{0x0202, 0x01000002}, {0x0604, 0x01000002}, {0x0605, 0x01000002}},
         {0x01020003, 0, 0x01000000, 0x01000000, 0x01000002, 0x01000004}, {0, 1, 0, 0, 0, 0}},
        {"older main and LCD", {{0x0100, 0x01020002}, {0x0700, 0x01000003}, {0x0604, 0x01000002}},
         {0x01020002, 0x01000001, 0x01000000, 0x01000000, 0, 0x01000003}, {1, 0, 0, 0, 1, 1}},
    };
    UsePackage(recipe);
    for (const auto& c : cases) {
        // Each case restarts from the default table so that entries set by an earlier case do not
        // carry over.
        sim().WithPrinter([&](qzsim::PrinterModel& m) { m.state.firmware = qzsim::PrinterState::DefaultFirmware(); });
        SetPrinterVersions(c.entries);
        int needs = -1;
        ASSERT_EQ(session_.CompareVersions(needs), 0) << c.what;
        EXPECT_EQ(session_.GetCurrentVersions(), c.current) << c.what;
        EXPECT_EQ(session_.GetPackageVersions(), recipe.versions) << c.what;
        EXPECT_EQ(session_.GetNeedsUpdateFlags(), c.flags) << c.what;
        // needs is 1 exactly when some flag is set.
        EXPECT_EQ(needs, c.flags == ComponentFlags{} ? 0 : 1) << c.what;
    }

    // The last case's lists.
    std::u16string names, versions;
    // These are the lists of the last case, flagged {1,0,0,0,1,1}: main 0x01020002, head 0 because
    // only one special head is set, and LCD 0x01000003 are each below the package.
    session_.MakeUpdateList(names, versions);
    EXPECT_EQ(names, u"    Main PCB firmware\r\n    Head firmware\r\n    LCD firmware\r\n");
    EXPECT_EQ(versions, u"1.02.0002 -> 1.02.0003\r\n0.00.0000 -> 1.00.0002\r\n1.00.0003 -> 1.00.0004\r\n");
    // The keep list holds the three unflagged components, each with equal versions on both sides.
    session_.MakeKeepList(names, versions);
    EXPECT_EQ(names, u"    Actuator firmware\r\n    Message data\r\n    Test print data\r\n");
    EXPECT_EQ(versions, u"1.00.0001 -> 1.00.0001\r\n1.00.0000 -> 1.00.0000\r\n1.00.0000 -> 1.00.0000\r\n");
}

TEST_F(SessionTest, VersionsAreComparedUnsigned) {
    VfxRecipe recipe;
    recipe.versions = {0x80000000, 0x01000001, 0x01000000, 0x01000000, 0, 0x01000004};
    UsePackage(recipe);
    // The package's main is 0x80000000: a printer at 0x7FFFFFFF is flagged, which a signed compare
    // would not do because it would read 0x80000000 as negative; an equal or higher printer
    // version is not flagged.
    for (const auto& [printer, flag] : {std::pair{0x7FFFFFFFu, 1}, {0x80000000u, 0}, {0x80000001u, 0}}) {
        SetPrinterVersions({{0x0100, printer}});
        int needs = -1;
        ASSERT_EQ(session_.CompareVersions(needs), 0);
        EXPECT_EQ(session_.GetNeedsUpdateFlags()[0], flag) << std::hex << printer;
        EXPECT_EQ(needs, flag) << std::hex << printer;
    }
}

TEST_F(SessionTest, AFailedReadKeepsTheCurrentVersions) {
    VfxRecipe recipe;
    recipe.versions = {0x01020004, 0x01000001, 0x01000000, 0x01000000, 0, 0x01000004};
    UsePackage(recipe);
    int needs = -1;
    // The printer's main 0x01020003 is below the package's 0x01020004, so the first comparison
    // needs an update.
    ASSERT_EQ(session_.CompareVersions(needs), 0);
    const ComponentVersions before = session_.GetCurrentVersions();
    ASSERT_EQ(needs, 1);

    // The printer is updated meanwhile, but its answer carries status 14.
    SetPrinterVersions({{0x0100, 0x01020004}});
    sim().WithPrinter([](qzsim::PrinterModel& m) { m.switches.versionsStatus = 14; });
    // A positive status is returned as it is, and current versions and flags stay from the last
    // good read, although the printer now holds the new main version.
    EXPECT_EQ(session_.CompareVersions(needs), 14);
    EXPECT_EQ(session_.GetCurrentVersions(), before);
    EXPECT_EQ(session_.GetNeedsUpdateFlags(), (ComponentFlags{1, 0, 0, 0, 0, 0}));

    // A negative code returns before the package is read: the package
    // versions stay those of the last comparison, every flag is 0.
    VfxRecipe other = recipe;
    other.versions[5] = 0x01000009;
    UsePackage(other, "other.vfx");
    // Read as a signed 32-bit value, 0xFFFFFF21 is -223, since 0x100000000 - 0xFFFFFF21 = 0xDF =
    // 223.
    sim().WithPrinter([](qzsim::PrinterModel& m) { m.switches.versionsStatus = 0xFFFFFF21; });
    EXPECT_EQ(session_.CompareVersions(needs), -223);
    EXPECT_EQ(needs, 0);
    EXPECT_EQ(session_.GetCurrentVersions(), before);
    EXPECT_EQ(session_.GetPackageVersions(), recipe.versions);
    // Unlike the positive code, a negative one clears every flag and sets needs to 0.
    EXPECT_EQ(session_.GetNeedsUpdateFlags(), ComponentFlags{});

    sim().WithPrinter([](qzsim::PrinterModel& m) { m.switches.versionsStatus.reset(); });
    // With the override removed the read succeeds: main 0x01020004 now equals the package, and
    // other.vfx, now read, brings LCD 0x01000009, above the printer's 0x01000004.
    EXPECT_EQ(session_.CompareVersions(needs), 0);
    EXPECT_EQ(needs, 1);
    EXPECT_EQ(session_.GetCurrentVersions()[0], 0x01020004u);
    EXPECT_EQ(session_.GetNeedsUpdateFlags(), (ComponentFlags{0, 0, 0, 0, 0, 1}));
}

TEST_F(SessionTest, DemoComparesAgainstVersionZeroPointOneWithoutARequest) {
    demo_ = true;
    VfxRecipe recipe;
    recipe.versions.fill(kDemoPrinterVersion);
    UsePackage(recipe, "same.vfx");
    int needs = -1;
    // Demo gives every component kDemoPrinterVersion, so a package at that version needs nothing.
    EXPECT_EQ(session_.CompareVersions(needs), 0);
    EXPECT_EQ(needs, 0);
    ComponentVersions demo;
    demo.fill(kDemoPrinterVersion);
    EXPECT_EQ(session_.GetCurrentVersions(), demo);

    // Only the test print part is raised, and the test expects 0x00010001 to be above the demo
    // version, so only its flag is set.
    recipe.versions[3] = 0x00010001;
    UsePackage(recipe, "newer.vfx");
    EXPECT_EQ(session_.CompareVersions(needs), 0);
    EXPECT_EQ(needs, 1);
    EXPECT_EQ(session_.GetNeedsUpdateFlags(), (ComponentFlags{0, 0, 0, 1, 0, 0}));

    // The set is left as it is.
    PrinterVersionSet set;
    set.fill(7);
    // In demo, ReadPrinterVersions returns 0 without touching the set, and the 7s show that no
    // entry was written.
    EXPECT_EQ(session_.ReadPrinterVersions(set), 0);
    EXPECT_EQ(set[0], 7u);
    EXPECT_TRUE(NewRequests().empty());
}

}  // namespace
}  // namespace firmware::testing::session_test
