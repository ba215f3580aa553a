// qzrc's dialog templates: what a template holds, the faults it reports, and
// the stored layout's round trip.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "dialog_source.h"
#include "image_source.h"
#include "platform/resources.h"

namespace {

namespace style = qz::res::style;
using qz::res::ControlClass;

std::optional<qz::res::DialogTemplate> Parse(std::string_view json, std::vector<std::string>* errors = nullptr,
                                             const char* name = "101.json") {
    qzrc::Diagnostics diagnostics;
    auto result = qzrc::ParseDialogTemplate(name, json, diagnostics);
    if (errors != nullptr) {
        *errors = diagnostics.messages();
    }
    return result;
}

// Five controls: a default button, a text static, a hidden bitmap static with image 105, a static
// with id -1 and non-ASCII text, and a disabled horizontal scrollbar.
constexpr std::string_view kTemplate = R"({
  "id": 101, "caption": "QZK-8n File Viewer", "size": [400, 300], "fontSize": 9,
  "style": ["resizable", "minimizebox", "maximizebox", "acceptfiles", "sysmenu"],
  "controls": [
    {"id": 1, "class": "button", "rect": [340, 280, 50, 14], "style": ["default"], "text": "OK"},
    {"id": 4003, "class": "static", "rect": [7, 7, 120, 8], "text": "Job Name :"},
    {"id": 4072, "class": "static", "rect": [7, 20, 10, 10], "style": ["bitmap", "hidden"], "image": 105},
    {"id": -1, "class": "static", "rect": [7, 40, 10, 10], "text": "\u65e5\u672c"},
    {"id": 4050, "class": "scrollbar", "rect": [0, 0, 100, 10], "style": ["horz", "disabled"]}
  ] })";

TEST(DialogTemplateSource, ReadsEveryField) {
    const auto d = Parse(kTemplate);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->id, 101);
    EXPECT_EQ(d->caption, u"QZK-8n File Viewer");
    EXPECT_EQ(d->width, 400);
    EXPECT_EQ(d->height, 300);
    EXPECT_EQ(d->fontSize, 9);
    // The five window styles listed together must come to 0x1F.
    EXPECT_EQ(d->style, 0x1Fu);
    ASSERT_EQ(d->controls.size(), 5u);
    EXPECT_EQ(d->controls[0].controlClass, ControlClass::Button);
    EXPECT_EQ(d->controls[0].style, style::kDefault);
    EXPECT_EQ(d->controls[0].x, 340);
    EXPECT_EQ(d->controls[0].height, 14);
    EXPECT_EQ(d->controls[1].text, u"Job Name :");
    EXPECT_EQ(d->controls[2].style, style::kBitmap | style::kHidden);
    EXPECT_EQ(d->controls[2].image, 105);
    // An id of -1 is kept as its 16-bit form, 0xFFFF.
    EXPECT_EQ(d->controls[3].id, 0xFFFF);
    EXPECT_EQ(d->controls[3].text, u"\u65e5\u672c");
    EXPECT_EQ(d->controls[4].style, style::kHorz | style::kDisabled);
}

TEST(DialogTemplateSource, StoredLayoutRoundTrips) {
    const auto d = Parse(kTemplate);
    ASSERT_TRUE(d);
    // Encoding and then decoding must give back a template equal in every field.
    const auto bytes = qz::res::EncodeDialogTemplate(*d);
    const auto back = qz::res::DecodeDialogTemplate(std::as_bytes(std::span(bytes)));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, *d);
    // Cut short anywhere, or with a byte to spare, it is refused.
    for (std::size_t n : {std::size_t{0}, std::size_t{5}, bytes.size() - 1}) {
        // The length is printed with a failure, so that an accepted short buffer can be
        // identified.
        EXPECT_FALSE(qz::res::DecodeDialogTemplate(std::as_bytes(std::span(bytes.data(), n)))) << n;
    }
    // A single trailing zero byte is refused too, so the decoder accepts only the exact length.
    auto longer = bytes;
    longer.push_back(0);
    EXPECT_FALSE(qz::res::DecodeDialogTemplate(std::as_bytes(std::span(longer))));
}

// A faulty template and a fragment that the first reported message must contain.
struct Fault {
    const char* json;
    const char* message;
};

class DialogTemplateFaults : public ::testing::TestWithParam<Fault> {};

// Parsing must fail, and its first message must contain the fragment and begin with the file name.
// rfind with position 0 only matches at the start.
TEST_P(DialogTemplateFaults, AreReported) {
    std::vector<std::string> errors;
    EXPECT_FALSE(Parse(GetParam().json, &errors));
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.front().find(GetParam().message), std::string::npos) << errors.front();
    EXPECT_EQ(errors.front().rfind("101.json", 0), 0u) << errors.front();
}

