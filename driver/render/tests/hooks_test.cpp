/*
 * Tests the plug-in's hook table: each hook that EnableDriver returns must pass its call to the
 * host function of the same engine index that was handed to EnablePDEV, with the same arguments
 * and the same result. Each Host<Index, Fn> stands in for one host function: it appends its index
 * and its arguments, as words, to g_hostCalls and answers 0x500 + Index. Hosts lists them, and
 * HostFunctions builds the host's enable data from that list. HookTest::Enable must run before any
 * hook is called: it enables the PDEV with that data, points the surface at the host PDEV,
 * collects the hooks and clears the record. Further tests cover the brush hook that answers by
 * itself, a host function that is left out, and StartDoc's conversion of the document name and the
 * moment it stores it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "drvcommon/oemdev.h"
#include "fakes.h"
#include "oemuni.h"

namespace drvrender {
namespace {

using testing::HostPdev;
using Word = std::uintptr_t;

// Pointers go through reinterpret_cast and integers through static_cast, so arguments of mixed
// types can be compared as one vector of words.
template <typename T>
Word ToWord(T v) {
    if constexpr (std::is_pointer_v<T>)
        return reinterpret_cast<Word>(v);
    else
        return static_cast<Word>(v);
}
// The inverse of ToWord: it turns made-up words into arguments of each parameter type, and it
// turns 0x500 + Index into the host's result for any return type.
template <typename T>
T FromWord(Word w) {
    if constexpr (std::is_pointer_v<T>)
        return reinterpret_cast<T>(w);
    else
        return static_cast<T>(w);
}

// One recorded call of a host function: the engine index it was registered under and its arguments
// as words.
struct HostCall {
    win::ULONG index;
    std::vector<Word> args;
};
// A global, because Host::Function must be a plain function pointer with no state of its own. The
// tests clear it before each call they check.
std::vector<HostCall> g_hostCalls;
std::string g_nameAtStartDoc;

// Declared only. The partial specialization below splits the function pointer type into its return
// type R and its parameters A... .
template <win::ULONG Index, typename Fn>
struct Host;

// The host's function of engine index `Index`: records its arguments and
// answers a value of its own.
template <win::ULONG Index, typename R, typename... A>
struct Host<Index, R (*)(A...)> {
    using Fn = R (*)(A...);
    // Used by HostFunctions to fill DRVFN.iFunc, and by the tests to look up the matching hook.
    static constexpr win::ULONG index = Index;

    // For the StartDoc entry the answer is 0x500 + 35, which is the value the StartDoc tests
    // expect back from the hook.
    static R Function(A... a) {
        g_hostCalls.push_back({Index, {ToWord(a)...}});
        return FromWord<R>(0x500 + Index);
    }

    // Calls `hook` with distinct arguments, the first being `first`.
    template <std::size_t... I>
    static std::pair<R, std::vector<Word>> CallWith(win::PFN hook, Word first, std::index_sequence<I...>) {
        // Argument I > 0 gets 0x10 * (I + 1) + Index. For Index 35, for example, the second
        // argument is 0x43 and the third is 0x53. Every position of every function therefore gets
        // a different word, so a swapped or dropped argument shows up in the comparison.
        std::tuple<A...> args{FromWord<A>(I == 0 ? first : 0x10 * (I + 1) + Index)...};
        // These words are read back from the converted tuple rather than built from the raw
        // values, so any narrowing to a small parameter type also happens in the words the host
        // records.
        std::vector<Word> words{ToWord(std::get<I>(args))...};
        // The hook is cast to the host's own signature, and std::apply unpacks the tuple into that
        // call. The caller gets both the hook's result and the words it passed.
        return {std::apply(reinterpret_cast<Fn>(hook), args), words};
    }
    // index_sequence_for produces one index per parameter, which is what CallWith needs to number
    // the arguments.
    static std::pair<R, std::vector<Word>> Call(win::PFN hook, Word first) {
        return CallWith(hook, first, std::index_sequence_for<A...>{});
    }
    using First = std::tuple_element_t<0, std::tuple<A...>>;
};

using Hosts = std::tuple<
    Host<win::INDEX_DrvRealizeBrush, win::PFN_DrvRealizeBrush>,
    Host<win::INDEX_DrvDitherColor, win::PFN_DrvDitherColor>,
    Host<win::INDEX_DrvCopyBits, win::PFN_DrvCopyBits>, Host<win::INDEX_DrvBitBlt, win::PFN_DrvBitBlt>,
    Host<win::INDEX_DrvStretchBlt, win::PFN_DrvStretchBlt>, Host<win::INDEX_DrvTextOut, win::PFN_DrvTextOut>,
    Host<win::INDEX_DrvStrokePath, win::PFN_DrvStrokePath>, Host<win::INDEX_DrvFillPath, win::PFN_DrvFillPath>,
    Host<win::INDEX_DrvStrokeAndFillPath, win::PFN_DrvStrokeAndFillPath>,
    Host<win::INDEX_DrvPaint, win::PFN_DrvPaint>, Host<win::INDEX_DrvLineTo, win::PFN_DrvLineTo>,
    Host<win::INDEX_DrvStartPage, win::PFN_DrvStartPage>, Host<win::INDEX_DrvSendPage, win::PFN_DrvSendPage>,
    Host<win::INDEX_DrvEscape, win::PFN_DrvEscape>, Host<win::INDEX_DrvStartDoc, win::PFN_DrvStartDoc>,
    Host<win::INDEX_DrvEndDoc, win::PFN_DrvEndDoc>, Host<win::INDEX_DrvNextBand, win::PFN_DrvNextBand>,
    Host<win::INDEX_DrvStartBanding, win::PFN_DrvStartBanding>,
    Host<win::INDEX_DrvQueryFont, win::PFN_DrvQueryFont>,
    Host<win::INDEX_DrvQueryFontTree, win::PFN_DrvQueryFontTree>,
    Host<win::INDEX_DrvQueryFontData, win::PFN_DrvQueryFontData>,
    Host<win::INDEX_DrvQueryAdvanceWidths, win::PFN_DrvQueryAdvanceWidths>,
    Host<win::INDEX_DrvFontManagement, win::PFN_DrvFontManagement>,
    Host<win::INDEX_DrvGetGlyphMode, win::PFN_DrvGetGlyphMode>,
    Host<win::INDEX_DrvStretchBltROP, win::PFN_DrvStretchBltROP>,
    Host<win::INDEX_DrvPlgBlt, win::PFN_DrvPlgBlt>,
    Host<win::INDEX_DrvTransparentBlt, win::PFN_DrvTransparentBlt>,
    Host<win::INDEX_DrvAlphaBlend, win::PFN_DrvAlphaBlend>,
    Host<win::INDEX_DrvGradientFill, win::PFN_DrvGradientFill>>;

// The host's enable data: every function of Hosts except `missing`.
std::vector<win::DRVFN> HostFunctions(win::ULONG missing = 0) {
    std::vector<win::DRVFN> fns;
    // Folds over a default-constructed Hosts tuple. Only the type of each element matters: it
    // supplies index and Function. Every host whose index is not `missing` is added.
    std::apply([&](auto... h) {
        ((decltype(h)::index != missing
              ? fns.push_back({decltype(h)::index, reinterpret_cast<win::PFN>(&decltype(h)::Function)})
              : void()),
         ...);
    }, Hosts{});
    return fns;
}

// Each test calls Enable first. TearDown disables the PDEV and releases the object that the member
// initializer created with new.
class HookTest : public ::testing::Test {
protected:
    // The steps have to run in this order. The host table must exist before EnablePDEV, pdevOEM
    // and dhpdev must be set before any hook is called, and the record is cleared last so that
    // calls made while enabling do not count.
    void Enable(win::ULONG missing = 0) {
        // hostFns_ is a member, so the array that hostData.pdrvfn points to stays alive for the
        // whole test and not only during EnablePDEV.
        hostFns_ = HostFunctions(missing);
        win::DRVENABLEDATA hostData;
        hostData.c = static_cast<win::ULONG>(hostFns_.size());
        hostData.pdrvfn = hostFns_.data();
        win::DEVINFO info;
        void* pdev = nullptr;
        ASSERT_EQ(uni_->EnablePDEV(&host_.devobj, nullptr, 0, nullptr, 0, nullptr, sizeof info, &info, &hostData,
                                   &pdev),
                  win::S_OK);
        // Later calls that go through devobj, PdevOf among them, find the plug-in's PDEV through
        // this field.
        host_.devobj.pdevOEM = pdev;
        // Hooks whose first parameter is a SURFOBJ* reach the host PDEV through the surface's
        // dhpdev.
        surface_.dhpdev = &host_;
        win::DRVENABLEDATA plugin;
        ASSERT_EQ(uni_->EnableDriver(0, sizeof plugin, &plugin), win::S_OK);
        // Copied into hooks_ so that HookOf can search the table later.
        hooks_.assign(plugin.pdrvfn, plugin.pdrvfn + plugin.c);
        g_hostCalls.clear();
    }
    void TearDown() override {
        uni_->DisablePDEV(&host_.devobj);
        uni_->Release();
    }
    // Linear search by engine index. It returns nullptr when the plug-in offers no hook for that
    // index.
    win::PFN HookOf(win::ULONG index) const {
        for (const win::DRVFN& fn : hooks_)
            if (fn.iFunc == index) return fn.pfn;
        return nullptr;
    }
    // The first argument is the one CallWith does not make up. Hooks that take a SURFOBJ* get the
    // test's surface, which leads to host_, and every other hook gets host_'s address.
    template <typename H>
    Word FirstArgument() {
        if constexpr (std::is_same_v<typename H::First, win::SURFOBJ*>)
            return reinterpret_cast<Word>(&surface_);
        else
            return reinterpret_cast<Word>(&host_);
    }
    // The name as the StartDoc hook stored it in the plug-in PDEV's job parameters.
    char* JobName() { return PdevOf(&host_.devobj)->jobParam.jobName; }
    // The third argument, 42, is the value the tests later find among the host's recorded
    // arguments.
    win::BOOL StartDoc(const char16_t* name) {
        // The hook keeps the name; the host receives the same pointer.
        auto hook = reinterpret_cast<win::PFN_DrvStartDoc>(HookOf(win::INDEX_DrvStartDoc));
        return hook(&surface_, const_cast<char16_t*>(name), 42);
    }

    IOemUni* uni_ = new IOemUni();
    HostPdev host_;
    win::SURFOBJ surface_;
    std::vector<win::DRVFN> hostFns_;
    std::vector<win::DRVFN> hooks_;
};

// check runs once for each Host in Hosts, clearing the record before every call.
TEST_F(HookTest, EveryHookReachesTheHostFunctionWithItsArguments) {
    Enable();
    std::apply([&](auto... h) {
        auto check = [&](auto host) {
            using H = decltype(host);
            SCOPED_TRACE(H::index);
            g_hostCalls.clear();
            // StartDoc cannot go through CallWith, because a made-up word would be passed where
            // the hook reads the name.
            if constexpr (H::index == win::INDEX_DrvStartDoc) {
                // Its name must be readable: called with a real one.
                const char16_t name[] = u"doc";
                EXPECT_EQ(StartDoc(name), 0x500 + 35);
                ASSERT_EQ(g_hostCalls.size(), 1u);
                // The host receives &name[0] itself, so the hook passes the caller's pointer
                // through unchanged.
                EXPECT_EQ(g_hostCalls[0].args,
                          (std::vector<Word>{ToWord(&surface_), ToWord(&name[0]), 42}));
                return;
            }
            auto [result, args] = H::Call(HookOf(H::index), FirstArgument<H>());
            // The brush hook answers 1 by itself and never calls the host.
            if constexpr (H::index == win::INDEX_DrvRealizeBrush) {
                EXPECT_EQ(result, 1);
                EXPECT_TRUE(g_hostCalls.empty());
            } else {
                ASSERT_EQ(g_hostCalls.size(), 1u);
                EXPECT_EQ(g_hostCalls[0].index, H::index);
                EXPECT_EQ(g_hostCalls[0].args, args);
                // The result is compared as a word, which shows that the hook hands back the
                // host's answer unchanged.
                EXPECT_EQ(ToWord(result), Word{0x500 + H::index});
            }
        };
        (check(h), ...);
    }, Hosts{});
}

TEST_F(HookTest, MissingHostFunctionFailsWithoutACall) {
    // DrvPlgBlt is left out of the host's enable data. Its hook must then answer 0 without calling
    // anything.
    Enable(win::INDEX_DrvPlgBlt);
    using H = Host<win::INDEX_DrvPlgBlt, win::PFN_DrvPlgBlt>;
    auto [result, args] = H::Call(HookOf(H::index), FirstArgument<H>());
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(g_hostCalls.empty());
}

TEST_F(HookTest, StartDocKeepsTheNameInWindows1252) {
    Enable();
    const std::u16string longName(200, u'a');
    // A 200-character name is cut to 128 characters, with the terminator at index 128.
    EXPECT_EQ(StartDoc(longName.c_str()), 0x500 + 35);
    EXPECT_EQ(std::string(JobName()), std::string(128, 'a'));
    EXPECT_EQ(JobName()[128], 0);

    // U+00FC and U+00DF each become a single byte, 0xFC and 0xDF. The two CJK characters have no
    // such byte and each becomes '?'.
    StartDoc(u"Gr\u00FC\u00DFe");
    EXPECT_EQ(std::string(JobName()), "\x47\x72\xFC\xDF\x65");
    StartDoc(u"\u65E5\u672C");
    EXPECT_EQ(std::string(JobName()), "??");

    g_hostCalls.clear();
    EXPECT_EQ(StartDoc(nullptr), 0x500 + 35);
    EXPECT_EQ(std::string(JobName()), "??");
    ASSERT_EQ(g_hostCalls.size(), 1u);
    // args[2] is the third argument that StartDoc passes.
    EXPECT_EQ(g_hostCalls[0].args[2], 42u);
}

// The probe reads the stored name at the moment the host is called. That shows the hook stores the
// name before it forwards the call, not after.
TEST_F(HookTest, StartDocStoresTheNameBeforeTheHostRuns) {
    Enable();
    // The host's DrvStartDoc sees the name already kept.
    static char* jobName = nullptr;
    jobName = JobName();
    static std::string seen;
    struct Probe {
        static win::BOOL Fn(win::SURFOBJ*, char16_t*, win::DWORD) {
            seen = jobName;
            return 1;
        }
    };
    // Replaces the entry that the StartDoc hook calls through, so the probe runs in the host's
    // place, as the expectation below requires.
    PdevOf(&host_.devobj)->unidrv[14] = reinterpret_cast<win::PFN>(&Probe::Fn);
    StartDoc(u"report.png");
    EXPECT_EQ(seen, "report.png");
}

}  // namespace
}  // namespace drvrender
