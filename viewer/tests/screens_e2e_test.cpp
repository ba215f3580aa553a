// End to end: the sample design printed through the image library onto a
// 16 x 21-inch platen with colour and white, shown by the viewer in every
// language at client 1000 x 700, s = 1. Each main window and detail list is
// saved as a picture for people to look at, and checked: the first label in
// that language, every single-line text fits its control, label glyphs are
// real glyphs, the preview shows a picture.
#include <spawn.h>
#include <sys/wait.h>

#include <QImage>
#include <QWidget>

#include <fstream>
#include <set>
#include <sstream>

#include "detail_dialog.h"
#include "envhelpers/envhelpers.h"
#include "platform/resources.h"
#include "viewer_gui.h"

// The process environment, handed unchanged to each spawned helper.
extern char** environ;

namespace viewertest {
namespace {

using ui::testing::WhenModal;

// Each language the viewer is shown in; each one yields one main-window picture and one detail
// picture.
constexpr std::uint16_t kLanguages[] = {1031, 1033, 1036, 1040, 1041, 1042, 1046, 1049, 1055, 2052, 3082};

// Runs argv[0] as a path with the current environment and waits for it. It returns the exit
// status, or -1 when the spawn or the wait fails or the child does not exit normally, for example
// when it is killed by a signal.
int RunProgram(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    // posix_spawn takes non-const char pointers; the strings in args must outlive the call.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The string with that id in that language, or an empty string when FindLangString returns
// nonzero.
std::u16string LangText(std::uint32_t id, std::uint16_t language) {
    char16_t buffer[envhelpers::kLangStringBufferSize] = {};
    return envhelpers::FindLangString(id, language, buffer) == 0 ? std::u16string(buffer) : std::u16string();
}

class ScreensTest : public ViewerTest {
protected:
    // Runs once for all tests: it generates driver data in the emulated spool directory, copies
    // the settings with the platen lines replaced, draws a 2400 x 3150 sample and rasterises the
    // job. A failed ASSERT returns early and leaves job_ empty, which the test checks.
    static void SetUpTestSuite() {
        suiteRoot_ = new qz::testing::TempRoot();
        const std::filesystem::path dir = suiteRoot_->path();
        const std::string driverDir = (dir / "Windows/System32/spool/drivers/x64/3").string();
        std::filesystem::create_directories(driverDir);
        ASSERT_EQ(RunProgram({QZ_DATAGEN, "--out", driverDir}), 0);
        // The headline settings on a 16 x 21 platen.
        std::ifstream in(QZ_SETTINGS);
        std::stringstream settings;
        // A line that starts with a platen key is replaced whole; all other lines pass through
        // unchanged.
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("job.platen.width", 0) == 0) line = "job.platen.width = 9600";
            if (line.rfind("job.platen.height", 0) == 0) line = "job.platen.height = 12600";
            if (line.rfind("job.platen.name", 0) == 0) line = "job.platen.name = \"16x21\"";
            settings << line << '\n';
        }
        std::ofstream((dir / "job.settings").string()) << settings.str();
        const std::string picture = (dir / "design.ppm").string();
        ASSERT_EQ(RunProgram({QZ_SAMPLE, "2400", "3150", picture}), 0);
        job_ = (dir / "sample-design.ymk8f").string();
        ASSERT_EQ(RunProgram({QZ_RASTER, (dir / "job.settings").string(), picture, job_}), 0);
        std::filesystem::create_directories(QZ_ARTIFACTS);
    }
    static void TearDownTestSuite() {
        delete suiteRoot_;
        suiteRoot_ = nullptr;
    }

    // Held by a raw pointer so the directory lives from SetUpTestSuite until TearDownTestSuite
    // deletes it.
    static inline qz::testing::TempRoot* suiteRoot_ = nullptr;
    static inline std::string job_;
};

TEST_F(ScreensTest, MainWindowAndDetailsInEveryLanguage) {
    ASSERT_FALSE(job_.empty());
    StartWith(std::u16string(job_.begin(), job_.end()));
    for (std::uint16_t language : kLanguages) {
        SCOPED_TRACE(language);
        qz::res::ThisModule().setLanguage(language);
        const std::string main = std::string(QZ_ARTIFACTS) + "/viewer-main-" + std::to_string(language) + ".png";
        const std::string detail = std::string(QZ_ARTIFACTS) + "/viewer-detail-" + std::to_string(language) + ".png";
        jobview::CHEPLumoDlg dlg;
        WhenModal([&](ui::Dialog& d) {
            // Client 1000 x 700: the frame grows by what the decoration takes.
            d.MoveWindow(0, 0, 1000, 700);
            ui::testing::ProcessEvents(50);
            const ui::Rect client = d.GetClientRect();
            d.MoveWindow(0, 0, 2000 - client.Width(), 1400 - client.Height());
            ui::testing::ProcessEventsUntil([&] { return d.GetClientRect() == ui::Rect{0, 0, 1000, 700}; });
            EXPECT_EQ(d.GetClientRect(), (ui::Rect{0, 0, 1000, 700}));
            ASSERT_NE(dlg.File(), nullptr);
            EXPECT_EQ(dlg.File()->Settings().colourMode, 2);

            // Control 4003 must show string 519 in the current language.
            EXPECT_EQ(Text(d, 4003), LangText(519, language));
            for (const std::string& o : ui::testing::Overflowing(d)) ADD_FAILURE() << o;
            EXPECT_TRUE(ui::testing::RealGlyphs(d.GetDlgItem(4003)));
            EXPECT_TRUE(ui::testing::RealGlyphs(d.GetDlgItem(4005)));

            ASSERT_TRUE(ui::testing::GrabPng(d, main));
            // The saved picture is loaded again so that the preview area can be sampled from the
            // file.
            const QImage picture(QString::fromStdString(main));
            EXPECT_EQ(picture.size(), d.widget()->size());
            const jobview::geom::Rect p = dlg.GetPreviewRect();
            std::set<QRgb> colours;
            // Samples every seventh pixel in each direction across the preview; more than one
            // colour means a picture was drawn.
            for (int y = p.top; y < p.bottom; y += 7) {
                for (int x = p.left; x < p.right; x += 7) colours.insert(picture.pixel(x, y));
            }
            EXPECT_GT(colours.size(), 1u);

            // Registered before the click, so it handles the detail dialog that control 4035
            // opens.
            WhenModal([&](ui::Dialog& list) {
                ui::testing::ProcessEvents(50);
                for (const std::string& o : ui::testing::Overflowing(list)) ADD_FAILURE() << o;
                EXPECT_TRUE(ui::testing::GrabPng(list, detail));
                list.EndDialog(ui::IDCANCEL);
            });
            Click(d, 4035);
            d.EndDialog(ui::IDCANCEL);
        });
        dlg.DoModal();
    }
}

}  // namespace
}  // namespace viewertest
