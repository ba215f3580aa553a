// A preview request against a stand-in viewer and a scripted Save As.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fake_ui.h"
#include "messenger.h"
#include "platform/fileops.h"
#include "platform/root.h"
#include "platform/text.h"
#include "platform/userdirs.h"
#include "platform_testing/temp_root.h"
#include "save_names.h"

namespace {

namespace fs = std::filesystem;
using namespace qz::messenger;
using qz::messengertest::FakeUi;

// Fifteen bytes with four leading zeros, so the copy check also covers embedded NULs.
const std::string kPrint("\0\0\0\0print bytes", 15);

// Reads the whole file in binary; a missing file yields an empty string.
std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class OpenFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = root_.path() / "d";
        fs::create_directories(dir_ / "out");
        temp_ = dir_ / "qz1234.tmp";
        std::ofstream(temp_, std::ios::binary) << kPrint;
        log_ = dir_ / "lumo.log";
        // The viewer library appends a line per call to the file named here. Log() reads it back.
        setenv("QZ_STUB_LUMO_LOG", log_.c_str(), 1);
        options_.viewerLibrary = STUB_VIEWER;
        // The temporary path travels as a writer sends it, converted through UTF-16 to ANSI. Each
        // failure text is distinct, so the events show which dialog appeared.
        request_ = {qz::Utf16ToAnsi(qz::Utf8ToUtf16(temp_.native())), "C:\\prints\\shirt.ymk8f",
                    "s2 no viewer", "s3 copy failed", "s4 delete failed", "s5 dialog failed"};
        // Saved because some runs change the current directory; TearDown restores it.
        start_ = fs::current_path();
    }
    void TearDown() override {
        unsetenv("QZ_STUB_LUMO_LOG");
        unsetenv("QZ_STUB_LUMO_RESULT");
        fs::current_path(start_);
    }
    // The viewer library returns whatever QZ_STUB_LUMO_RESULT holds. Every run is expected to
    // return 0 whatever that result is.
    void Run(int viewerResult) {
        setenv("QZ_STUB_LUMO_RESULT", std::to_string(viewerResult).c_str(), 1);
        EXPECT_EQ(OpenPrintFileRequest(request_, ui_, options_), 0);
    }
    std::string Log() { return ReadText(log_); }

    qz::testing::TempRoot root_;
    fs::path dir_, temp_, log_, start_;
    MessengerOptions options_;
    OpenFileRequest request_;
    FakeUi ui_;
};

TEST_F(OpenFileTest, SaveResultOffersTheExtendedNameAndCopies) {
    ui_.answers.push_back(FakeUi::File((dir_ / "out" / "shirt.png").native()));
    // With result 0x101 the extended name is offered at filter index 1. The chosen ".png" is
    // replaced by ".ymk8f", the print lands there, and the temporary file is removed.
    Run(0x101);
    EXPECT_EQ(Log(), "1 1 " + temp_.native() + "\n");
    ASSERT_EQ(ui_.requests().size(), 1u);
    const SaveAsRequest asked = ui_.requests()[0];
    EXPECT_EQ(asked.fileName, u"shirt.ymk8f");
    const std::vector<std::pair<std::u16string, std::u16string>> filter = {
        {u"QZK8F Print File (*.ymk8f)", u"*.ymk8f"},
        {u"QZK8 Print File (*.ymk8)", u"*.ymk8"},
        {u"All Files", u"*.*"}};
    EXPECT_EQ(asked.filter, filter);
    EXPECT_EQ(asked.filterIndex, 1);
    EXPECT_EQ(asked.defaultExtension, u"ymk8");
    // Compared as a whole value only.
    EXPECT_EQ(asked.flags, 0x88002Eu);
    EXPECT_EQ(ReadText(dir_ / "out" / "shirt.ymk8f"), kPrint);
    EXPECT_FALSE(fs::exists(temp_));
    EXPECT_EQ(ui_.events(), std::vector<std::string>{"saveas shirt.ymk8f"});
}

