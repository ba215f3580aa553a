/*
 * Tests the USB device store itself: LoadStore reading every fixture field and writing it back
 * unchanged, an empty store with an owner-only folder when no file exists, StoreFromJson's
 * messages naming each faulty part, and a store that cannot be read. In that last case the error
 * LoadStore throws must start with the file's path and stay short. The same text must also come
 * back from ErrorDetail once SetupDiGetClassDevsW fails with ERROR_INVALID_DATA.
 */
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "platform/error_detail.h"
#include "store_fixture.h"
#include "win/setupapi.h"

namespace {

TEST(UsbStore, ReadsEveryField) {
    usbtest::StoreRoot root;
    qz::usb::Store store = qz::usb::LoadStore();
    ASSERT_EQ(store.controllers.size(), 2u);
    EXPECT_EQ(store.controllers[0].path, usbtest::kController1);
    EXPECT_EQ(store.controllers[0].rootHub, u"ROOT1");
    ASSERT_EQ(store.hubs.size(), 4u);
    ASSERT_EQ(store.hubs[0].ports.size(), 4u);
    EXPECT_EQ(store.hubs[0].ports[0].kind, qz::usb::HubPort::Kind::Empty);
    EXPECT_EQ(store.hubs[0].ports[1].kind, qz::usb::HubPort::Kind::Device);
    EXPECT_EQ(store.hubs[0].ports[2].kind, qz::usb::HubPort::Kind::Hub);
    EXPECT_EQ(store.hubs[0].ports[2].target, u"HUB-A");
    // Hub lookup ignores case, so "hub-a" finds HUB-A, unlike FindDevice below.
    EXPECT_EQ(store.FindHub(u"hub-a"), &store.hubs[1]);

    const qz::usb::Device* s1 = store.FindDevice(usbtest::kS1);
    ASSERT_NE(s1, nullptr);
    EXPECT_EQ(s1->vid, 0x1A2B);
    EXPECT_EQ(s1->pid, 1);
    EXPECT_EQ(s1->serial, u"S1");
    EXPECT_EQ(s1->languageIds, std::vector<std::uint16_t>{1033});
    EXPECT_TRUE(s1->present);
    ASSERT_EQ(s1->pipes.size(), 2u);
    EXPECT_EQ(s1->pipes[0].address, 0x81);
    EXPECT_EQ(s1->pipes[0].maxPacket, 512);
    ASSERT_TRUE(s1->printer);
    EXPECT_EQ(s1->printer->portName, u"USB001");
    EXPECT_EQ(s1->printer->interfacePath, usbtest::kS1Path);
    EXPECT_EQ(s1->printer->endpoint, "USB001.sock");
    // The endpoint is a bare file name, resolved under the root's usb folder.
    EXPECT_EQ(qz::usb::EndpointPath(*s1->printer), root.path() / "usb" / "USB001.sock");
    EXPECT_FALSE(s1->noParent);
    // isPresentType is zero when the JSON gives none; devices[1] is S2, which gives 7.
    EXPECT_FALSE(s1->isPresentType);

    EXPECT_EQ(store.devices[1].isPresentType, 7u);
    EXPECT_TRUE(store.devices[2].noParent);
    EXPECT_FALSE(store.devices[2].present);
    EXPECT_TRUE(store.devices[2].serial.empty());
    EXPECT_EQ(store.FindDevice(u"usb\\vid_1a2b&pid_0001\\s1"), nullptr);  // ids compare exactly

    // Written and read back, nothing changes.
    qz::usb::SaveStore(store);
    // The round trip is compared as JSON text, so every field counts.
    EXPECT_EQ(qz::usb::StoreToJson(qz::usb::LoadStore()), qz::usb::StoreToJson(store));
}

TEST(UsbStore, MissingFileIsEmptyAndFolderIsOwnerOnly) {
    qz::testing::TempRoot root;
    qz::usb::Store store = qz::usb::LoadStore();
    // With only a TempRoot there is no devices.json, and that loads as an empty store rather than
    // an error.
    EXPECT_TRUE(store.controllers.empty() && store.hubs.empty() && store.devices.empty());
    struct stat info {};
    ASSERT_EQ(::stat((root.path() / "usb").c_str(), &info), 0);
    // 0700 grants read, write and search to the owner only.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(UsbStore, FaultsAreNamed) {
    struct Case {
        const char* json;
        const char* names;
    };
    // Each input must throw std::runtime_error containing its phrase: 70000 exceeds the 65535 a
    // 16-bit vid can hold, "../x" is not a plain file name, and 7 is not a port record.
    const Case cases[] = {
        {"[1, 2", "not valid JSON"},
        {"[]", "top level"},
        {R"({"devices": [{"instance_id": "X", "pid": 1}]})", "\"vid\""},
        {R"({"devices": [{"instance_id": "X", "vid": 70000, "pid": 1}]})", "vid"},
        {R"({"devices": [{"instance_id": "X", "vid": 1, "pid": 1,
             "printer": {"port_name": "USB001", "interface_path": "p", "endpoint": "../x"}}]})",
         "plain file name"},
        {R"({"hubs": [{"name": "H", "ports": [7]}]})", "a port"},
        {R"({"controllers": [{"path": "C"}]})", "root_hub"},
        {"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["
         "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["
         "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[",
         "line 1: nesting deeper than 256 levels"},
    };
    for (const Case& c : cases) {
        try {
            qz::usb::StoreFromJson(c.json);
            // Reaching this line means nothing was thrown, so the case fails and reports its JSON.
            ADD_FAILURE() << c.json;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.names), std::string::npos) << e.what();
        }
    }
}

