// The starter in this process: which place's library runs, what the entry
// receives, and the box when there is no library.
#include <ostream>
#include <string>
#include <vector>

#include "starter.h"
#include "starter_machine.h"
#include "ui/types.h"
#include "ui_testing/ui_testing.h"

namespace viewstart::testing {
namespace {

// One row of the place table: what lies beside the program and in SysWOW64, the outcome
// StartViewer must return, and which placed file the log's "loaded" line must name.
struct PlaceCase {
    const char* name;
    Library beside;
    Library sysWow;
    StartOutcome outcome;
    const char* loadedFrom;  // "app", "sys" or "" (nothing loaded)
};

const PlaceCase kPlaceCases[] = {
    {"BesideOnly", Library::kEntry, Library::kNone, StartOutcome::kViewerRan, "app"},
    {"SysWowOnly", Library::kNone, Library::kEntry, StartOutcome::kViewerRan, "sys"},
    {"BesideWinsOverSysWow", Library::kEntry, Library::kEntry, StartOutcome::kViewerRan, "app"},
    {"UnloadableBesideFallsBack", Library::kJunk, Library::kEntry, StartOutcome::kViewerRan, "sys"},
    // The first library that loads is the one used, entry or not.
    {"BesideWithoutEntryEndsSilently", Library::kNoEntry, Library::kEntry, StartOutcome::kNoEntry, "app"},
    {"SysWowWithoutEntryEndsSilently", Library::kNone, Library::kNoEntry, StartOutcome::kNoEntry, "sys"},
    {"NoPlaceHasOne", Library::kNone, Library::kNone, StartOutcome::kLibraryMissing, ""},
    {"OnlyAnUnloadableFile", Library::kJunk, Library::kNone, StartOutcome::kLibraryMissing, ""},
};

// Lets gtest print a failing case by its name.
void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

class StarterPlaces : public StarterMachine, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(StarterPlaces, LoadsTheFirstLoadableLibrary) {
    const PlaceCase& c = GetParam();
    const fs::path beside = Place(c.beside, AppDir());
    const fs::path sysWow = Place(c.sysWow, SysWowDir());
    // The missing-library box is modal, so an answer is queued before the start. Without it the
    // box would have nothing to end it.
    if (c.outcome == StartOutcome::kLibraryMissing) {
        ui::testing::Answer(ui::ModalAnswer::Ok());
    }

    EXPECT_EQ(StartViewer(AppDir()), c.outcome);

    const std::string from = c.loadedFrom;
    // Maps "app" or "sys" to the path Place returned; "" leaves `file` empty, so no log line at
    // all is expected.
    const std::string file = from == "app" ? beside.string() : from == "sys" ? sysWow.string() : "";
    const auto lines = LogLines();
    if (file.empty()) {
        EXPECT_EQ(lines, std::vector<std::string>{});
    } else {
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], "loaded " + file);
    }
    if (c.outcome == StartOutcome::kViewerRan) {
        // A viewer-mode request; the file comes from the command line, which
        // is the test program's own here (the program tests check it).
        ASSERT_EQ(lines.size(), 2u);
        // Only the prefix is checked: the args are the test binary's own command line here, so
        // they vary.
        EXPECT_TRUE(lines[1].starts_with("called " + file + " mode=0 flag=0 path= args=")) << lines[1];
    } else {
        // kNoEntry leaves one "loaded" line; kLibraryMissing leaves none.
        EXPECT_LE(lines.size(), 1u);
    }
    const auto& boxes = ui::testing::Modals().Records();
    // A box shows only when no place held a loadable library.
    EXPECT_EQ(boxes.size(), c.outcome == StartOutcome::kLibraryMissing ? 1u : 0u);
}

// Names each instantiated test after its row, such as
// Starter/StarterPlaces.LoadsTheFirstLoadableLibrary/BesideOnly.
INSTANTIATE_TEST_SUITE_P(Starter, StarterPlaces, ::testing::ValuesIn(kPlaceCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StarterMachine, MissingLibraryBoxSaysSoUnowned) {
    ui::testing::Answer(ui::ModalAnswer::Ok());
    ASSERT_EQ(StartViewer(AppDir()), StartOutcome::kLibraryMissing);

    const auto& boxes = ui::testing::Modals().Records();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, ui::ModalKind::MessageBox);
    EXPECT_EQ(boxes[0].text, u"missing Dll module\nviewstart cannot open.");
    EXPECT_EQ(boxes[0].caption, u"viewstart");
    EXPECT_EQ(boxes[0].type & ui::MB_TYPEMASK, ui::MB_OK);
    EXPECT_TRUE(boxes[0].owner.IsNull());
}

TEST_F(StarterMachine, WithoutProgramFolderOnlySysWowIsTried) {
    const fs::path sysWow = Place(Library::kEntry, SysWowDir());
    Place(Library::kEntry, AppDir());

    EXPECT_EQ(ViewerLibraryPlaces({}), std::vector<fs::path>{sysWow});
    EXPECT_EQ(StartViewer({}), StartOutcome::kViewerRan);
    ASSERT_FALSE(LogLines().empty());
    EXPECT_EQ(LogLines()[0], "loaded " + sysWow.string());
}

// A library still loaded would not run its load constructor again on the next start. Two "loaded"
// lines therefore show it was unloaded between the calls.
TEST_F(StarterMachine, LibraryIsUnloadedAfterTheCall) {
    Place(Library::kEntry, AppDir());
    ASSERT_EQ(StartViewer(AppDir()), StartOutcome::kViewerRan);
    ASSERT_EQ(StartViewer(AppDir()), StartOutcome::kViewerRan);

    // Loaded afresh for the second start: its constructor ran twice.
    int loads = 0;
    for (const auto& line : LogLines()) {
        loads += line.starts_with("loaded ") ? 1 : 0;
    }
    EXPECT_EQ(loads, 2);
}

}  // namespace
}  // namespace viewstart::testing
