// The exports: no-handle answers, the version, Fault 1's early checks,
// transfer mode 1, and exceptions from the stages.
#include <dlfcn.h>

#include <cstring>
#include <functional>

#include "page_fixture.h"

namespace rasterprep::testing {
namespace {

TEST_F(PageTest, NoHandleGetsTheBadHandleCodes) {
    const BITMAPINFOHEADER header = Header(kWidth, 1);
    std::vector<std::uint8_t> rows(kWidth * 4, 0);
    // Handles 0 and -1 both count as no handle. Each export has its own code: -20 for close, -21
    // for the three band forms and -23 for end page.
    for (const YMHandle none : {YMHandle{0}, YMHandle{-1}}) {
        SCOPED_TRACE(none);
        EXPECT_EQ(CloseYMImgProcessParam(none), -20);
        EXPECT_EQ(YMImgProcess(none, rows.data(), &header, 0, 0, 0), -21);
        EXPECT_EQ(YMImgProcess_RGBA(none, rows.data(), &header, 0, 0, 0), -21);
        EXPECT_EQ(YMImgProcess_RGBA_SP(none, rows.data(), rows.data(), &header, 0, 0, 0), -21);
        EXPECT_EQ(YMEndPage(none, 0), -23);
    }
    // None of these calls reaches a stage or the host.
    EXPECT_TRUE(stages.log().empty());
    EXPECT_TRUE(host.calls().empty());
}

TEST(Exports, InterfaceVersionIsFour) { EXPECT_EQ(GetInfoVersion(), 4); }

// Whatever the job header writer would refuse is refused before anything
// goes out, in this order.
TEST_F(PageTest, HeaderInputsAreCheckedBeforeTheFirstWrite) {
    struct Case {
        const char* name;
        std::function<void(YMJobParam&)> change;
        std::int32_t code;
    };
    // The expected codes fix the check order. Stream mode comes before head move mode. Head move
    // mode comes before compression and before the job name. The job name comes before the platen
    // name.
    const Case cases[] = {
        {"head move mode 2", [](YMJobParam& j) { j.headMoveMode = 2; }, -426},
        {"and compression 3",
         [](YMJobParam& j) {
             j.headMoveMode = 2;
             j.compression = 3;
         },
         -460},
        {"compression -1", [](YMJobParam& j) { j.compression = -1; }, -460},
        {"stream mode 2 and head move mode 2",
         [](YMJobParam& j) {
             j.streamMode = 2;
             j.headMoveMode = 2;
         },
         -445},
        {"head move mode -1 and an unterminated job name",
         [](YMJobParam& j) {
             j.headMoveMode = -1;
             std::memset(j.jobName, 'a', sizeof j.jobName);
         },
         -426},
        {"unterminated job name and a 33-byte platen name",
         [](YMJobParam& j) {
             std::memset(j.jobName, 'a', sizeof j.jobName);
             kit::SetText(j.platen.name, std::string(33, 'p'));
         },
         -432},
        {"33-byte platen name", [](YMJobParam& j) { kit::SetText(j.platen.name, std::string(33, 'p')); }, -443},
        {"unterminated platen name", [](YMJobParam& j) { std::memset(j.platen.name, 'p', sizeof j.platen.name); }, -443},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A separate host for each case, so an empty calls() shows that a refused open sent
        // nothing.
        kit::CaptureHost quiet;
        kit::Records r = kit::HostPreset();
        c.change(r.job);
        std::int32_t code = 0;
        // A refused open returns -1 and gives its reason only through the error pointer.
        EXPECT_EQ(OpenYMImgProcessParam(&r.job, &r.print, kWidth, quiet.user(), quiet.callback(), &code), -1);
        EXPECT_EQ(code, c.code);
        EXPECT_TRUE(quiet.calls().empty());
    }
    EXPECT_EQ(stages.Count("writer.WriteJobHeader"), 0u);
}

TEST_F(PageTest, LongestNamesAndEveryValidModeAreAccepted) {
    for (std::int32_t mode = 0; mode <= 2; ++mode) {
        SCOPED_TRACE(mode);
        kit::Records r = kit::HostPreset();
        // A 128-byte job name and a 32-byte platen name are accepted, whereas the 33-byte platen
        // name above is refused.
        kit::SetText(r.job.jobName, std::string(128, 'j'));
        kit::SetText(r.job.platen.name, std::string(32, 'p'));
        // Compression takes 0, 1 and 2. Head move mode and stream mode take only 0 and 1, through
        // mode % 2.
        r.job.compression = mode;
        r.job.headMoveMode = mode % 2;
        r.job.streamMode = mode % 2;
        std::int32_t code = 0;
        const YMHandle handle = OpenYMImgProcessParam(&r.job, &r.print, kWidth, host.user(),
                                                      host.callback(), &code);
        ASSERT_NE(handle, -1) << code;
        EXPECT_EQ(CloseYMImgProcessParam(handle), 0);
    }
}

TEST_F(PageTest, TransferModeOneGivesOnlyTheHeaderOnlyStreamAHeader) {
    struct Case {
        std::int32_t target;
        std::vector<std::string> headers;
        std::size_t streams;
    };
    // Target 1 makes three streams and writes one job header, on stream 0. Target 2 makes two
    // streams and writes none.
    const Case cases[] = {
        {1, {"writer.WriteJobHeader stream=0 block={0,6,-1,2,1,0} yMode=0 blocks=0 layers=2"}, 3},
        {2, {}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        kit::StandIns local;
        kit::CaptureHost quiet;
        kit::Records r = kit::HostPreset();
        kit::SetColourWhite(r);
        r.print.whiteColorPause = 1;
        r.print.transferMode = 1;
        r.print.outputTarget = c.target;
        std::int32_t code = 0;
        const YMHandle handle =
            OpenYMImgProcessParam(&r.job, &r.print, kWidth, quiet.user(), quiet.callback(), &code);
        ASSERT_NE(handle, -1) << code;
        EXPECT_EQ(local.Log("writer.WriteJobHeader"), c.headers);
        // Even with no graphics block, end page and close succeed, and WriteEndCommand runs with
        // blocks=0.
        EXPECT_EQ(YMEndPage(handle, 0), 0);
        EXPECT_EQ(CloseYMImgProcessParam(handle), 0);
        // Everything made is released; nothing follows the header.
        EXPECT_EQ(local.Count("writer.ReleaseStream"), c.streams);
        EXPECT_EQ(local.Count("encoder.make"), 2u);
        EXPECT_EQ(local.Count("encoder[0].Release") + local.Count("encoder[1].Release"), 2u);
        EXPECT_EQ(local.Log("writer.WriteEndCommand"),
                  std::vector<std::string>{"writer.WriteEndCommand blocks=0 streams=" +
                                           std::to_string(c.streams) + " preview=0"});
        // Only target 1 sends anything to the host: the header on stream 0.
        EXPECT_EQ(quiet.Texts(), c.target == 1 ? std::vector<std::string>{"0:header"}
                                               : std::vector<std::string>{});
    }
}

TEST_F(PageTest, BadAllocFromAStageBecomesMinus29) {
    {
        kit::StandIns local;
        // A bad_alloc thrown from engine set-up comes back as -29, and the engine that was already
        // made is still released.
        local.Throw("engine.SetUp");
        EXPECT_EQ(Open(), -1);
        EXPECT_EQ(error, -29);
        EXPECT_EQ(local.Count("engine.Release"), 1u);   // made, so released
    }
    {
        kit::StandIns local;
        // A throw while the header is being written releases the stream and the engine before the
        // open returns.
        local.Throw("writer.WriteJobHeader");
        EXPECT_EQ(Open(), -1);
        EXPECT_EQ(error, -29);
        EXPECT_EQ(local.Count("writer.ReleaseStream"), 1u);
        EXPECT_EQ(local.Count("engine.Release"), 1u);
    }
    {
        kit::StandIns local;
        const YMHandle handle = OpenPage();
        // A throw inside a band fails that band and the page, but the next band still returns 0.
        local.Throw("engine.MakeBlockData");
        EXPECT_EQ(Band(handle, 0, 4), -29);
        EXPECT_TRUE(Record(handle).pageFailed);
        EXPECT_EQ(Band(handle, 4, 4), 0);
        local.Throw("engine.DrainChoke");
        EXPECT_EQ(YMEndPage(handle, 0), 0);   // the page had already failed
        EXPECT_EQ(CloseYMImgProcessParam(handle), 0);
    }
    {
        kit::StandIns local;
        const YMHandle handle = OpenPage();
        // On a sound page, end page returns the drain's throw as -29. Close returns a throw from
        // stream release the same way and still releases the engine.
        local.Throw("engine.DrainChoke");
        EXPECT_EQ(YMEndPage(handle, 0), -29);
        local.Throw("writer.ReleaseStream");
        EXPECT_EQ(CloseYMImgProcessParam(handle), -29);
        EXPECT_EQ(local.Count("engine.Release"), 1u);
    }
}

// The library file exports the C interface and nothing else.
TEST(Exports, SharedLibraryExportsOnlyTheCInterface) {
    void* library = dlopen(RASTERPREP_DLL, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    // Each of the seven C entry points must resolve by its plain name.
    for (const char* name : {"GetInfoVersion", "OpenYMImgProcessParam", "CloseYMImgProcessParam",
                             "YMImgProcess", "YMImgProcess_RGBA", "YMImgProcess_RGBA_SP",
                             "YMEndPage"}) {
        EXPECT_NE(dlsym(library, name), nullptr) << name;
    }
    // A function of the core, by its C++ name, stays inside.
    EXPECT_EQ(dlsym(library, "_ZN10rasterprep10PlaneCountEii"), nullptr);
    using Version = std::int32_t (*)();
    // Calling through the looked-up pointer shows that the export answers 4, the same as the
    // linked call.
    const auto version = reinterpret_cast<Version>(dlsym(library, "GetInfoVersion"));
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version(), 4);
    dlclose(library);
}

}  // namespace
}  // namespace rasterprep::testing