TEST_F(OpenFileTest, PlainSaveResultOffersTheShortExtension) {
    ui_.answers.push_back(FakeUi::File((dir_ / "out" / "shirt").native()));
    // With result 1 the short extension is offered at index 2, and an extensionless choice gets
    // ".ymk8" added.
    Run(1);
    ASSERT_EQ(ui_.requests().size(), 1u);
    EXPECT_EQ(ui_.requests()[0].fileName, u"shirt.ymk8");
    EXPECT_EQ(ui_.requests()[0].filterIndex, 2);
    EXPECT_EQ(ReadText(dir_ / "out" / "shirt.ymk8"), kPrint);
}

TEST_F(OpenFileTest, OtherResultsOfferNothingAndDeleteTheFile) {
    for (int result : {2, -1, 0x100, 0}) {
        SCOPED_TRACE(result);
        // Rewritten each round because every run deletes it.
        std::ofstream(temp_, std::ios::binary) << kPrint;
        Run(result);
        EXPECT_TRUE(ui_.requests().empty());
        EXPECT_FALSE(fs::exists(temp_));
    }
    std::ofstream(temp_, std::ios::binary) << kPrint;
    // A library without the entry point: even with 0x101 set, nothing is offered and nothing is
    // shown.
    options_.viewerLibrary = NOENTRY_VIEWER;
    Run(0x101);
    EXPECT_TRUE(ui_.requests().empty()) << "a library without the entry ends with 0";
    EXPECT_TRUE(ui_.events().empty());
}

TEST_F(OpenFileTest, MissingViewerShowsS2ThenOffersTheShortExtension) {
    options_.viewerLibrary = (dir_ / "none" / "jobview.dll").native();
    // With no library the result is never read. The s2 dialog comes first, then the
    // short-extension offer as for result 1.
    Run(0);
    EXPECT_EQ(ui_.events(), (std::vector<std::string>{"dialog s2 no viewer", "saveas shirt.ymk8"}));
    EXPECT_FALSE(fs::exists(temp_));
}

TEST_F(OpenFileTest, CancelAndDialogFailure) {
    Run(0x101);  // no answer: cancelled
    EXPECT_EQ(ui_.events(), std::vector<std::string>{"saveas shirt.ymk8f"});
    EXPECT_FALSE(fs::exists(temp_));
    std::ofstream(temp_, std::ios::binary) << kPrint;
    // The first run's empty queue cancels, which still deletes the file. This second run's failure
    // code leads to the s5 dialog last.
    ui_.answers.push_back(FakeUi::Fail(0x3003));
    Run(0x101);
    EXPECT_EQ(ui_.events().back(), "dialog s5 dialog failed");
}

TEST_F(OpenFileTest, FailedCopyShowsS3AndAsksAgainWithTheFailedName) {
    const fs::path failed = dir_ / "missing" / "shirt";
    // The first answer points into a folder that does not exist, so the copy fails. The offer is
    // made again using the failed path with the extension added; the second answer then succeeds.
    ui_.answers.push_back(FakeUi::File(failed.native()));
    ui_.answers.push_back(FakeUi::File((dir_ / "out" / "mine").native()));
    Run(0x101);
    EXPECT_EQ(ui_.events(), (std::vector<std::string>{"saveas shirt.ymk8f", "dialog s3 copy failed",
                                                      "saveas " + failed.native() + ".ymk8f"}));
    EXPECT_EQ(ReadText(dir_ / "out" / "mine.ymk8f"), kPrint);
}

TEST_F(OpenFileTest, TemporaryFileThatCannotBeDeletedShowsS4AfterSaving) {
    ui_.answers.push_back(FakeUi::File((dir_ / "out" / "kept").native()));
    {
        // Someone holds it without sharing: it cannot go.
        qz::ExclusiveFile held = qz::ExclusiveFile::Open(qz::Utf8ToUtf16(temp_.native()),
                                                         qz::ExclusiveFile::Mode::kReadExisting);
        // The holder lets the copy read the file but blocks its deletion. s4 comes after saving
        // and the temporary file stays.
        Run(0x101);
    }
    EXPECT_EQ(ReadText(dir_ / "out" / "kept.ymk8f"), kPrint);
    EXPECT_EQ(ui_.events().back(), "dialog s4 delete failed");
    EXPECT_TRUE(fs::exists(temp_));
}

TEST_F(OpenFileTest, ExtensionIsCutOnlyFromTheFileName) {
    fs::create_directories(dir_ / "a.b");
    // The long-path prefix is dropped, and the dot in the folder "a.b" is not taken for an
    // extension.
    ui_.answers.push_back(FakeUi::File("\\\\?\\" + (dir_ / "a.b" / "shirt").native()));
    Run(0x101);
    EXPECT_EQ(ReadText(dir_ / "a.b" / "shirt.ymk8f"), kPrint);
}

