// The "Advanced" button of the settings page with the real advdlg.dll and the
// generated colour list in the driver directory: what the dialog is told,
// what its OK stores at Apply, what its Cancel leaves, and a user's script.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QImage>
#include <QString>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "drvcommon/oemdev.h"
#include "envhelpers/envhelpers.h"
#include "platform/root.h"
#include "platform_testing/temp_root.h"
#include "props_host.h"
#include "ui/controls.h"
#include "ui/propsheet.h"
#include "ui_testing/ui_testing.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kPublicSize = 220;  // the public DEVMODEW before OEMDEV

std::vector<std::uint8_t> ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::int32_t Int32At(const std::vector<std::uint8_t>& devmode, std::size_t oemdevOffset) {
    std::int32_t v = 0;
    std::memcpy(&v, devmode.data() + kPublicSize + oemdevOffset, sizeof v);
    return v;
}

void SetInt32At(std::vector<std::uint8_t>& devmode, std::size_t oemdevOffset, std::int32_t v) {
    std::memcpy(devmode.data() + kPublicSize + oemdevOffset, &v, sizeof v);
}

// The device mode without the tokens of the run's live objects (driverUI and
// docUIParam), which every run of the sheet in one process gives anew.
std::vector<std::uint8_t> WithoutRunTimeFields(std::vector<std::uint8_t> devmode) {
    if (devmode.size() == kPublicSize + OEMDEV_SIZE) {
        std::memset(devmode.data() + kPublicSize + offsetof(OEMDEV, driverUI), 0, sizeof(OEMDEV::driverUI));
        std::memset(devmode.data() + kPublicSize + offsetof(OEMDEV, docUIParam), 0, sizeof(OEMDEV::docUIParam));
    }
    return devmode;
}

// The advanced values as the page stores them: where each lands in OEMDEV.
struct Stored {
    const char* name;
    std::size_t offset;
    std::int32_t value;
};

// Controls of the page and of the advanced dialog.
constexpr int kInkList = 1069;
constexpr int kBackgroundBlack = 1060;
constexpr int kRes1200 = 1096;
constexpr int kRes900 = 1098;
constexpr int kAdvanced = 1067;
constexpr int kTransparent = 1002;
constexpr int kColourList = 1003;
constexpr int kCustom = 1004;
constexpr int kTolerance = 1012;
constexpr int kSpecial = 1094;
constexpr int kWhiteness = 1023;
constexpr int kChoke = 1038;
constexpr int kColourSliders[7] = {1049, 1053, 1057, 1073, 1077, 1081, 1085};
constexpr int kUniDirectional = 1088;
constexpr int kOk = 1091;
constexpr int kCancel = 1092;

void ClickButton(const ui::Wnd& control) {
    auto* button = qobject_cast<QAbstractButton*>(control.widget());
    ASSERT_NE(button, nullptr);
    button->click();
}
ui::SliderCtrl Slider(ui::Dialog& d, int id) { return ui::SliderCtrl(d.GetDlgItem(id).widget()); }
ui::Wnd PageItem(ui::HWND page, int id) { return ui::FromHandle(ui::GetDlgItem(page, id)); }

// Shows "Main Setting" and returns its handle.
ui::HWND MainPage(ui::Dialog& sheet) {
    ui::SendMessageW(ui::HwndOf(sheet), ui::PSM_SETCURSEL, 1, 0);
    ui::testing::ProcessEvents();
    return reinterpret_cast<ui::HWND>(ui::SendMessageW(ui::HwndOf(sheet), ui::PSM_INDEXTOHWND, 1, 0));
}

// Which controls of the dialog the context words left enabled.
std::vector<bool> EnabledOf(ui::Dialog& d, const std::vector<int>& ids) {
    std::vector<bool> on;
    for (int id : ids) on.push_back(d.GetDlgItem(id).IsWindowEnabled());
    return on;
}

// One control per context word: 1001 white (W), 1060 colour (C), 1072 cyan
// (C and not black only), 1022 minimum whiteness (W, C, background black
// off), 1088 uni-directional (1200 x 1200).
const std::vector<int> kContextProbes = {1001, 1060, 1072, 1022, 1088};

class AdvancedThroughPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        driverDir_ = qz::OsPath(envhelpers::GetDriverDirW());
        fs::create_directories(driverDir_);
        fs::copy_file(QZ_ADVDLG, driverDir_ / "advdlg.dll", fs::copy_options::overwrite_existing);
        // The generator's reference data set, as the installation lays it out.
        const std::string command = std::string("'") + QZ_DATAGEN + "' --out '" + driverDir_.string() + "' >/dev/null";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        ASSERT_TRUE(fs::exists(driverDir_ / "QZK8n.ymt"));
    }

    qzprops::Options DocOptions() const {
        qzprops::Options o;
        o.devmodeFile = root_.path() / "my.dm";
        o.plugin = QZ_DRVUI;
        return o;
    }

    // The colour of entry k of the list beside the library, 0x00BBGGRR.
    std::int32_t EntryColour(int k) const {
        std::ifstream in(driverDir_ / "QZK8n.ymt");
        std::string line;
        std::getline(in, line);  // the count
        for (int i = 0; i <= k; ++i) std::getline(in, line);
        int r = 0, g = 0, b = 0;
        char comma = 0;
        std::istringstream(line) >> r >> comma >> g >> comma >> b;
        return r | (g << 8) | (b << 16);
    }

    qz::testing::TempRoot root_;
    fs::path driverDir_;
};

