/*
 * Tests IOemUni against FakeDriver and the logging page path. The tests cover exact method names,
 * holding and releasing the published driver interface, the hook table, the PDEV's start state,
 * render defaults, command callbacks and moving an open page in ResetPDEV. Page-path calls are
 * checked by taking the log's length before a call and reading only what comes after, because the
 * log keeps growing across tests. Device pairs EnablePDEV with DisablePDEV, so each test's PDEV
 * ends with its scope.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "drvcommon/oemdev.h"
#include "fakes.h"
#include "oemuni.h"

extern "C" const char* QzPagePathLog();

namespace drvrender {
namespace {

using testing::FakeDriver;
using testing::HostPdev;

struct Released {
    // Object ends the object's life through Release, not delete.
    void operator()(IOemUni* p) const { p->Release(); }
};
using Object = std::unique_ptr<IOemUni, Released>;

Object MakeObject() { return Object(new IOemUni()); }

// Lines of the page-path log added since `mark`.
std::string LogSince(std::size_t mark) { return std::string(QzPagePathLog()).substr(mark); }
// The mark is the log's current length; LogSince cuts everything before it.
std::size_t LogMark() { return std::strlen(QzPagePathLog()); }

// A device object with the plug-in's PDEV and a default private block.
class Device {
public:
    explicit Device(IOemUni& uni) {
        // The host device object points at this Device's own dev, so EnablePDEV reads these
        // defaults.
        SetDefaultOEMDev(dev, DefaultsFor::Render);
        host.devobj.pOEMDM = &dev;
        win::DEVINFO info;
        void* pdev = nullptr;
        EXPECT_EQ(uni.EnablePDEV(&host.devobj, nullptr, 0, nullptr, 0, nullptr, sizeof info, &info,
                                 nullptr, &pdev),
                  win::S_OK);
        host.devobj.pdevOEM = pdev;
        uni_ = &uni;
    }
    // Disables through the object it was built on, so the Object must be declared before any
    // Device.
    ~Device() { uni_->DisablePDEV(&host.devobj); }
    OEMPDEV& pdev() { return *PdevOf(&host.devobj); }

    OEMDEV dev;
    HostPdev host;

private:
    IOemUni* uni_;
};

TEST(RenderObject, ImplementedMethodsByExactName) {
    Object uni = MakeObject();
    for (const char* name :
         {"CommandCallback", "Compression", "DisableDriver", "DisablePDEV", "DriverDMS", "DevMode",
          "DownloadFontHeader", "DownloadCharGlyph", "EnablePDEV", "EnableDriver", "FilterGraphics",
          "GetInfo", "HalftonePattern", "ImageProcessing", "MemoryUsage", "OutputCharStr", "ResetPDEV",
          "SendFontCmd", "TextOutAsBitmap", "TTYGetInfo", "TTDownloadMethod", "WritePrinter"})
        EXPECT_EQ(uni->GetImplementedMethod(name), win::S_OK) << name;
    // Matching is exact: a case change, a trailing space, the empty name and
    // PublishDriverInterface all give S_FALSE.
    for (const char* name : {"PublishDriverInterface", "writeprinter", "", "WritePrinter "})
        EXPECT_EQ(uni->GetImplementedMethod(name), win::S_FALSE) << name;
    EXPECT_EQ(uni->GetImplementedMethod(nullptr), win::S_FALSE);
}

TEST(RenderObject, PublishedInterfaceIsHeldOnceAndReleased) {
    FakeDriver refusing;
    refusing.answersDriverUni = false;
    FakeDriver driver;
    {
        Object uni = MakeObject();
        // A refused query leaves no reference held: refs stays 1 and driver() stays null.
        EXPECT_EQ(uni->PublishDriverInterface(&refusing), win::E_FAIL);
        EXPECT_EQ(refusing.refs, 1);
        EXPECT_EQ(uni->driver(), nullptr);

        EXPECT_EQ(uni->PublishDriverInterface(&driver), win::S_OK);
        EXPECT_EQ(driver.refs, 2);
        EXPECT_EQ(driver.queries, 1);
        // Publishing the same driver again neither queries nor adds a reference.
        EXPECT_EQ(uni->PublishDriverInterface(&driver), win::S_OK);
        EXPECT_EQ(driver.queries, 1);
        EXPECT_EQ(driver.refs, 2);

        EXPECT_EQ(uni->DisableDriver(), win::S_OK);
        // DisableDriver releases the reference; a later publish takes one again.
        EXPECT_EQ(driver.refs, 1);
        EXPECT_EQ(uni->PublishDriverInterface(&driver), win::S_OK);
        EXPECT_EQ(driver.refs, 2);
    }
    EXPECT_EQ(driver.refs, 1);  // the last Release dropped it
}

TEST(RenderObject, EnableDriverListsTheHookTable) {
    Object uni = MakeObject();
    win::DRVENABLEDATA ded;
    ASSERT_EQ(uni->EnableDriver(0x00020000, sizeof ded, &ded), win::S_OK);
    EXPECT_EQ(ded.iDriverVersion, 0x00010000u);
    // The count is asserted first, so the loop below never reads past the table.
    ASSERT_EQ(ded.c, 29u);
    const std::vector<win::ULONG> expected = {12, 13, 19, 18, 20, 23, 14, 15, 16, 17, 31, 33, 32, 24, 35,
                                              34, 58, 57, 26, 27, 28, 53, 47, 37, 69, 70, 74, 71, 68};
    std::vector<win::ULONG> indexes;
    for (win::ULONG i = 0; i < ded.c; ++i) {
        indexes.push_back(ded.pdrvfn[i].iFunc);
        EXPECT_NE(ded.pdrvfn[i].pfn, nullptr);
    }
    EXPECT_EQ(indexes, expected);
}

TEST(RenderObject, EnablePdevSetsIcmAndStartState) {
    Object uni = MakeObject();
    win::DEVINFO info;
    info.flGraphicsCaps = 0x1;
    HostPdev host;
    void* pdev = nullptr;
    ASSERT_EQ(uni->EnablePDEV(&host.devobj, nullptr, 0, nullptr, 0, nullptr, sizeof info, &info, nullptr, &pdev),
              win::S_OK);
    ASSERT_NE(pdev, nullptr);
    host.devobj.pdevOEM = pdev;
    // The caller's existing bit is kept, and one more bit is added to it.
    EXPECT_EQ(info.flGraphicsCaps, 0x02000001u);
    const OEMPDEV& p = *static_cast<OEMPDEV*>(pdev);
    EXPECT_EQ(p.firstBand, 1);
    EXPECT_EQ(p.pageEnded, 0);
    EXPECT_EQ(p.platenId, 0);
    EXPECT_EQ(p.processParam, nullptr);
    EXPECT_EQ(p.sink, nullptr);
    EXPECT_EQ(p.transferWriter, nullptr);
    EXPECT_EQ(p.jobParam.jobName[0], 0);
    EXPECT_EQ(uni->DisablePDEV(&host.devobj), win::S_OK);
    EXPECT_EQ(host.devobj.pdevOEM, nullptr);
}

TEST(RenderObject, DevModeWritesTheRenderDefaults) {
    Object uni = MakeObject();
    OEMDEV dev;
    // Filling with 0xAA shows which fields DevMode wrote rather than left.
    std::memset(&dev, 0xAA, sizeof dev);
    win::OEMDMPARAM param;
    param.pOEMDMOut = &dev;
    ASSERT_EQ(uni->DevMode(win::OEMDM_DEFAULT, &param), win::S_OK);
    EXPECT_EQ(dev.whiteEnhance, 2);
    EXPECT_EQ(dev.finishingFluid, 0);
    EXPECT_EQ(dev.fileOutputPort, 0);  // no printer
}

TEST(RenderObject, CommandCallbacks) {
    Object uni = MakeObject();
    Device device(*uni);
    auto call = [&](win::DWORD id) {
        int result = 99;
        EXPECT_EQ(uni->CommandCallback(&device.host.devobj, id, 0, nullptr, &result), win::S_OK) << id;
        EXPECT_EQ(result, 0) << id;
    };
    device.pdev().printParam.resolution = {7, 7};
    // Id 199 changes neither the platen nor the resolution, while 200 and 245 store the id itself
    // as platenId.
    call(199);
    EXPECT_EQ(device.pdev().platenId, 0);
    EXPECT_EQ(device.pdev().printParam.resolution.xMode, 7);
    call(200);
    EXPECT_EQ(device.pdev().platenId, 200);
    call(245);
    EXPECT_EQ(device.pdev().platenId, 245);

    struct Row {
        std::int32_t resolution;
        RESOLUTION modes;
    };
    const Row rows[] = {{1, {3, 3}}, {2, {3, 4}}, {3, {3, 0}}, {4, {3, 3}}, {0, {0, 0}}, {9, {0, 0}}};
    for (win::DWORD id : {100u, 105u, 108u, 110u, 111u}) {
        for (const Row& r : rows) {
            device.dev.resolution = r.resolution;
            device.pdev().printParam.resolution = {7, 7};
            // Each of these ids recomputes the modes from dev.resolution, so {7, 7} must be
            // replaced by the row's expected pair.
            call(id);
            EXPECT_EQ(device.pdev().printParam.resolution.xMode, r.modes.xMode) << id << " " << r.resolution;
            EXPECT_EQ(device.pdev().printParam.resolution.yMode, r.modes.yMode) << id << " " << r.resolution;
        }
    }

    // The page end reaches the page path only once the host has published.
    std::size_t mark = LogMark();
    call(21);
    EXPECT_EQ(LogSince(mark), "");
    FakeDriver driver;
    ASSERT_EQ(uni->PublishDriverInterface(&driver), win::S_OK);
    mark = LogMark();
    // After publishing, id 21 logs the end of page with the last platen set, 245.
    call(21);
    EXPECT_EQ(LogSince(mark), "end page platen=245\n");
    // Releases the driver before the local FakeDriver, declared after the Object, is destroyed.
    uni->DisableDriver();
}

TEST(RenderObject, ResetMovesTheOpenPage) {
    Object uni = MakeObject();
    Device oldDevice(*uni);
    Device newDevice(*uni);
    OEMPDEV& from = oldDevice.pdev();
    int a, b, c;
    // Addresses of locals serve only as distinct pointers to follow through the move.
    from.processParam = &a;
    from.sink = &b;
    from.transferWriter = &c;
    from.firstBand = 0;
    from.platenId = 203;
    std::strcpy(from.jobParam.jobName, "doc");
    const std::size_t mark = LogMark();
    EXPECT_EQ(uni->ResetPDEV(&oldDevice.host.devobj, &newDevice.host.devobj), win::S_OK);
    EXPECT_EQ(LogSince(mark), "page moved\n");
    const OEMPDEV& to = newDevice.pdev();
    EXPECT_EQ(to.processParam, &a);
    EXPECT_EQ(to.sink, &b);
    EXPECT_EQ(to.transferWriter, &c);
    EXPECT_EQ(to.firstBand, 0);
    EXPECT_EQ(to.platenId, 203);
    EXPECT_STREQ(to.jobParam.jobName, "doc");
    // The old PDEV is left empty, so the page is owned by one PDEV only.
    EXPECT_EQ(from.processParam, nullptr);
    EXPECT_EQ(from.sink, nullptr);
    EXPECT_EQ(from.transferWriter, nullptr);
    // Without a PDEV on one side nothing moves.
    HostPdev bare;
    // bare has no plug-in PDEV, so the call still succeeds and the new PDEV keeps what it holds.
    EXPECT_EQ(uni->ResetPDEV(&bare.devobj, &newDevice.host.devobj), win::S_OK);
    EXPECT_EQ(newDevice.pdev().processParam, &a);
    // The borrowed addresses are cleared before the Devices are destroyed, so DisablePDEV sees
    // none of them.
    newDevice.pdev().processParam = nullptr;
    newDevice.pdev().sink = nullptr;
    newDevice.pdev().transferWriter = nullptr;
}

TEST(RenderObject, UnimplementedSlots) {
    Object uni = MakeObject();
    // Slots the object lists but does not implement answer E_NOTIMPL, even with null arguments.
    EXPECT_EQ(uni->DriverDMS(nullptr, nullptr, 0, nullptr), win::E_NOTIMPL);
    EXPECT_EQ(uni->Compression(nullptr, nullptr, nullptr, 0, 0, nullptr), win::E_NOTIMPL);
    EXPECT_EQ(uni->TextOutAsBitmap(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, 0),
              win::E_NOTIMPL);
}

}  // namespace
}  // namespace drvrender
