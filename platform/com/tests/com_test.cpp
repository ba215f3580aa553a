/*
 * Tests the component base: GUIDs in text and byte form, the HRESULT helpers, the interface table
 * layout, and the Server loader working against a test plug-in module and a module without the
 * exports. The Server tests follow the order a host uses: Load, get a factory or object, Release
 * every reference handed out, then CanUnloadNow and Unload. PluginLoaded checks the dynamic loader
 * itself, so a test can prove that an unload really unmapped the module.
 */
#include <dlfcn.h>

#include <cstring>

#include <gtest/gtest.h>

#include "platform/com.h"
#include "test_counter.h"

namespace {

using comtest::ICounter;
using comtest::kClassId;
using comtest::kIidCounter;

using qz::com::GuidToString;
using qz::com::ParseGuid;
using qz::com::Server;

// RTLD_NOLOAD returns a handle only when the module is already mapped, and never loads it; the
// dlclose drops the reference that this dlopen added, so the check itself never keeps the module
// loaded.
bool PluginLoaded() {
    void* module = dlopen(COM_TEST_PLUGIN, RTLD_NOW | RTLD_NOLOAD);
    if (!module) return false;
    dlclose(module);
    return true;
}

TEST(Guid, TextAndBytesAgree) {
    const char* text = "{6D6ABF26-9F38-11D1-882A-00C04FB961EC}";
    // Data1-3 are little-endian, so the group 6D6ABF26 is stored as 26 BF 6A 6D; the Data4 bytes
    // keep their written order.
    const std::uint8_t bytes[16] = {0x26, 0xBF, 0x6A, 0x6D, 0x38, 0x9F, 0xD1, 0x11,
                                    0x88, 0x2A, 0x00, 0xC0, 0x4F, 0xB9, 0x61, 0xEC};
    auto parsed = ParseGuid(text);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(std::memcmp(&*parsed, bytes, 16), 0);
    EXPECT_EQ(GuidToString(*parsed), text);
    EXPECT_EQ(qz::com::GuidToString16(*parsed), u"{6D6ABF26-9F38-11D1-882A-00C04FB961EC}");

    // Lower-case digits in the UTF-16 form parse to the same GUID.
    auto lower = ParseGuid(u"{6d6abf26-9f38-11d1-882a-00c04fb961ec}");
    ASSERT_TRUE(lower);
    EXPECT_EQ(*lower, *parsed);
}

TEST(Guid, MalformedTextIsRefused) {
    // Each text breaks exactly one rule: empty, no braces, one digit short, one digit extra, a
    // space for a hyphen, a non-hex 'G', or the wrong brackets.
    for (const char* text : {"", "6D6ABF26-9F38-11D1-882A-00C04FB961EC",
                             "{6D6ABF26-9F38-11D1-882A-00C04FB961E}",
                             "{6D6ABF26-9F38-11D1-882A-00C04FB961ECC}",
                             "{6D6ABF26 9F38-11D1-882A-00C04FB961EC}",
                             "{6D6ABF26-9F38-11D1-882A-00C04FB961EG}",
                             "(6D6ABF26-9F38-11D1-882A-00C04FB961EC)"})
        EXPECT_FALSE(ParseGuid(text)) << text;
}

TEST(Guid, WellKnownInterfaces) {
    EXPECT_EQ(GuidToString(win::IID_IUnknown), "{00000000-0000-0000-C000-000000000046}");
    EXPECT_EQ(GuidToString(win::IID_IClassFactory), "{00000001-0000-0000-C000-000000000046}");
    EXPECT_FALSE(win::IID_IUnknown == win::IID_IClassFactory);
}

TEST(HResult, Win32CodesAndTests) {
    // Code 5 goes in the low 16 bits, facility 7 in bits 16 and up, and bit 31 marks failure.
    EXPECT_EQ(static_cast<std::uint32_t>(win::HRESULT_FROM_WIN32(5)), 0x80070005u);
    EXPECT_EQ(win::HRESULT_FROM_WIN32(5), win::E_ACCESSDENIED);
    EXPECT_EQ(win::HRESULT_FROM_WIN32(0), win::S_OK);
    EXPECT_TRUE(win::SUCCEEDED(win::S_FALSE));
    EXPECT_TRUE(win::FAILED(win::E_NOINTERFACE));
    EXPECT_FALSE(win::FAILED(win::S_OK));
}

// The interface table is the Windows one: three IUnknown slots, then the
// factory's two, with no destructor slots.
TEST(Interfaces, SlotOrder) {
    struct Probe final : win::IClassFactory {
        win::HRESULT QueryInterface(win::REFIID, void**) override { return 10; }
        win::ULONG AddRef() override { return 11; }
        win::ULONG Release() override { return 12; }
        win::HRESULT CreateInstance(win::IUnknown*, win::REFIID, void**) override { return 13; }
        win::HRESULT LockServer(win::BOOL) override { return 14; }
    } probe;
    // The object's first word is its vtable pointer. Each slot returns 10 plus its index, so
    // calling the slots in turn proves the order QueryInterface, AddRef, Release, CreateInstance,
    // LockServer.
    void** table = *reinterpret_cast<void***>(&probe);
    using Fn = std::intptr_t (*)(void*, void*, void*, void*);
    for (int slot = 0; slot < 5; ++slot)
        EXPECT_EQ(reinterpret_cast<Fn>(table[slot])(&probe, nullptr, nullptr, nullptr), 10 + slot);
    // An interface object holds nothing but that vtable pointer.
    EXPECT_EQ(sizeof(win::IUnknown), sizeof(void*));
}

TEST(Server, MissingModuleAndExports) {
    Server server;
    EXPECT_EQ(server.Load("/nonexistent/plugin.dll"), win::HRESULT_FROM_WIN32(126));
    EXPECT_EQ(server.Load(COM_NOT_A_PLUGIN), win::HRESULT_FROM_WIN32(127));
    EXPECT_FALSE(server.loaded());
    // The out pointer starts non-null, so the test can see the failing call clear it.
    void* object = &server;
    EXPECT_EQ(server.CreateInstance(kClassId, win::IID_IUnknown, &object), win::E_UNEXPECTED);
    EXPECT_EQ(object, nullptr);
}

TEST(Server, ClassFactoryAnswers) {
    Server server;
    ASSERT_EQ(server.Load(COM_TEST_PLUGIN), win::S_OK);

    // The interface id passed as a class id names no class that the plug-in serves.
    void* out = &server;
    EXPECT_EQ(server.GetClassObject(kIidCounter, win::IID_IClassFactory, &out),
              win::CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(out, nullptr);

    struct Case {
        const win::IID& iid;
        win::HRESULT expected;
    };
    // The factory answers IUnknown and IClassFactory, but not the objects' own interface.
    for (const Case& c : {Case{win::IID_IUnknown, win::S_OK}, Case{win::IID_IClassFactory, win::S_OK},
                          Case{kIidCounter, win::E_NOINTERFACE}}) {
        out = &server;
        EXPECT_EQ(server.GetClassObject(kClassId, c.iid, &out), c.expected);
        if (c.expected == win::S_OK) {
            ASSERT_NE(out, nullptr);
            // Each reference handed out is released here; otherwise CanUnloadNow below would
            // report S_FALSE.
            static_cast<win::IUnknown*>(out)->Release();
        } else {
            EXPECT_EQ(out, nullptr);
        }
    }

    ASSERT_EQ(server.GetClassObject(kClassId, win::IID_IClassFactory, &out), win::S_OK);
    auto* factory = static_cast<win::IClassFactory*>(out);
    void* object = &server;
    // Passing the factory itself as the outer object asks for aggregation, which is refused.
    EXPECT_EQ(factory->CreateInstance(factory, win::IID_IUnknown, &object),
              win::CLASS_E_NOAGGREGATION);
    EXPECT_EQ(object, nullptr);
    factory->Release();
    EXPECT_EQ(server.CanUnloadNow(), win::S_OK);
}

TEST(Server, UnloadsOnlyWhenNothingLives) {
    Server server;
    ASSERT_EQ(server.Load(COM_TEST_PLUGIN), win::S_OK);
    ASSERT_TRUE(PluginLoaded());

    void* out = nullptr;
    ASSERT_EQ(server.CreateInstance(kClassId, kIidCounter, &out), win::S_OK);
    auto* counter = static_cast<ICounter*>(out);
    // The count includes factories, so 1 means only the counter object lives.
    EXPECT_EQ(counter->LiveObjects(), 1);  // the factory is gone again
    EXPECT_EQ(server.CanUnloadNow(), win::S_FALSE);
    // A live object keeps the module mapped. Unload refuses, and the object's code stays usable.
    EXPECT_FALSE(server.Unload());
    EXPECT_TRUE(server.loaded());
    EXPECT_TRUE(PluginLoaded());
    counter->Release();

    // A server lock alone keeps it.
    ASSERT_EQ(server.GetClassObject(kClassId, win::IID_IClassFactory, &out), win::S_OK);
    auto* factory = static_cast<win::IClassFactory*>(out);
    // The lock outlives the factory's release, so it alone holds the module.
    EXPECT_EQ(factory->LockServer(1), win::S_OK);
    factory->Release();
    EXPECT_EQ(server.CanUnloadNow(), win::S_FALSE);
    EXPECT_FALSE(server.Unload());

    ASSERT_EQ(server.GetClassObject(kClassId, win::IID_IClassFactory, &out), win::S_OK);
    factory = static_cast<win::IClassFactory*>(out);
    // Removing the only lock leaves nothing alive, so Unload succeeds and the loader no longer
    // finds the module.
    EXPECT_EQ(factory->LockServer(0), win::S_OK);
    factory->Release();
    EXPECT_EQ(server.CanUnloadNow(), win::S_OK);
    EXPECT_TRUE(server.Unload());
    EXPECT_FALSE(server.loaded());
    EXPECT_FALSE(PluginLoaded());
}

}  // namespace