TEST_F(AdvancedThroughPageTest, OkThenApplyStoresTheAdvancedValues) {
    const int kListItem = 3;  // with the custom colour as item 0: entry 2
    std::vector<bool> firstContext;
    std::vector<std::uint8_t> afterApply;
    struct Reopened {
        std::vector<bool> context;
        int tolerance = -1, whiteness = -1, choke = -1, items = -1, selection = -1;
        bool special = false, transparent = false;
    };
    // Page settings before a later call, and what the dialog shows then.
    struct Setup {
        const char* name;
        int ink;
        bool backgroundBlack;
        int resolution;
        std::vector<bool> context;
    };
    const Setup setups[] = {
        {"black ink only at 1200 x 900", 3, false, kRes900, {false, true, false, false, false}},
        {"background black at 1200 x 1200", 0, true, kRes1200, {true, true, true, false, true}},
    };
    std::vector<Reopened> reopened(std::size(setups));
    const fs::path devmode = root_.path() / "my.dm";

    ui::testing::WhenModal([&](ui::Dialog& sheet) {
        const ui::HWND page = MainPage(sheet);
        ASSERT_NE(page, nullptr);

        // 1. The page's defaults: colour and white ink, 1200 x 1200, no
        // background black. Every value changed, then OK.
        ui::testing::WhenModal([&](ui::Dialog& d) {
            firstContext = EnabledOf(d, kContextProbes);
            ui::testing::Click(d.GetDlgItem(kTransparent));
            ui::testing::Answer(ui::ModalAnswer::Colour(ui::Rgb(12, 34, 56)));
            ui::testing::Click(d.GetDlgItem(kCustom));
            ui::ComboBox(d.GetDlgItem(kColourList).widget()).SetCurSel(kListItem);
            Slider(d, kTolerance).SetPos(10);
            ui::testing::Click(d.GetDlgItem(kSpecial));
            Slider(d, kWhiteness).SetPos(5);
            Slider(d, kChoke).SetPos(7);
            const int colourValues[7] = {12, 13, 14, -5, -1, 2, 5};
            for (int k = 0; k < 7; ++k) Slider(d, kColourSliders[k]).SetPos(colourValues[k]);
            ui::testing::Click(d.GetDlgItem(kUniDirectional));
            ui::testing::Click(d.GetDlgItem(kOk));
        });
        ClickButton(PageItem(page, kAdvanced));

        // 2. Apply stores what the dialog's OK gave the page. The plug-in
        // marked its item changed when the page showed, so Apply is there.
        ASSERT_TRUE(sheet.GetDlgItem(ui::ID_APPLY_NOW).IsWindowEnabled());
        ui::testing::Click(sheet.GetDlgItem(ui::ID_APPLY_NOW));
        afterApply = ReadAll(devmode);

        // 3. Other page settings: other context words, the same values.
        // Each of these calls changes values and cancels.
        for (std::size_t k = 0; k < std::size(setups); ++k) {
            const Setup& setup = setups[k];
            ui::ComboBox(PageItem(page, kInkList).widget()).SetCurSel(setup.ink);
            ui::SendMessageW(page, ui::WM_COMMAND, ui::MakeWParam(kInkList, ui::CBN_SELCHANGE), 0);
            if (setup.backgroundBlack) ClickButton(PageItem(page, kBackgroundBlack));
            ClickButton(PageItem(page, setup.resolution));
            Reopened& seen = reopened[k];
            ui::testing::WhenModal([&](ui::Dialog& d) {
                seen.context = EnabledOf(d, kContextProbes);
                seen.tolerance = Slider(d, kTolerance).GetPos();
                seen.whiteness = Slider(d, kWhiteness).GetPos();
                seen.choke = Slider(d, kChoke).GetPos();
                seen.special = ui::Button(d.GetDlgItem(kSpecial).widget()).GetCheck() == ui::BST_CHECKED;
                seen.transparent = ui::Button(d.GetDlgItem(kTransparent).widget()).GetCheck() == ui::BST_CHECKED;
                ui::ComboBox list(d.GetDlgItem(kColourList).widget());
                seen.items = list.GetCount();
                seen.selection = list.GetCurSel();
                ui::testing::Click(d.GetDlgItem(kTransparent));  // where the context words enable it
                Slider(d, kTolerance).SetPos(40);
                Slider(d, kColourSliders[0]).SetPos(40);
                list.SetCurSel(0);
                ui::testing::Click(d.GetDlgItem(kCancel));
            });
            ClickButton(PageItem(page, kAdvanced));
        }
        // Queued last: the dialogs above asked first.
        ui::testing::Answer(ui::ModalAnswer::Ok());
    });
    qzprops::PropsHost host;
    const auto out = host.Run(DocOptions());
    ASSERT_EQ(out.exitCode, 0) << out.message;

    EXPECT_EQ(firstContext, (std::vector<bool>{true, true, true, true, true}));
    for (std::size_t k = 0; k < std::size(setups); ++k) {
        SCOPED_TRACE(setups[k].name);
        const Reopened& seen = reopened[k];
        EXPECT_EQ(seen.context, setups[k].context);
        EXPECT_EQ(seen.tolerance, 10);
        EXPECT_EQ(seen.whiteness, 5);
        EXPECT_TRUE(seen.special);
        EXPECT_EQ(seen.choke, 7);
        EXPECT_TRUE(seen.transparent);
        EXPECT_EQ(seen.items, 11);  // ten entries and the custom colour
        EXPECT_EQ(seen.selection, kListItem);
    }

    const Stored expected[] = {
        {"transparent on", 320, 1},
        {"list index", 300, kListItem},
        {"transparent colour", 304, EntryColour(kListItem - 1)},
        {"custom selected", 316, 0},
        {"custom present", 312, 1},
        {"custom colour", 308, 0x0038220C},
        {"tolerance + 1", 324, 11},
        {"choke width", 328, 7},
        {"minimum whiteness", 672, 5},
        {"reserved 64", 2564, 0},
        {"saturation", 288, 12},
        {"brightness", 292, 13},
        {"contrast", 272, 14},
        {"cyan", 656, -5},
        {"magenta", 660, -1},
        {"yellow", 664, 2},
        {"black", 668, 5},
        {"reserved 96", 2556, 0},
        {"reserved 100", 2560, 0},
        {"uni-directional", 284, 1},
    };
    ASSERT_EQ(afterApply.size(), kPublicSize + OEMDEV_SIZE);
    const auto final = ReadAll(devmode);
    ASSERT_EQ(final.size(), kPublicSize + OEMDEV_SIZE);
    for (const Stored& s : expected) {
        EXPECT_EQ(Int32At(afterApply, s.offset), s.value) << s.name << " at Apply";
        // The cancelled calls changed none of them.
        EXPECT_EQ(Int32At(final, s.offset), s.value) << s.name << " at OK";
    }
    // The page's own changes after Apply did reach OK.
    EXPECT_EQ(Int32At(final, offsetof(OEMDEV, backgroundBlack)), 1);
    EXPECT_EQ(Int32At(afterApply, offsetof(OEMDEV, backgroundBlack)), 0);
}