// A store that cannot be read is named by its path in every message that
// follows from it, and quoted by one short line at most.
TEST(UsbStore, AStoreThatCannotBeReadIsNamedInWhatFollows) {
    usbtest::StoreRoot root;
    const std::filesystem::path file = qz::usb::StoreDir() / "devices.json";
    const std::string where = "USB device store " + file.native() + ": ";
    const struct {
        const char* what;
        std::function<void()> damage;
        std::string starts;
        std::string ends;
    } cases[] = {
        {"a flipped byte",
         [&] { std::ofstream(file, std::ios::trunc) << R"({"devices": [{"instance_id"; "X"}]})"; },
         where + "not valid JSON ([json.exception.parse_error.101] parse error at line 1, column 28: syntax error "
                 "while parsing object separator - invalid literal; last read: '\"instance_id\";'; expected ':')",
         ""},
        {"a long string cut short",
         [&] { std::ofstream(file, std::ios::trunc) << R"({"devices": [{"instance_id": ")" << std::string(100000, 'x'); },
         where + "not valid JSON ([json.exception.parse_error.101] parse error at line 1, column 100031", "...)"},
        {"a folder",
         [&] {
             std::filesystem::remove(file);
             std::filesystem::create_directory(file);
         },
         where + "cannot read it: Is a directory", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // remove_all also clears the folder the previous case left behind, so each damage starts
        // with no file at all.
        std::filesystem::remove_all(file);
        c.damage();
        // In the first case the semicolon after "instance_id" is character 28, hence column 28. In
        // the second, a 30-character prefix plus 100000 x's put the end of input at column 100031,
        // and the long quote is cut so the message ends in "...)".
        try {
            qz::usb::LoadStore();
            ADD_FAILURE() << "read";
        } catch (const std::runtime_error& e) {
            const std::string words = e.what();
            EXPECT_TRUE(words.starts_with(c.starts) && words.ends_with(c.ends)) << words;
            // The message may run at most 250 characters past the path prefix, however large the
            // damaged text is.
            EXPECT_LT(words.size(), where.size() + 250);
        }
        // The failed load makes device enumeration fail as well, and ErrorDetail for that code
        // repeats the start of the store message.
        EXPECT_EQ(win::SetupDiGetClassDevsW(nullptr, nullptr, nullptr, win::DIGCF_ALLCLASSES), win::INVALID_HANDLE_VALUE);
        EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_DATA);
        EXPECT_TRUE(qz::ErrorDetail(win::ERROR_INVALID_DATA).starts_with(c.starts)) << qz::ErrorDetail(win::ERROR_INVALID_DATA);
    }
}

}  // namespace
