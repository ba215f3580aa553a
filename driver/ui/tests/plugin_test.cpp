// The plug-in's COM frame, items, callbacks and sheets.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "doc_ui.h"
#include "live_objects.h"
#include "platform/fileversion.h"
#include "platform/registry.h"
#include "platform/root.h"
#include "platform/winerror.h"
#include "platform_testing/sysinfo_fakes.h"
#include "platform_testing/temp_root.h"
#include "plugin.h"
#include "plugin_strings.h"
#include "test_support.h"

// The COM exports are declared with C linkage so the tests can call them directly.
extern "C" win::HRESULT DllGetClassObject(win::REFCLSID, win::REFIID, void**);
extern "C" win::HRESULT DllCanUnloadNow();

namespace {

using namespace drvui_test;

// Releasing the factory leaves the caller with the only reference to the new object, which it must
// Release.
win::IPrintOemUI* MakePlugin() {
    void* factory = nullptr;
    EXPECT_EQ(DllGetClassObject(drvui::CLSID_OEMUI, win::IID_IClassFactory, &factory), win::S_OK);
    void* object = nullptr;
    EXPECT_EQ(static_cast<win::IClassFactory*>(factory)->CreateInstance(nullptr, win::IID_IPrintOemUI, &object),
              win::S_OK);
    static_cast<win::IClassFactory*>(factory)->Release();
    return static_cast<win::IPrintOemUI*>(object);
}

TEST(Plugin, ClassFactoryAndUnloading) {
    void* p = nullptr;
    const win::CLSID other = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    EXPECT_EQ(DllGetClassObject(other, win::IID_IClassFactory, &p), win::CLASS_E_CLASSNOTAVAILABLE);
    // The right class but the wrong interface fails with E_NOINTERFACE and leaves the out pointer
    // null.
    EXPECT_EQ(DllGetClassObject(drvui::CLSID_OEMUI, win::IID_IPrintOemUI, &p), win::E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(DllCanUnloadNow(), win::S_OK);
    ASSERT_EQ(DllGetClassObject(drvui::CLSID_OEMUI, win::IID_IClassFactory, &p), win::S_OK);
    auto* factory = static_cast<win::IClassFactory*>(p);
    // A live factory alone is enough to keep the module from unloading.
    EXPECT_EQ(DllCanUnloadNow(), win::S_FALSE);
    void* object = nullptr;
    // A non-null outer object is refused, because aggregation is not supported.
    EXPECT_EQ(factory->CreateInstance(factory, win::IID_IPrintOemUI, &object), win::CLASS_E_NOAGGREGATION);
    factory->LockServer(1);
    factory->Release();
    // LockServer(1) keeps the module pinned after its factory is released.
    EXPECT_EQ(DllCanUnloadNow(), win::S_FALSE);  // the lock
    factory = nullptr;
    ASSERT_EQ(DllGetClassObject(drvui::CLSID_OEMUI, win::IID_IClassFactory, &p), win::S_OK);
    // A second factory's LockServer(0) balances the earlier lock, so unloading is allowed once
    // that factory is released as well.
    static_cast<win::IClassFactory*>(p)->LockServer(0);
    static_cast<win::IClassFactory*>(p)->Release();
    EXPECT_EQ(DllCanUnloadNow(), win::S_OK);
}

TEST(Plugin, GetInfo) {
    win::IPrintOemUI* ui = MakePlugin();
    win::DWORD value = 0;
    win::DWORD needed = 99;
    EXPECT_EQ(ui->GetInfo(win::OEMGI_GETSIGNATURE, &value, 4, &needed), win::S_OK);
    EXPECT_EQ(value, 0x4D534654u);
    EXPECT_EQ(ui->GetInfo(win::OEMGI_GETVERSION, &value, 4, &needed), win::S_OK);
    EXPECT_EQ(value, 1u);
    struct Case {
        win::DWORD mode;
        win::DWORD size;
        bool withNeeded;
        win::DWORD needed;
        std::uint32_t error;
    };
    // Each case gives the mode, the buffer size, whether a needed pointer is passed, the needed
    // value expected afterwards, and the last error: with a two-byte buffer needed reports 4, mode
    // 4 sets needed to 0, and the rest leave it at 99.
    const Case cases[] = {{2, 4, true, 99, 87}, {1, 4, false, 99, 87}, {4, 4, true, 0, 50}, {1, 2, true, 4, 122}};
    for (const Case& c : cases) {
        needed = 99;
        win::SetLastError(0);
        EXPECT_EQ(ui->GetInfo(c.mode, &value, c.size, c.withNeeded ? &needed : nullptr), win::E_FAIL);
        EXPECT_EQ(win::GetLastError(), c.error) << c.mode << "/" << c.size;
        EXPECT_EQ(needed, c.needed) << c.mode << "/" << c.size;
    }
    ui->Release();
}

// Unidrv's document items with a heap of the host.
struct Heap : win::OEMHEAP {
    // The heap hands out zeroed blocks owned by the Heap, so memory the plug-in allocates for its
    // items stays valid for the Heap's lifetime.
    Heap() { Alloc = &Take; }
    static void* Take(win::OEMHEAP* heap, std::size_t bytes) {
        auto& blocks = static_cast<Heap*>(heap)->blocks;
        // Growing the outer vector moves the inner vectors but not their buffers, so pointers
        // returned earlier remain valid.
        blocks.emplace_back(bytes, 0);
        return blocks.back().data();
    }
    std::vector<std::vector<unsigned char>> blocks;
};

TEST(Plugin, DocumentItems) {
    qz::testing::TempRoot root;
    win::IPrintOemUI* ui = MakePlugin();
    DevMode dm;
    Heap heap;
    const win::BYTE ids[] = {0, 5, 0, 6, 9, 12, 15, 0, 10, 3};
    std::vector<win::OPTITEM> items(std::size(ids));
    for (std::size_t k = 0; k < items.size(); ++k) items[k].DMPubID = ids[k];
    win::OEMCUIPPARAM p{};
    p.cbSize = sizeof p;
    p.pOEMDM = &dm.dev;
    p.pPublicDM = &dm.pub;
    p.hOEMHeap = &heap;
    p.pDrvOptItems = items.data();
    p.cDrvOptItems = static_cast<win::DWORD>(items.size());
    // The first call, made with no item buffer, only reports how many items the plug-in adds (1)
    // and adjusts Unidrv's items.
    ASSERT_EQ(ui->CommonUIProp(win::OEMCUIP_DOCPROP, &p), win::S_OK);
    EXPECT_EQ(p.cOEMOptItems, 1u);
    for (std::size_t k = 0; k < items.size(); ++k) {
        const bool visible = ids[k] == 12 || ids[k] == 15;
        // Only items with ids 12 and 15 stay visible, and only id 6 is disabled.
        EXPECT_EQ((items[k].Flags & win::OPTIF_HIDE) == 0, visible) << k;
        EXPECT_EQ((items[k].Flags & win::OPTIF_DISABLED) != 0, ids[k] == 6) << k;
    }
    // Items with id 0 are numbered in order of appearance, so positions 0, 2 and 7 get 0, 1 and 2.
    EXPECT_EQ(items[0].UserItemID, 0);
    EXPECT_EQ(items[2].UserItemID, 1);
    EXPECT_EQ(items[7].UserItemID, 2);
    EXPECT_EQ(drvui::ResolveLiveObject(dm.dev.docUIParam), &p);

    win::OPTITEM mine{};
    p.pOEMOptItems = &mine;
    // The second call, with a buffer, fills the plug-in's item and installs its callback.
    ASSERT_EQ(ui->CommonUIProp(win::OEMCUIP_DOCPROP, &p), win::S_OK);
    EXPECT_EQ(p.OEMCUIPCallback, &drvui::OEMDocUICallBack);
    EXPECT_EQ(mine.Level, 1);
    EXPECT_EQ(mine.Flags, win::OPTIF_COLLAPSE);
    EXPECT_EQ(mine.Sel, 1);
    ASSERT_NE(mine.pName, nullptr);
    EXPECT_EQ(std::u16string(mine.pName), u"CopyCount");
    // The name is expected in the most recent heap block.
    EXPECT_EQ(static_cast<void*>(mine.pName), static_cast<void*>(heap.blocks.back().data()));
    ASSERT_NE(mine.pOptType, nullptr);
    EXPECT_EQ(mine.pOptType->Type, win::TVOT_UDARROW);
    EXPECT_EQ(mine.pOptType->pOptParam[1].IconID, 0u);
    // The second option parameter of the up-down item carries 10000.
    EXPECT_EQ(mine.pOptType->pOptParam[1].lParam, 10000);

    win::SetLastError(0);
    // A mode other than the document and printer ones fails with last error 87.
    EXPECT_EQ(ui->CommonUIProp(3, &p), win::E_FAIL);
    EXPECT_EQ(win::GetLastError(), 87u);
    drvui::RemoveLiveObject(dm.dev.docUIParam);
    ui->Release();
}

// The driver-UI service records each DrvUpdateUISetting.
struct DriverUI final : win::IPrintOemDriverUI {
    win::HRESULT QueryInterface(win::REFIID iid, void** object) override {
        if (iid == win::IID_IPrintOemDriverUI || iid == win::IID_IUnknown) {
            *object = this;
            return win::S_OK;
        }
        return win::E_NOINTERFACE;
    }
    // Fixed counts: the service lives on the test's stack and is never freed through Release.
    win::ULONG AddRef() override { return 2; }
    win::ULONG Release() override { return 1; }
    win::HRESULT DrvUpdateUISetting(void*, win::OPTITEM* item, win::DWORD previous, win::DWORD mode) override {
        updates.push_back({item->DMPubID, item->Sel, previous, mode});
        return win::S_OK;
    }
    struct Update {
        win::BYTE id;
        win::LONG_PTR sel;
        win::DWORD previous, mode;
    };
    std::vector<Update> updates;
};

TEST(Plugin, ApplyPushesTheStoredCodes) {
    DevMode dm;
    DriverUI service;
    // The callback reaches the service through this live-object handle, which is removed before
    // the stack object goes away.
    dm.dev.driverUI = drvui::RegisterLiveObject(&service);
    dm.dev.resolution = 3;
    dm.dev.platenIndex = 5;
    dm.dev.userDefault = 1;
    dm.dev.pageFlags = 0x1002;
    std::vector<win::OPTITEM> items(3);
    items[0].DMPubID = win::DMPUB_PRINTQUALITY;
    items[1].DMPubID = win::DMPUB_FORMNAME;
    items[2].DMPubID = win::DMPUB_ICMMETHOD;
    win::OEMCUIPPARAM p{};
    p.pOEMDM = &dm.dev;
    p.pPublicDM = &dm.pub;
    p.pDrvOptItems = items.data();
    p.cDrvOptItems = 3;
    win::CPSUICBPARAM cb{};
    cb.Reason = win::CPSUICB_REASON_APPLYNOW;
    // Apply returns 0 and clears both pageFlags and userDefault.
    EXPECT_EQ(drvui::OEMDocUICallBack(&cb, &p), 0);
    EXPECT_EQ(dm.dev.pageFlags, 0);
    EXPECT_EQ(dm.dev.userDefault, 0);
    ASSERT_EQ(service.updates.size(), 3u);
    EXPECT_EQ(service.updates[0].sel, 3);
    EXPECT_EQ(service.updates[1].sel, 5);
    // Print quality gets resolution 3, the form gets platenIndex 5, and the ICM item gets 2, each
    // sent with previous 0 and mode 1.
    EXPECT_EQ(service.updates[2].sel, 2);
    for (const auto& u : service.updates) {
        EXPECT_EQ(u.previous, 0u);
        EXPECT_EQ(u.mode, 1u);
    }
    // Resolution 3 is expected to write 600 into both print-quality fields of the public devmode.
    EXPECT_EQ(dm.pub.dmPrintQuality, 600);
    EXPECT_EQ(dm.pub.dmYResolution, 600);
    drvui::RemoveLiveObject(dm.dev.driverUI);
}

TEST(Plugin, DocumentSheetInit) {
    qz::testing::TempRoot root;
    FakeLibrary lib;
    library = &lib;
    win::IPrintOemUI* ui = MakePlugin();
    DevMode dm;
    dm.param.dwFlags = win::DM_USER_DEFAULT;
    win::PROPSHEETUI_INFO info{};
    info.cbSize = sizeof info;
    info.Version = 0x0101;
    win::SetLastError(0);
    // Version 0x0101 is rejected with last error 87, and a null info fails too.
    EXPECT_EQ(ui->DocumentPropertySheets(&info, 0), win::E_FAIL);
    EXPECT_EQ(win::GetLastError(), 87u);
    EXPECT_EQ(ui->DocumentPropertySheets(nullptr, 0), win::E_FAIL);

    info.Version = win::PROPSHEETUI_INFO_VERSION;
    info.Reason = win::PROPSHEETUI_REASON_INIT;
    info.pfnComPropSheet = &ComPropSheet;
    info.lParamInit = reinterpret_cast<win::LPARAM>(&dm.param);
    // The next ring item is read before INIT so the test can check that INIT hands exactly that
    // item to the sheet.
    const win::OPTITEM* ringItem = drvui::NextRingItem();
    {
        // Reported OS version 10.0 here; with 5.0 below, the user-default bit is cleared instead
        // of set.
        qz::testing::ScopedOsVersion os(win::OSVERSIONINFOEXW{sizeof(win::OSVERSIONINFOEXW), 10, 0, 19045, 2, {}, 0, 0, 0, 1, 0});
        EXPECT_EQ(ui->DocumentPropertySheets(&info, 0), win::S_OK);
    }
    EXPECT_EQ(info.Result, 1u);
    ASSERT_EQ(lib.blocks[1].size(), 8u);
    win::OEMUIPSPARAM* stored = nullptr;
    // INIT stores the eight-byte record pointer in block 1, the same place the page reads it from.
    std::memcpy(&stored, lib.blocks[1].data(), 8);
    EXPECT_EQ(stored, &dm.param);
    EXPECT_EQ(std::u16string(lib.addedPage.pTabName), u"Main Setting");
    EXPECT_EQ(lib.addedPage.cbSize, 40);
    EXPECT_EQ(lib.addedPage.DlgTemplateID, 101);
    EXPECT_EQ(lib.addedItem.cbSize, 88);
    EXPECT_EQ(lib.addedItem.Level, 1);
    EXPECT_EQ(lib.addedItem.Flags, win::OPTIF_COLLAPSE);
    // pName holds an integer value rather than a pointer to text.
    EXPECT_EQ(reinterpret_cast<win::ULONG_PTR>(lib.addedItem.pName), 64831u);
    EXPECT_EQ(lib.addedItem.Sel, 1);
    EXPECT_EQ(lib.addedItem.DMPubID, 0);
    EXPECT_EQ(lib.added.pOptItem, ringItem);
    EXPECT_EQ(lib.added.cbSize, 128);
    EXPECT_EQ(lib.added.Flags, 1);
    EXPECT_EQ(std::u16string(lib.added.pCallerName), u"Kestova QZK-8n Printer Driver");
    EXPECT_EQ(std::u16string(lib.added.pOptItemName), u"QZK-8n Printer setting");
    EXPECT_EQ(lib.added.CallerVersion, 0x0100);
    EXPECT_EQ(lib.added.OptItemVersion, 0x0100);
    EXPECT_EQ(lib.added.cOptItem, 1);
    EXPECT_EQ(lib.added.cDlgPage, 1);
    EXPECT_EQ(lib.added.UserData, reinterpret_cast<win::ULONG_PTR>(&dm.param));
    EXPECT_EQ(lib.startPage, 10002);
    EXPECT_EQ(dm.dev.userDefault & 1, 1);
    {
        qz::testing::ScopedOsVersion os(win::OSVERSIONINFOEXW{sizeof(win::OSVERSIONINFOEXW), 5, 0, 2195, 2, {}, 0, 0, 0, 1, 0});
        ui->DocumentPropertySheets(&info, 0);
        EXPECT_EQ(dm.dev.userDefault & 1, 0);
    }
    // The ring wraps after 100 pages.
    for (int k = 0; k < 98; ++k) ui->DocumentPropertySheets(&info, 0);
    EXPECT_EQ(drvui::NextRingItem(), ringItem);

    // Other reasons.
    win::PROPSHEETUI_INFO_HEADER header{};
    info.Reason = win::PROPSHEETUI_REASON_GET_INFO_HEADER;
    ui->DocumentPropertySheets(&info, reinterpret_cast<win::LPARAM>(&header));
    EXPECT_EQ(std::u16string(header.pTitle), u"OEM UI Page");
    EXPECT_EQ(info.Result, 1u);
    win::SETRESULT_INFO result{};
    result.Result = 7;
    info.Reason = win::PROPSHEETUI_REASON_SET_RESULT;
    ui->DocumentPropertySheets(&info, reinterpret_cast<win::LPARAM>(&result));
    // SET_RESULT copies the result it is given into info.Result.
    EXPECT_EQ(info.Result, 7u);
    info.Reason = win::PROPSHEETUI_REASON_GET_ICON;
    ui->DocumentPropertySheets(&info, 0);
    EXPECT_EQ(info.Result, 0u);
    info.Reason = 77;
    ui->DocumentPropertySheets(&info, 0);
    // An unknown reason still reports 1 on the document sheet, while the printer sheet reports 0
    // for the same reason.
    EXPECT_EQ(info.Result, 1u);
    info.Reason = win::PROPSHEETUI_REASON_DESTROY;
    ui->DocumentPropertySheets(&info, 0);
    EXPECT_EQ(info.Result, 1u);

    // The printer sheet adds nothing.
    lib.calls.clear();
    info.Reason = win::PROPSHEETUI_REASON_INIT;
    EXPECT_EQ(ui->DevicePropertySheets(&info, 0), win::S_OK);
    EXPECT_EQ(info.Result, 1u);
    // INIT on the printer sheet succeeds without a single call to the library.
    EXPECT_TRUE(lib.calls.empty());
    info.Reason = 77;
    ui->DevicePropertySheets(&info, 0);
    EXPECT_EQ(info.Result, 0u);
    ui->Release();
    library = nullptr;
}

TEST(Plugin, Strings) {
    qz::testing::TempRoot root;
    char16_t buffer[5];
    // Id 209 fits the five-character buffer and returns 0.
    EXPECT_EQ(drvui::FindPluginString(209, buffer, 5, 1033), 0);
    EXPECT_EQ(std::u16string(buffer), u"Main");
    std::fill(std::begin(buffer), std::end(buffer), u'x');
    // An unknown id returns -100 and zeroes the whole buffer, overwriting the 'x' fill.
    EXPECT_EQ(drvui::FindPluginString(9999, buffer, 5, 1033), -100);
    for (char16_t c : buffer) EXPECT_EQ(c, 0);
    for (std::uint32_t id : {211u, 212u, 213u}) EXPECT_EQ(drvui::FindPluginString(id, buffer, 5, 1033), 0) << id;
    // A null window gives -101 for a known id but -100 for an unknown one, so the id is checked
    // first.
    EXPECT_EQ(drvui::SetPluginText(nullptr, 209, 1033), -101);
    EXPECT_EQ(drvui::SetPluginText(nullptr, 9999, 1033), -100);

    // A bare value of 10 reads back as 3082 and 9 as 1033, while a full value such as 1046 comes
    // back unchanged.
    const std::pair<std::uint32_t, std::uint16_t> cases[] = {{10, 3082}, {1046, 1046}, {9, 1033}};
    for (const auto& [stored, expected] : cases) {
        win::HKEY key = nullptr;
        // KEY_WOW64_32KEY puts the value in the 32-bit registry view.
        ASSERT_EQ(win::RegCreateKeyEx(win::HKEY_LOCAL_MACHINE, u"SOFTWARE\\Kestova\\QZK-8n Tools", 0,
                                      win::KEY_ALL_ACCESS | win::KEY_WOW64_32KEY, &key),
                  0u);
        const std::uint32_t v = stored;
        win::RegSetValueEx(key, u"SetupLangID", win::REG_DWORD, reinterpret_cast<const std::uint8_t*>(&v), sizeof v);
        win::RegCloseKey(key);
        EXPECT_EQ(drvui::ReadSetupLangID(), expected) << stored;
    }
}

// Every table: the fixed texts exactly, the tab name and the version word
// within their buffers, help texts within SetPluginText's buffer.
TEST(Plugin, StringTablesKeepTheirLimits) {
    // Eleven language tables, each checked with the same ids.
    const std::uint16_t languages[] = {1031, 1033, 1036, 1040, 1041, 1042, 1046, 1049, 1055, 2052, 3082};
    char16_t buffer[1024];
    for (std::uint16_t language : languages) {
        SCOPED_TRACE(language);
        ASSERT_EQ(drvui::FindPluginString(225, buffer, 1024, language), 0);
        EXPECT_EQ(std::u16string(buffer), u"ABCDEFGH");
        ASSERT_EQ(drvui::FindPluginString(317, buffer, 1024, language), 0);
        EXPECT_EQ(std::u16string(buffer), u"x ");
        ASSERT_EQ(drvui::FindPluginString(319, buffer, 1024, language), 0);
        EXPECT_EQ(std::u16string(buffer), u"%d %%");
        ASSERT_EQ(drvui::FindPluginString(209, buffer, 1024, language), 0);
        EXPECT_LE(std::u16string(buffer).size(), 30u);
        ASSERT_EQ(drvui::FindPluginString(210, buffer, 1024, language), 0);
        EXPECT_LE(std::u16string(buffer).size(), 20u);
        for (std::uint32_t id : {206u, 211u, 212u, 213u, 308u, 320u, 1130u}) {
            EXPECT_EQ(drvui::FindPluginString(id, buffer, 1024, language), 0) << id;
        }
        // Ids in this range may be missing from a table, and only those that are present have
        // their length checked.
        for (std::uint32_t id = 330; id < 370; ++id) {
            if (drvui::FindPluginString(id, buffer, 1024, language) == 0) {
                EXPECT_LE(std::u16string(buffer).size(), 599u) << id;
            }
        }
    }
}

TEST(Plugin, PrinterItemsListTheVersions) {
    qz::testing::TempRoot root;
    // A stamped langmon.dll in the system directory, 4.1.0.0.
    const auto system = qz::OsPath(win::GetSystemDirectory());
    std::filesystem::create_directories(system);
    {
        // Made at run time: a record the compiler folded into this program
        // would be the first its own version scan finds.
        volatile std::uint16_t major = 4;
        const qz::VersionRecord record = qz::MakeVersionRecord({major, 1, 0, 0}, qz::kVersionTypeLibrary);
        std::ofstream out(system / "langmon.dll", std::ios::binary);
        // A short header comes before the record, so a scan for it has to look past the file's
        // start.
        out << "MZ padding";
        out.write(reinterpret_cast<const char*>(&record), sizeof record);
    }
    win::IPrintOemUI* ui = MakePlugin();
    DevMode dm;
    Heap heap;
    std::vector<win::OPTITEM> unidrv(2);
    win::OEMCUIPPARAM p{};
    p.pOEMDM = &dm.dev;
    p.hOEMHeap = &heap;
    p.pDrvOptItems = unidrv.data();
    p.cDrvOptItems = 2;
    // The size query reports six items and hides both of Unidrv's items.
    ASSERT_EQ(ui->CommonUIProp(win::OEMCUIP_PRNPROP, &p), win::S_OK);
    EXPECT_EQ(p.cOEMOptItems, 6u);
    for (const auto& item : unidrv) EXPECT_NE(item.Flags & win::OPTIF_HIDE, 0u);
    std::vector<win::OPTITEM> mine(6);
    p.pOEMOptItems = mine.data();
    ASSERT_EQ(ui->CommonUIProp(win::OEMCUIP_PRNPROP, &p), win::S_OK);
    EXPECT_EQ(p.OEMCUIPCallback, &drvui::PrinterItemCallBack);
    EXPECT_EQ(std::u16string(mine[0].pName), u"Version of Driver DLLs");
    EXPECT_EQ(mine[0].Level, 1);
    // A heading at level 1 is followed by five entries at level 2, and the last one names the
    // stamped DLL and its version.
    for (int k = 1; k < 6; ++k) EXPECT_EQ(mine[static_cast<std::size_t>(k)].Level, 2);
    EXPECT_EQ(std::u16string(mine[5].pName), u"langmon.dll: Version 4.1.0.0");
    // A file that cannot be found yields an empty line.
    EXPECT_EQ(drvui::VersionLine(u"nothing-here.dll", false), u"");
    ui->Release();
}

}  // namespace