// A folder whose path with its last separator is as long as the cut (254
// for ".ymk8"): the name is cut to nothing and the file lands in that folder
// as ".ymk8"; nothing is refused.
TEST_F(OpenFileTest, DeepFolderKeepsTheFolderWhenTheCutTakesTheWholeName) {
    fs::path folder = dir_;
    // Under 252 leaves at least 2 to fill, so the last part has at least one character.
    ASSERT_LT(folder.native().size(), 252u);
    // Each part adds a '/' and its name; the last takes what is left.
    for (std::size_t left = 253 - folder.native().size(); left > 0;) {
        const std::size_t part = left > 201 ? 100 : left - 1;
        folder /= std::string(part, 'f');
        left -= part + 1;
    }
    ASSERT_EQ(folder.native().size() + 1, 254u);
    fs::create_directories(folder);
    ui_.answers.push_back(FakeUi::File((folder / "shirt.ymk8").native()));
    // Result 1 gives ".ymk8". The cut removes all of "shirt", leaving a file named ".ymk8" in the
    // folder with no second offer.
    Run(1);
    EXPECT_EQ(ReadText(folder / ".ymk8"), kPrint);
    EXPECT_EQ(ui_.events(), std::vector<std::string>{"saveas shirt.ymk8"});
}

TEST_F(OpenFileTest, LongSuggestedNameIsCut) {
    // A 300-character name: the extended offer is cut to 250 + 6 characters and the short one to
    // 251 + 5, both 256 in all.
    request_.suggestedName = "C:\\prints\\" + std::string(300, 'n') + ".ymk8f";
    Run(0x101);
    Run(1);
    ASSERT_EQ(ui_.requests().size(), 2u);
    EXPECT_EQ(ui_.requests()[0].fileName, qz::Utf8ToUtf16(std::string(250, 'n') + ".ymk8f"));
    EXPECT_EQ(ui_.requests()[1].fileName, qz::Utf8ToUtf16(std::string(251, 'n') + ".ymk8"));
}

TEST_F(OpenFileTest, SaveAsFromTheWindowsDirectoryStartsInTheDocumentsFolder) {
    fs::create_directories(dir_ / "docs");
    qz::ScopedDocumentsFolder documents(qz::Utf8ToUtf16((dir_ / "docs").native()));
    // Starting inside the system directory; Fail(0) ends the dialog, after which the current
    // directory is the documents folder.
    fs::current_path(qz::OsPath(win::GetSystemDirectory()));
    fs::path seen;
    ui_.answers.push_back(FakeUi::Fail(0));
    Run(0x101);
    EXPECT_EQ(fs::current_path(), dir_ / "docs");
}

TEST_F(OpenFileTest, RemovableCurrentDirectoryIsLeftForTheDocumentsFolder) {
    fs::create_directories(dir_ / "docs");
    fs::create_directories(dir_ / "stick");
    qz::ScopedDocumentsFolder documents(qz::Utf8ToUtf16((dir_ / "docs").native()));
    const fs::path stick = dir_ / "stick";
    // The probe reports only the stick folder as removable.
    qz::ScopedRemovableProbe removable([stick](const fs::path& p) { return p == stick; });
    fs::current_path(stick);
    Run(2);
    EXPECT_EQ(fs::current_path(), dir_ / "docs");
}

TEST_F(OpenFileTest, AnsiTemporaryPathReachesTheViewerAsUnicode) {
    const fs::path cafe = dir_ / "caf\xC3\xA9.tmp";
    std::ofstream(cafe, std::ios::binary) << kPrint;
    request_.tempPath = qz::Utf16ToAnsi(qz::Utf8ToUtf16(cafe.native()));
    // The ANSI form must hold the single byte 0xE9, so the test really exercises the conversion.
    // The log's UTF-8 path shows the viewer received it as Unicode.
    ASSERT_NE(request_.tempPath.find('\xE9'), std::string::npos);
    Run(2);
    EXPECT_EQ(Log(), "1 1 " + cafe.native() + "\n");
    EXPECT_FALSE(fs::exists(cafe));
}

