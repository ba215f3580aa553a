// The device id: the bidirectional question over USB, one SNMP GET over the
// network, and the tables that turn their failures into library codes.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "bidi/device_id.h"
#include "bidi/network_transport.h"
#include "bidi/usb_transport.h"
#include "bidi_testing/usb_sim_fixture.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "platform_testing/net_fakes.h"
#include "platform_testing/temp_root.h"
#include "sim/snmp_agent.h"

namespace QzBidi::communications::win {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Runs fn under GuardedCall and returns the code left in a fresh record, 0 when fn returns
// normally.
std::int32_t CodeOf(const std::function<void()>& fn) {
    qzbidi_error_tag error{};
    GuardedCall(&error, fn);
    return error.code;
}

// ThrowBidiError turns a bidirectional-call result into an Error with no detail; several results
// share a code, so 232 and 13004 both give 1003, while 13002 and 13005 give -1.
TEST(DeviceIdTables, BidiResults) {
    const std::pair<std::uint32_t, std::int32_t> cases[] = {
        {50, 1002}, {232, 1003}, {13004, 1003}, {13000, 1006}, {13002, -1},
        {13005, -1}, {0x80070005u, 1004}, {87, 1008}, {1801, 1008}};
    for (const auto& [result, code] : cases) {
        try {
            ThrowBidiError(result);
        } catch (const Error& e) {
            EXPECT_EQ(e.Code(), code) << result;
            EXPECT_EQ(e.Detail(), nullptr);
        }
    }
}

// SnmpError returns, not throws, the Error for a status: 18 and 100 both give 1008, and 5 and 15
// give -1.
TEST(DeviceIdTables, SnmpStatuses) {
    const std::pair<std::uint32_t, std::int32_t> cases[] = {
        {2, 1007}, {18, 1008}, {100, 1008}, {104, 1003}, {108, 1003}, {5, -1}, {15, -1}};
    for (const auto& [status, code] : cases) {
        const Error e = SnmpError(status);
        EXPECT_EQ(e.Code(), code) << status;
        EXPECT_EQ(e.Detail(), nullptr);
    }
}

TEST(SnmpValueFromBer, EveryKind) {
    struct Case {
        Bytes ber;
        SnmpValueKind kind;
        std::function<void(const SnmpValue&)> check;
    };
    // is(x) reads the alternative of x's own type, so the literal type in each case decides what
    // must be stored.
    auto is = [](auto expected) {
        return [expected](const SnmpValue& v) { EXPECT_EQ(std::get<decltype(expected)>(v.value), expected); };
    };
    // Checks that nothing was stored, for kinds without a payload and for every rejected input.
    auto none = [](const SnmpValue& v) { EXPECT_TRUE(std::holds_alternative<std::monostate>(v.value)); };
    const Case cases[] = {
        {{0x02, 0x01, 0xFF}, SnmpValueKind::Integer, is(std::int32_t{-1})},
        {{0x02, 0x04, 0x7F, 0xFF, 0xFF, 0xFF}, SnmpValueKind::Integer, is(std::int32_t{0x7FFFFFFF})},
        {{0x04, 0x03, 0x41, 0x42, 0x43}, SnmpValueKind::OctetString, is(std::string("ABC"))},
        {{0x05, 0x00}, SnmpValueKind::Null, none},
        {{0x06, 0x03, 0x2B, 0x06, 0x01}, SnmpValueKind::ObjectId, is(std::vector<std::uint32_t>{1, 3, 6, 1})},
        {{0x06, 0x03, 0x2B, 0x94, 0x0B}, SnmpValueKind::ObjectId, is(std::vector<std::uint32_t>{1, 3, 2571})},
        {{0x40, 0x04, 0xC0, 0xA8, 0x00, 0x01}, SnmpValueKind::IpAddress, is(std::uint32_t{0x0100A8C0})},
        {{0x41, 0x01, 0x07}, SnmpValueKind::Counter, is(std::uint32_t{7})},
        {{0x42, 0x01, 0x07}, SnmpValueKind::Gauge, is(std::uint32_t{7})},
        {{0x43, 0x01, 0x07}, SnmpValueKind::TimeTicks, is(std::uint32_t{7})},
        {{0x41, 0x05, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}, SnmpValueKind::Counter, is(std::uint32_t{0xFFFFFFFF})},
        {{0x44, 0x02, 0x01, 0x02}, SnmpValueKind::Opaque, is(Bytes{1, 2})},
        {{0x46, 0x05, 0x01, 0x00, 0x00, 0x00, 0x05}, SnmpValueKind::Counter64, is(std::uint64_t{4294967301u})},
        {{0x47, 0x01, 0x07}, SnmpValueKind::Unsigned32, is(std::uint32_t{7})},
        {{0x80, 0x00}, SnmpValueKind::NoSuchObject, none},
        {{0x81, 0x00}, SnmpValueKind::NoSuchInstance, none},
        {{0x82, 0x00}, SnmpValueKind::Null, none},
        {{0x45, 0x01, 0x00}, SnmpValueKind::Null, none},
        // Contents that do not fit their kind, and broken lengths.
        {{0x02, 0x05, 0x01, 0x02, 0x03, 0x04, 0x05}, SnmpValueKind::Null, none},
        {{0x40, 0x03, 0x01, 0x02, 0x03}, SnmpValueKind::Null, none},
        {{0x04, 0x05, 0x41}, SnmpValueKind::Null, none},
        {{0x04}, SnmpValueKind::Null, none},
    };
    for (const Case& c : cases) {
        const SnmpValue v = SnmpValue::FromBer(c.ber);
        EXPECT_EQ(v.kind, c.kind) << ::testing::PrintToString(c.ber);
        // The value is checked only when the kind matches, so a wrong kind is reported once
        // instead of also failing inside std::get.
        if (v.kind == c.kind) c.check(v);
    }
}

// ---- USB ---------------------------------------------------------------------

class UsbDeviceIdTest : public testing::UsbSimFixture {
protected:
    // The device id hook is cleared before the base tear-down, so a spooler answer set by one test
    // never reaches the next.
    void TearDown() override {
        qz::spooler::SetDeviceIdHook(std::nullopt);
        UsbSimFixture::TearDown();
    }
    // A new connector is built for each call, so a test that asks twice goes through two separate
    // connectors.
    std::string DeviceId() { return UsbConnector(testing::kUsbQueue).GetDeviceId(); }
};

TEST_F(UsbDeviceIdTest, DeviceAnswersItsIdTwiceInOneProcess) {
    // The first answer is the simulator's default id; after SetDeviceId the same process must see
    // the new one.
    EXPECT_EQ(DeviceId(), qzsim::kDefaultDeviceId);
    device().SetDeviceId("MFG:Kestova;CMD:PCL;MDL:QZK-8n;");
    EXPECT_EQ(DeviceId(), "MFG:Kestova;CMD:PCL;MDL:QZK-8n;");
}

TEST_F(UsbDeviceIdTest, IdOutsideAsciiArrivesAsTheSameUtf8) {
    // The id ends in bytes above 0x7F, which must come back unchanged.
    const std::string id = "MFG:Kestova;CMD:HEP;MDL:QZK-8n \xCE\xA9;";
    device().SetDeviceId(id);
    EXPECT_EQ(DeviceId(), id);
}

TEST_F(UsbDeviceIdTest, AnswersOfTheSpoolerAreConverted) {
    // With a hook set, the spooler's UTF-16 answer is used: it must arrive as UTF-8, an empty
    // answer as an empty string, and the results 13004 and 50 as the offline and not-supported
    // codes.
    qz::spooler::SetDeviceIdHook(qz::spooler::DeviceIdAnswer{0, {u"MFG:Kestova;CMD:HEP;MDL:QZK-8n Ω;"}});
    EXPECT_EQ(DeviceId(), "MFG:Kestova;CMD:HEP;MDL:QZK-8n \xCE\xA9;");
    qz::spooler::SetDeviceIdHook(qz::spooler::DeviceIdAnswer{0, {}});
    EXPECT_EQ(DeviceId(), "");
    qz::spooler::SetDeviceIdHook(qz::spooler::DeviceIdAnswer{13004, {}});
    EXPECT_EQ(CodeOf([&] { DeviceId(); }), QZBIDI_ERROR_OFFLINE);
    qz::spooler::SetDeviceIdHook(qz::spooler::DeviceIdAnswer{50, {}});
    EXPECT_EQ(CodeOf([&] { DeviceId(); }), QZBIDI_ERROR_NOT_SUPPORTED);
}

TEST_F(UsbDeviceIdTest, AbsentDeviceIsOfflineBeforeTheQuestion) {
    qz::spooler::SetDeviceIdHook(qz::spooler::DeviceIdAnswer{0, {u"would be answered"}});
    // The hook would answer, but with the device marked absent the connector must report offline
    // before asking.
    SetPresent(false);
    EXPECT_EQ(CodeOf([&] { DeviceId(); }), QZBIDI_ERROR_OFFLINE);
}

// ---- SNMP ----------------------------------------------------------------------

class SnmpDeviceIdTest : public ::testing::Test {
protected:
    void SetUp() override {
        qzsim::SnmpAgent::Options options;
        // Port 0 lets the agent pick a free port; Start writes the chosen one into the tools
        // settings key so the network connector queries this agent.
        options.port = 0;
        options.community = "public";
        Start(options);
    }
    void TearDown() override {
        if (!agent_) return;
        agent_->Stop();
        for (const qzsim::Violation& v : agent_->TakeViolations()) ADD_FAILURE() << "agent violation " << v.name;
    }
    void Start(const qzsim::SnmpAgent::Options& options) {
        // Starting again stops the running agent first, and the new port overwrites the stored
        // one.
        if (agent_) agent_->Stop();
        agent_ = std::make_unique<qzsim::SnmpAgent>(options);
        agent_->Start();
        const std::uint32_t port = agent_->Port();
        // The port is stored as a 4-byte REG_DWORD taken from a 32-bit variable.
        SetValue(kSnmpPortValue, ::win::REG_DWORD, reinterpret_cast<const std::uint8_t*>(&port), 4);
    }
    static void SetValue(const char16_t* name, std::uint32_t type, const std::uint8_t* data, std::uint32_t size) {
        ::win::HKEY key = nullptr;
        // The key is opened in the 32-bit registry view.
        ASSERT_EQ(::win::RegCreateKeyEx(::win::HKEY_LOCAL_MACHINE, kToolsSettingsKey, 0,
                                        ::win::KEY_ALL_ACCESS | ::win::KEY_WOW64_32KEY, &key),
                  0u);
        ASSERT_EQ(::win::RegSetValueEx(key, name, type, data, size), 0u);
        ::win::RegCloseKey(key);
    }
    // Each call builds a new NetworkConnector for host, loopback by default.
    std::string DeviceId(const std::u16string& host = u"127.0.0.1") { return NetworkConnector(host).GetDeviceId(); }