// The last case breaks the JSON on its third line, so the message must carry 101.json:3. Tests are
// named by index because the messages are not valid test names.
INSTANTIATE_TEST_SUITE_P(
    Cases, DialogTemplateFaults,
    ::testing::Values(
        Fault{R"({"id": 101, "size": [1, 1], "controls": [], "colour": 3})", "unknown key 'colour'"},
        Fault{R"({"id": 101, "size": [1, 1], "controls": [{"id": 1, "class": "slider", "rect": [0,0,1,1]}]})",
              "unknown class 'slider'"},
        Fault{R"({"id": 101, "size": [1, 1], "controls": [{"id": 1, "class": "static", "rect": [0,0,1,1], "style": ["default"]}]})",
              "unknown style 'default'"},
        Fault{R"({"id": 101, "size": [1, 1], "style": ["modal"], "controls": []})", "unknown style 'modal'"},
        Fault{R"({"id": 101, "size": [1, 1], "controls": [{"id": 1, "class": "static", "rect": [0,0,1]}]})",
              "array of 4 integers"},
        Fault{R"({"id": 101, "size": [1, 1], "controls": [{"id": 1, "class": "static", "rect": [0,0,1,1], "size": 3}]})",
              "controls[0] (id 1): unknown key 'size'"},
        Fault{R"({"id": 101, "size": [1, 1], "controls": [{"id": 1, "class": "static", "rect": [0,0,1,1], "style": ["bitmap"]}]})",
              "needs 'image'"},
        Fault{R"({"id": 101, "size": [1, 1], "controls": [{"id": 1, "class": "static", "rect": [0,0,1,1], "image": 3}]})",
              "'image' needs the style"},
        Fault{R"({"id": 101, "size": [1, 1], "controls": [{"id": 7, "class": "static", "rect": [0,0,1,1]},
                                                           {"id": 7, "class": "button", "rect": [0,0,1,1]}]})",
              "id 7 is used twice"},
        Fault{R"({"id": 102, "size": [1, 1], "controls": []})", "differs from the file name"},
        Fault{R"({"id": 101, "controls": []})", "'size' is missing"},
        Fault{"{\"id\": 101,\n \"size\": [1, 1],\n \"controls\": [,]}", "101.json:3: error: not valid JSON"}),
    [](const ::testing::TestParamInfo<Fault>& info) { return "Fault" + std::to_string(info.index); });

}  // namespace

namespace {

// Writes the bytes under the test temp directory in qzrc_png, creating the folder as needed. The
// file name carries the resource id the compiler reads.
std::filesystem::path WriteFile(const std::string& name, const std::string& bytes) {
    const auto path = std::filesystem::path(::testing::TempDir()) / "qzrc_png" / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// The signature, then an IHDR chunk of a 2 x 1 picture (the rest is not
// read by the compiler).
const std::string kPngStart = std::string("\x89PNG\r\n\x1a\n", 8) + std::string("\0\0\0\x0dIHDR", 8) +
                              std::string("\0\0\0\x02\0\0\0\x01", 8) + std::string(5, '\0');

// 105.png is stored under RT_BITMAP, id 105, language neutral, with all of its bytes kept.
TEST(PngResources, StoredByTheIdOfTheirName) {
    qzrc::Diagnostics diagnostics;
    qzrc::ResourceSet set;
    qzrc::AddPngResource(WriteFile("105.png", kPngStart), qz::res::RT_BITMAP, set, diagnostics);
    EXPECT_FALSE(diagnostics.hasErrors());
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(set.begin()->first, (qzrc::ResourceKey{qz::res::RT_BITMAP, 105, qz::res::kLanguageNeutral}));
    EXPECT_EQ(set.begin()->second.size(), kPngStart.size());
}

TEST(PngResources, FaultsAreReported) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;
    };
    std::string zeroWidth = kPngStart;
    // Bytes 16 to 19 hold the big-endian width (00 00 00 02), so clearing byte 19 makes the width
    // 0 and the picture invalid.
    zeroWidth[19] = '\0';
    // A GIF and a zero-width PNG fail as images. A name that is not a number, 0 and 65536 fail as
    // resource ids.
    for (const Case& c : {Case{"100.png", "GIF89a", "not a PNG image"}, Case{"101.png", zeroWidth, "not a PNG image"},
                          Case{"logo.png", kPngStart, "the file name must be the resource id"},
                          Case{"0.png", kPngStart, "the file name must be the resource id"},
                          Case{"65536.png", kPngStart, "the file name must be the resource id"}}) {
        qzrc::Diagnostics diagnostics;
        qzrc::ResourceSet set;
        qzrc::AddPngResource(WriteFile(c.name, c.bytes), qz::res::RT_ICON, set, diagnostics);
        ASSERT_TRUE(diagnostics.hasErrors()) << c.name;
        EXPECT_NE(diagnostics.messages().front().find(c.message), std::string::npos) << diagnostics.messages().front();
        // A refused file adds nothing to the set.
        EXPECT_TRUE(set.empty());
    }
}

}  // namespace
