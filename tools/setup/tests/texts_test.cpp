// The installer's language, texts and boxes, and the program's exit code.
#include <fstream>

#include "names.h"
#include "platform/text.h"
#include "setup_fixture.h"

namespace setuptest {
namespace {

// Leading whitespace and a sign are read, reading stops at the first non-digit, text without
// digits gives 0, and a value past int's range gives INT_MAX (99999999999999 gives 2147483647).
TEST(LanguageArgument, ReadLikeWtoi) {
    struct Case {
        const char16_t* text;
        int value;
    };
    const Case cases[] = {
        {u"1041", 1041}, {u"1041abc", 1041}, {u"  \t1036", 1036}, {u"+1040", 1040}, {u"-5", -5},
        {u"", 0},        {u"abc", 0},        {u"0", 0},           {u"99999999999999", 2147483647},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(drvsetup::ParseLanguageArgument(c.text), c.value) << qz::Utf16ToUtf8(c.text);
    }
}

struct LanguageCase {
    const char16_t* commandLine;
    const char16_t* caption;
    const char16_t* text;
};

TEST_F(SetupTest, InstallErrorBoxSpeaksTheCommandLineLanguage) {
    const std::u16string japanese =
        u"QZK-8n プリンタドライバのインストールに失敗しました。  (-10)  \n\n"
        u"もう一度最初からインストールしてください。";
    // Empty and "0" give the English texts, "1041abc" reads as 1041, and languages without a table
    // (9999, 3082) give an empty caption and only the code part of the text.
    const LanguageCase cases[] = {
        {u"", u"drvsetup - Error",
         u"Failed to install QZK-8n Printer Driver.  (-10)  \n\nPlease install from the start once again."},
        {u"0", u"drvsetup - Error",
         u"Failed to install QZK-8n Printer Driver.  (-10)  \n\nPlease install from the start once again."},
        {u"1041", u"drvsetup - エラー", japanese.c_str()},
        {u"1041abc", u"drvsetup - エラー", japanese.c_str()},
        {u"1034", u"drvsetup - Error",
         u"No se pudo instalar el controlador de impresora QZK-8n.  (-10)  \n\n"
         u"Vuelva a realizar la instalación desde el principio."},
        {u"9999", u"", u"  (-10)  \n\n"},
        {u"3082", u"", u"  (-10)  \n\n"},
    };
    for (const LanguageCase& c : cases) {
        SCOPED_TRACE(qz::Utf16ToUtf8(c.commandLine));
        // The recorder belongs to the fixture and lives across cases, so it is emptied for each.
        recorder.boxes.clear();
        drvsetup::CZanfoldApp app;
        app.SetCommandLine(c.commandLine);
        drvsetup::CInstaller installer(app);
        EXPECT_FALSE(installer.errorShown());
        // Code 0 shows no box and leaves errorShown false.
        installer.ShowInstallError(0);
        EXPECT_TRUE(recorder.boxes.empty());
        installer.ShowInstallError(drvsetup::kPortFailed);
        EXPECT_TRUE(installer.errorShown());
        ASSERT_EQ(recorder.boxes.size(), 1u);
        EXPECT_EQ(recorder.boxes[0].caption, c.caption);
        EXPECT_EQ(recorder.boxes[0].text, c.text);
        EXPECT_EQ(recorder.boxes[0].icon, ui::MB_ICONERROR);
        // The box has no owner window.
        EXPECT_FALSE(recorder.boxes[0].owned);
    }
}

// Each of the eleven languages must give a nonempty text for ids 503, 504, 512 and 513, with
// result 1.
TEST(LoadLangString, ElevenTablesHoldTheFourTexts) {
    for (int language : {1031, 1033, 1034, 1036, 1040, 1041, 1042, 1046, 1049, 1055, 2052}) {
        drvsetup::CZanfoldApp app;
        app.SetCommandLine(qz::Utf8ToUtf16(std::to_string(language)));
        for (unsigned id : {503u, 504u, 512u, 513u}) {
            std::u16string text;
            EXPECT_EQ(app.LoadLangString(id, &text), 1) << language << " " << id;
            EXPECT_FALSE(text.empty());
        }
        // Ids without text stay missing.
        for (unsigned id : {501u, 502u, 505u, 511u}) {
            // Pre-filled with "old" to show that a missing id clears the output as well as
            // returning 0.
            std::u16string text = u"old";
            EXPECT_EQ(app.LoadLangString(id, &text), 0) << language << " " << id;
            EXPECT_TRUE(text.empty());
        }
    }
}

TEST_F(SetupTest, ApiErrorBoxNamesStepAndCode) {
    // The caption joins step and code after "ERROR!   "; the text is the system message for the
    // code, or "Error N." when there is none.
    drvsetup::ShowApiError(u"InstallPort:AddMonitor", 5);
    drvsetup::ShowApiError(u"FindQZDriver:EnumPrinterDrivers1", 4242);
    ASSERT_EQ(recorder.boxes.size(), 2u);
    EXPECT_EQ(recorder.boxes[0].caption, u"ERROR!   InstallPort:AddMonitor = 5");
    EXPECT_EQ(recorder.boxes[0].text, u"Access is denied.");
    EXPECT_EQ(recorder.boxes[0].icon, ui::MB_ICONINFORMATION);
    EXPECT_EQ(recorder.boxes[1].text, u"Error 4242.");
}

// Both apps use the fixture package in the current directory; only the one whose installation
// fails after the monitor is removed exits with 1.
TEST_F(SetupTest, ExitCodeIsOneAfterTheErrorBox) {
    drvsetup::CZanfoldApp ok;
    ok.InitInstance();
    EXPECT_EQ(ok.ExitInstance(), 0);
    std::filesystem::remove(package / "FPort/QZK8nFportmon.dll");
    drvsetup::CZanfoldApp failing;
    failing.InitInstance();
    EXPECT_EQ(failing.ExitInstance(), 1);
}

}  // namespace
}  // namespace setuptest