// --- the names alone ---------------------------------------------------------------

TEST(SaveNames, ProposedAndChosenNames) {
    // The name after the last separator of either kind, with the extension swapped. An empty path
    // gives the extension alone.
    EXPECT_EQ(ProposedName(u"C:\\prints\\shirt.ymk8f", true), u"shirt.ymk8f");
    EXPECT_EQ(ProposedName(u"/home/u/my.docs/shirt", false), u"shirt.ymk8");
    EXPECT_EQ(ProposedName(u"", true), u".ymk8f");
    struct Case {
        const char16_t* chosen;
        bool extended;
        std::optional<std::u16string> path;
    };
    // Only the file name's last extension is replaced ("shirt.tar.gz" keeps ".tar"), and the
    // "\\?\" prefix is removed.
    const Case cases[] = {
        {u"/home/u/out/shirt.png", true, u"/home/u/out/shirt.ymk8f"},
        {u"/home/u/my.docs/shirt", true, u"/home/u/my.docs/shirt.ymk8f"},
        {u"C:\\my.docs\\shirt", false, u"C:\\my.docs\\shirt.ymk8"},
        {u"\\\\?\\/d/a.b/shirt", true, u"/d/a.b/shirt.ymk8f"},
        {u"/d/shirt.tar.gz", true, u"/d/shirt.tar.ymk8f"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SavePath(c.chosen, c.extended), c.path) << qz::Utf16ToUtf8(c.chosen);
    }
    const std::u16string longName = u"/d/" + std::u16string(300, u'n');
    // The whole path is cut to 259 characters: 253 + 6 or 254 + 5.
    EXPECT_EQ(SavePath(longName, true), longName.substr(0, 253) + u".ymk8f");
    EXPECT_EQ(SavePath(longName, false), longName.substr(0, 254) + u".ymk8");
    // A folder alone past the cut: no name that keeps the folder.
    const std::u16string deepFolder = u"/" + std::u16string(260, u'f') + u"/shirt";
    // 262 characters of folder alone exceed the cut, so there is no result.
    EXPECT_EQ(SavePath(deepFolder, true), std::nullopt);
    // Folders that end at the cut or just past it: the cut keeps the folder
    // as long as it falls after the folder's last separator, down to a name
    // of the extension alone; one character further it would name the
    // folder itself as a file beside it.
    struct Deep {
        std::size_t folder;  // characters of the folder part, its last '/' included
        bool extended;
        std::optional<std::size_t> nameKept;  // characters of "shirt" kept
    };
    const Deep deep[] = {
        {252, false, 2}, {253, false, 1}, {254, false, 0}, {255, false, std::nullopt},
        {251, true, 2},  {252, true, 1},  {253, true, 0},  {254, true, std::nullopt},
    };
    for (const Deep& d : deep) {
        // Builds exactly d.folder characters: two separators and d.folder − 2 letters.
        const std::u16string folder = u"/" + std::u16string(d.folder - 2, u'f') + u"/";
        const std::optional<std::u16string> path = SavePath(folder + u"shirt.png", d.extended);
        SCOPED_TRACE(std::to_string(d.folder) + (d.extended ? " .ymk8f" : " .ymk8"));
        if (!d.nameKept) {
            EXPECT_EQ(path, std::nullopt);
            continue;
        }
        // For example {252, false, 2}: 252 + 2 + 5 = 259 gives the folder, "sh", then ".ymk8". At
        // 255 the path would cut into the folder, so there is no result.
        EXPECT_EQ(path, folder + std::u16string(u"shirt").substr(0, *d.nameKept) +
                            std::u16string(SaveExtension(d.extended)));
    }
}

TEST(SaveNames, WindowsDirectoryPrefixIgnoresCase) {
    // Case is ignored and an equal path counts as inside. A shorter path such as "/r/Win" is not
    // inside.
    EXPECT_TRUE(InsideWindowsDirectory(u"/r/WINDOWS/System32", u"/r/Windows"));
    EXPECT_TRUE(InsideWindowsDirectory(u"/r/Windows", u"/r/Windows"));
    EXPECT_FALSE(InsideWindowsDirectory(u"/r/Win", u"/r/Windows"));
    EXPECT_FALSE(InsideWindowsDirectory(u"/home/u", u"/r/Windows"));
}

}  // namespace