// The stored values come back into the dialog, and every way out of it but
// OK leaves the stored device mode as a plain OK of the sheet writes it.
TEST_F(AdvancedThroughPageTest, StoredValuesOpenTheDialogAndCancelChangesNothing) {
    const fs::path devmode = root_.path() / "my.dm";
    {
        qzprops::PropsHost host;
        ui::testing::Answer(ui::ModalAnswer::Ok());
        ASSERT_EQ(host.Run(DocOptions()).exitCode, 0);
    }
    auto bytes = ReadAll(devmode);
    ASSERT_EQ(bytes.size(), kPublicSize + OEMDEV_SIZE);
    const Stored stored[] = {
        {"transparent on", 320, 1}, {"list index", 300, 4},      {"transparent colour", 304, EntryColour(4)},
        {"custom selected", 316, 0}, {"custom present", 312, 0}, {"custom colour", 308, 0},
        {"tolerance + 1", 324, 21},  {"choke width", 328, 3},    {"minimum whiteness", 672, 4},
        {"saturation", 288, 6},      {"brightness", 292, 7},     {"contrast", 272, 8},
        {"cyan", 656, 1},            {"magenta", 660, -2},       {"yellow", 664, 3},
        {"black", 668, -4},          {"uni-directional", 284, 1},
    };
    for (const Stored& s : stored) SetInt32At(bytes, s.offset, s.value);
    WriteAll(devmode, bytes);
    // What OK on the settings page makes of it.
    {
        qzprops::PropsHost host;
        ui::testing::WhenModal([](ui::Dialog& sheet) {
            EXPECT_NE(MainPage(sheet), nullptr);
            ui::testing::Answer(ui::ModalAnswer::Ok());
        });
        ASSERT_EQ(host.Run(DocOptions()).exitCode, 0);
    }
    const auto plain = ReadAll(devmode);
    for (const Stored& s : stored) EXPECT_EQ(Int32At(plain, s.offset), s.value) << s.name;

    struct Way {
        const char* name;
        std::function<void(ui::Dialog&)> leave;
    };
    const Way ways[] = {
        {"Cancel", [](ui::Dialog& d) { ui::testing::Click(d.GetDlgItem(kCancel)); }},
        {"Esc", [](ui::Dialog& d) { ui::testing::KeyClick(d, ui::VK_ESCAPE); }},
        {"close box", [](ui::Dialog& d) { d.widget()->close(); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        WriteAll(devmode, plain);
        int tolerance = -1, whiteness = -1, selection = -1, cyan = -99;
        ui::testing::WhenModal([&](ui::Dialog& sheet) {
            const ui::HWND page = MainPage(sheet);
            ASSERT_NE(page, nullptr);
            ui::testing::WhenModal([&](ui::Dialog& d) {
                tolerance = Slider(d, kTolerance).GetPos();
                whiteness = Slider(d, kWhiteness).GetPos();
                cyan = Slider(d, kColourSliders[3]).GetPos();
                selection = ui::ComboBox(d.GetDlgItem(kColourList).widget()).GetCurSel();
                ui::testing::Click(d.GetDlgItem(kTransparent));
                ui::testing::Click(d.GetDlgItem(kUniDirectional));
                Slider(d, kTolerance).SetPos(0);
                Slider(d, kChoke).SetPos(10);
                ui::ComboBox(d.GetDlgItem(kColourList).widget()).SetCurSel(0);
                way.leave(d);
            });
            ClickButton(PageItem(page, kAdvanced));
            ui::testing::Answer(ui::ModalAnswer::Ok());
        });
        qzprops::PropsHost host;
        ASSERT_EQ(host.Run(DocOptions()).exitCode, 0);
        EXPECT_EQ(tolerance, 20);
        EXPECT_EQ(whiteness, 4);
        EXPECT_EQ(cyan, 1);
        EXPECT_EQ(selection, 4);
        EXPECT_EQ(WithoutRunTimeFields(ReadAll(devmode)), WithoutRunTimeFields(plain));
    }
}

// A stored device mode with values out of range, the dialog opened and
// cancelled by a user's script, then OK on the sheet: what is stored is what
// the dialog showed, each value brought into range, not the stored one; a
// colour-list index past the list turns the transparent colour off.
TEST_F(AdvancedThroughPageTest, ScriptedCancelStoresTheValuesInRange) {
    const fs::path script = root_.path() / "s.txt";
    const fs::path devmode = root_.path() / "my.dm";
    const fs::path picture = root_.path() / "advanced.png";
    const fs::path err = root_.path() / "err.txt";
    const auto errText = [&] {
        const auto bytes = ReadAll(err);
        return std::string(bytes.begin(), bytes.end());
    };
    const std::string command = "QT_QPA_PLATFORM=offscreen QZ_UI_SCRIPT='" + script.string() + "' '" + QZ_QZPROPS +
                                "' doc --devmode '" + devmode.string() + "' 2>'" + err.string() + "'";
    std::ofstream(script) << "ok\n";
    ASSERT_EQ(std::system(command.c_str()), 0) << errText();
    auto bytes = ReadAll(devmode);
    ASSERT_EQ(bytes.size(), kPublicSize + OEMDEV_SIZE);
    const struct {
        Stored stored;
        std::int32_t shown;
    } rows[] = {
        {{"choke width", 328, -1}, 0},          {{"tolerance + 1", 324, 0}, 31},
        {{"saturation", 288, 41}, 40},          {{"brightness", 292, 1000}, 40},
        {{"cyan", 656, -6}, -5},                {{"minimum whiteness", 672, 7}, 6},
        {{"transparent on", 320, 1}, 0},        {{"list index", 300, 100}, 0},
        {{"2 layer white span", 380, -1}, 0},   {{"ink volume", 276, INT32_MIN}, 0},
    };
    for (const auto& row : rows) SetInt32At(bytes, row.stored.offset, row.stored.value);
    WriteAll(devmode, bytes);
    std::ofstream(script) << "tab 1\nclick 1067\ngrab " << picture.string() << "\ncancel\nok\n";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << errText();
    EXPECT_TRUE(fs::exists(picture));
    const auto after = ReadAll(devmode);
    ASSERT_EQ(after.size(), kPublicSize + OEMDEV_SIZE);
    for (const auto& row : rows) EXPECT_EQ(Int32At(after, row.stored.offset), row.shown) << row.stored.name;
}

// A user's script, as the program is run from a shell: the dialog opens from
// the page, its picture is written, and the stored device mode holds what
// the dialog ended with.
TEST_F(AdvancedThroughPageTest, ScriptedRunOpensTheDialogFromThePage) {
    struct Case {
        const char* name;
        const char* dialogLines;  // between "click 1067" and the sheet's "ok"
        std::int32_t transparentOn;
        std::int32_t uniDirectional;
    };
    const Case cases[] = {
        {"cancelled", "grab {pic}\ncancel\n", 0, 0},
        {"changed", "click 1002\nclick 1088\ngrab {pic}\nclick 1091\n", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path script = root_.path() / "s.txt";
        const fs::path picture = root_.path() / (std::string(c.name) + ".png");
        const fs::path devmode = root_.path() / (std::string(c.name) + ".dm");
        const fs::path errors = root_.path() / "err.txt";
        std::string lines = c.dialogLines;
        lines.replace(lines.find("{pic}"), 5, picture.string());
        std::ofstream(script) << "tab 1\nclick 1067\n" << lines << "ok\n";
        const std::string command = "QT_QPA_PLATFORM=offscreen QZ_UI_SCRIPT='" + script.string() + "' '" + QZ_QZPROPS +
                                    "' doc --devmode '" + devmode.string() + "' 2>'" + errors.string() + "'";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        std::ifstream err(errors);
        const std::string said{std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>()};
        // Exit 0 means the dialog took its lines: without it, "cancel" would
        // have cancelled the sheet.
        EXPECT_EQ(WEXITSTATUS(status), 0) << said;
        EXPECT_EQ(said.find("QZ_UI_SCRIPT"), std::string::npos) << said;
        const QImage image(QString::fromStdString(picture.string()), "PNG");
        EXPECT_FALSE(image.isNull());
        const auto bytes = ReadAll(devmode);
        ASSERT_EQ(bytes.size(), kPublicSize + OEMDEV_SIZE);
        EXPECT_EQ(Int32At(bytes, 320), c.transparentOn);
        EXPECT_EQ(Int32At(bytes, 284), c.uniDirectional);
        // The rest as the page's defaults give them.
        EXPECT_EQ(Int32At(bytes, 324), 31);  // tolerance + 1
        EXPECT_EQ(Int32At(bytes, 328), 2);   // choke width
        EXPECT_EQ(Int32At(bytes, 672), 1);   // minimum whiteness
        EXPECT_EQ(Int32At(bytes, 288), 5);   // saturation
    }
}

}  // namespace