    qz::testing::TempRoot root_;
    std::unique_ptr<qzsim::SnmpAgent> agent_;
};

TEST_F(SnmpDeviceIdTest, IdComesBackByteForByteTwice) {
    const std::string id = "MFG:Kestova;CMD:HEP;MDL:QZK-8n \xFF\xFE\x80;";
    // The id contains bytes above 0x7F; both calls must return them unchanged, one request each,
    // with the default community.
    agent_->SetDeviceId(id);
    EXPECT_EQ(DeviceId(), id);
    EXPECT_EQ(DeviceId(), id);
    EXPECT_EQ(agent_->Requests(), 2u);
    EXPECT_EQ(agent_->Communities(), (std::vector<std::string>{"public", "public"}));
}

TEST_F(SnmpDeviceIdTest, AnswersThatAreNoOctetStringAreOffline) {
    qzsim::SnmpSwitches silent;
    silent.noAnswer = true;
    agent_->SetSwitches(silent);
    EXPECT_EQ(CodeOf([&] { DeviceId(); }), QZBIDI_ERROR_OFFLINE);
    EXPECT_EQ(agent_->Requests(), 2u);  // the first try and one retry

    // Answers carrying no octet string, whether no-such-object, no-such-instance or an integer,
    // must give offline as well.
    for (bool qzsim::SnmpSwitches::*flag :
         {&qzsim::SnmpSwitches::noSuchObject, &qzsim::SnmpSwitches::noSuchInstance, &qzsim::SnmpSwitches::integerValue}) {
        qzsim::SnmpSwitches switches;
        switches.*flag = true;
        agent_->SetSwitches(switches);
        EXPECT_EQ(CodeOf([&] { DeviceId(); }), QZBIDI_ERROR_OFFLINE);
    }
}

TEST_F(SnmpDeviceIdTest, StrayDatagramsAndErrorStatusDoNotHideTheBinding) {
    // Under each of errorStatus5, wrongIdFirst and malformedFirst the connector must still return
    // the default id.
    for (bool qzsim::SnmpSwitches::*flag :
         {&qzsim::SnmpSwitches::errorStatus5, &qzsim::SnmpSwitches::wrongIdFirst, &qzsim::SnmpSwitches::malformedFirst}) {
        qzsim::SnmpSwitches switches;
        switches.*flag = true;
        agent_->SetSwitches(switches);
        EXPECT_EQ(DeviceId(), qzsim::kDefaultDeviceId);
    }
}

TEST_F(SnmpDeviceIdTest, CommunityIsASetting) {
    qzsim::SnmpAgent::Options options;
    options.port = 0;
    options.community = "secret2";
    // The agent is restarted with a community the connector does not send by default, so the next
    // query goes unanswered.
    Start(options);
    // The default community is not answered.
    EXPECT_EQ(CodeOf([&] { DeviceId(); }), QZBIDI_ERROR_OFFLINE);
    const std::u16string community = u"secret2";
    // The REG_SZ size counts the terminating null: 7 characters plus 1, times 2 bytes, is 16.
    SetValue(kSnmpCommunityValue, ::win::REG_SZ, reinterpret_cast<const std::uint8_t*>(community.c_str()),
             static_cast<std::uint32_t>((community.size() + 1) * sizeof(char16_t)));
    EXPECT_EQ(DeviceId(), qzsim::kDefaultDeviceId);
    // back() is the community of the latest request, showing the setting was sent instead of the
    // default.
    EXPECT_EQ(agent_->Communities().back(), "secret2");
}

TEST_F(SnmpDeviceIdTest, HostsThatDoNotResolveToIPv4) {
    // A host with no addresses gives the communication code, while a name resolving to loopback
    // reaches the agent.
    qz::testing::ScopedHostTable hosts({qz::net::HostEntry{"nowhere.test", {}}, qz::net::HostEntry{"printer.test", {"127.0.0.1"}}});
    EXPECT_EQ(CodeOf([&] { DeviceId(u"nowhere.test"); }), QZBIDI_ERROR_COMMUNICATION);
    EXPECT_EQ(DeviceId(u"printer.test"), qzsim::kDefaultDeviceId);
    EXPECT_EQ(FirstIPv4Text(nullptr), "");
}

TEST(SnmpMessage, NoticesOfTheQuery) {
    SnmpQueryStatus status;
    // Without a response the message number alone decides: 77 leaves the status Waiting and 108
    // marks it TimedOut.
    OnSnmpMessage(77, nullptr, status);
    EXPECT_EQ(status.state, SnmpQueryStatus::State::Waiting);
    OnSnmpMessage(108, nullptr, status);
    EXPECT_EQ(status.state, SnmpQueryStatus::State::TimedOut);
    qz::net::SnmpResponse empty;
    SnmpQueryStatus none;
    // A waiting message whose response has no bindings fails with kSnmpNoBinding.
    OnSnmpMessage(kSnmpMessageWaiting, &empty, none);
    EXPECT_EQ(none.state, SnmpQueryStatus::State::Failed);
    EXPECT_EQ(none.binding.error, kSnmpNoBinding);
    qz::net::SnmpResponse one;
    one.source = "127.0.0.1";
    // An error status of 5 does not reject the binding: it is still taken with its source address,
    // OID and decoded string.
    one.errorStatus = 5;
    one.bindings.push_back({{1, 3, 6}, {0x04, 0x01, 'x'}});
    SnmpQueryStatus got;
    OnSnmpMessage(kSnmpMessageWaiting, &one, got);
    EXPECT_EQ(got.state, SnmpQueryStatus::State::Received);
    EXPECT_EQ(got.binding.address, "127.0.0.1");
    EXPECT_EQ(got.binding.oid, (std::vector<std::uint32_t>{1, 3, 6}));
    EXPECT_EQ(std::get<std::string>(got.binding.value.value), "x");
}

}  // namespace
}  // namespace QzBidi::communications::win
