// Every page and the About box in every language that has a table, grabbed
// for the developer's eye (build/<preset>/artifacts/fwupdate-<id>-<language>.png):
// no text cut off, every glyph a real one. The demo road shows each page
// with its texts; the finish page also holds each result text in turn.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <algorithm>
#include <filesystem>
#include <string>

#include "envhelpers/envhelpers.h"
#include "platform/resources.h"
#include "firmware/updater/strings.h"
#include "ui_testing/ui_testing.h"
#include "wizard_fixture.h"

namespace fwupdate::testing {
namespace {

namespace fs = std::filesystem;
using ui::testing::WhenModal;

constexpr std::uint16_t kLanguages[] = {1033, 2052, 1036, 1031, 3082, 1040, 1041, 1042, 1049, 1055, 1046};

// The languages whose table the program carries.
bool HasTable(std::uint16_t language) {
    char16_t text[envhelpers::kLangStringBufferSize] = {};
    return envhelpers::FindLangString(qz::res::ThisModule(), IDS_ABOUT_MENU, language, text) == 0;
}

fs::path Artifact(int id, std::uint16_t language) {
    fs::create_directories(QZ_ARTIFACTS);
    return fs::path(QZ_ARTIFACTS) / ("fwupdate-" + std::to_string(id) + "-" + std::to_string(language) + ".png");
}

// The style's size hint of a push button with text is never below 80
// pixels, wider than the 50-unit buttons of these pages (75 pixels); such a
// button overflows only when its text and a 6-pixel margin each side do not
// fit.
bool ButtonTextFits(const QPushButton& button) {
    return QFontMetrics(button.font()).horizontalAdvance(button.text()) + 12 <= button.width();
}

// Latin ligatures draw two characters as one glyph.
bool HasLigature(const std::u16string& text) {
    return text.find(u"fi") != std::u16string::npos || text.find(u"fl") != std::u16string::npos ||
           text.find(u"ff") != std::u16string::npos;
}

void ExpectFits(const ui::Wnd& window, std::initializer_list<int> ids, std::uint16_t language) {
    const QList<QPushButton*> buttons = window.widget()->findChildren<QPushButton*>();
    for (const std::string& o : ui::testing::Overflowing(window)) {
        const bool styleMinimum = std::any_of(buttons.begin(), buttons.end(), [&](const QPushButton* b) {
            return o.starts_with(b->text().toStdString() + " needs 80 ") && ButtonTextFits(*b);
        });
        if (!styleMinimum) ADD_FAILURE() << language << ": " << o;
    }
    // Labels of several lines, which Overflowing leaves out: their wrapped
    // lines must fit their height.
    for (const QLabel* label : window.widget()->findChildren<QLabel*>()) {
        if (!label->isVisible() || !label->wordWrap() || !label->text().contains(QLatin1Char('\n'))) continue;
        EXPECT_LE(label->heightForWidth(label->width()), label->height())
            << language << ": " << label->text().toStdString();
    }
    for (int id : ids) {
        ui::Wnd control = window.GetDlgItem(id);
        ASSERT_FALSE(control.IsNull()) << language << ": " << id;
        const std::u16string text = control.GetWindowText();
        EXPECT_FALSE(text.empty()) << language << ": " << id;
        EXPECT_TRUE(ui::testing::RealGlyphs(control) || HasLigature(text)) << language << ": " << id;
    }
}

// The top of each line-break-separated paragraph of a label's text, as its
// font wraps it at its width.
std::vector<int> ParagraphTops(const QLabel& label, QStringList& paragraphs) {
    paragraphs = label.text().remove(QLatin1Char('\r')).split(QLatin1Char('\n'));
    const QFontMetrics metrics(label.font());
    const QRect area(0, 0, label.contentsRect().width(), 100000);
    const auto height = [&](const QString& text) {
        return metrics.boundingRect(area, Qt::TextWordWrap, text).height();
    };
    std::vector<int> tops{0};
    for (qsizetype i = 1; i < paragraphs.size(); ++i) {
        tops.push_back(height(paragraphs.mid(0, i).join(QLatin1Char('\n')) + QStringLiteral("\nX")) -
                       height(QStringLiteral("X")));
    }
    return tops;
}

// Each version pair of the list page stands on the line of its component's
// name: the versions column's paragraphs start where the names column's do.
void ExpectColumnsLineUp(const ui::Dialog& page, std::uint16_t language) {
    const auto* names = qobject_cast<const QLabel*>(page.GetDlgItem(1010).widget());
    const auto* versions = qobject_cast<const QLabel*>(page.GetDlgItem(1011).widget());
    ASSERT_TRUE(names != nullptr && versions != nullptr);
    EXPECT_EQ(names->y(), versions->y());
    QStringList nameLines;
    QStringList versionLines;
    const std::vector<int> nameTops = ParagraphTops(*names, nameLines);
    const std::vector<int> versionTops = ParagraphTops(*versions, versionLines);
    ASSERT_LE(versionLines.size(), nameLines.size()) << language;
    for (qsizetype i = 0; i < versionLines.size(); ++i) {
        if (versionLines[i].isEmpty()) continue;
        // A component's name, indented, not a heading.
        EXPECT_TRUE(nameLines[i].startsWith(QStringLiteral("    ")) && !nameLines[i].trimmed().isEmpty())
            << language << ": " << versionLines[i].toStdString() << " beside " << nameLines[i].toStdString();
        EXPECT_EQ(versionTops[static_cast<std::size_t>(i)], nameTops[static_cast<std::size_t>(i)])
            << language << ": " << versionLines[i].toStdString() << " beside " << nameLines[i].toStdString();
    }
}

// Grabs the active page in the sheet after its texts and buttons settled.
void GrabPage(SpySheet& sheet, std::initializer_list<int> ids, std::uint16_t language) {
    sheet.Settle();
    ExpectFits(sheet.Active(), ids, language);
    EXPECT_TRUE(ui::testing::GrabPng(sheet, Artifact(sheet.ActiveId(), language)));
}

class ScreensTest : public WizardTest {};

TEST_F(ScreensTest, EveryPageAndTheAboutBoxInEveryLanguage) {
    app_.SetDemo();
    // Demo versions are 0.01.0000: the LCD firmware at that version is kept,
    // so the list page shows both of its sections.
    firmware::testing::VfxRecipe recipe = PackageRecipe();
    recipe.versions[5] = 0x00010000;
    const std::u16string path = WritePackage(recipe);
    int shown = 0;
    for (const std::uint16_t language : kLanguages) {
        if (!HasTable(language)) continue;
        ++shown;
        app_.SetLanguage(language);
        Run([&](SpySheet& sheet) {
            sheet.Active().GetDlgItem(1031).SetWindowText(path);
            GrabPage(sheet, {1005, 1032}, language);
            sheet.Next();
            ASSERT_EQ(sheet.ActiveId(), kFirstPage);
            GrabPage(sheet, {1005, 1009, 1010, 1011, 1015, 1013}, language);
            sheet.Next();
            ASSERT_EQ(sheet.ActiveId(), kSelectPrinterPage);
            GrabPage(sheet, {1002, 1005, 1008, 1009}, language);
            sheet.Next();
            ASSERT_EQ(sheet.ActiveId(), kListPage);
            GrabPage(sheet, {1005, 1008, 1009, 1010, 1011}, language);
            ExpectColumnsLineUp(sheet.Active(), language);
            sheet.Next();
            ASSERT_EQ(sheet.ActiveId(), kRestartPage);
            GrabPage(sheet, {1023, 1024, 1025, 1026, 1027}, language);
            sheet.ClickControl(1027);
            sheet.Next();
            ASSERT_EQ(sheet.ActiveId(), kFinishPage);
            // Every result text fits the finish page; the picture shows the
            // connection failure, the longest of them in English.
            for (const std::uint32_t id : {IDS_RESULT_SUCCESS, IDS_RESULT_CURRENT, IDS_RESULT_FAILED, IDS_FAIL_OPERATE,
                                           IDS_FAIL_SETTING, IDS_FAIL_UNEXPECTED, IDS_RESULT_CONNECTION}) {
                std::u16string text;
                ASSERT_EQ(envhelpers::LoadLangString(id, text), 0) << id;
                sheet.Active().GetDlgItem(1005).SetWindowText(text);
                SCOPED_TRACE(id);
                ExpectFits(sheet.Active(), {1005}, language);
            }
            GrabPage(sheet, {1005}, language);

            WhenModal([&](ui::Dialog& about) {
                ExpectFits(about, {1005, 1008, ui::IDOK}, language);
                EXPECT_TRUE(ui::testing::GrabPng(about, Artifact(about.templateId(), language)));
                about.EndDialog(ui::IDOK);
            });
            sheet.SendMessage(ui::WM_SYSCOMMAND, 16);
        });
    }
    EXPECT_GE(shown, 1);
}

// The boxes that lead to the restart of a printer that may hold an update.
TEST_F(ScreensTest, HeldUpdateBoxesInEveryLanguage) {
    fs::create_directories(QZ_ARTIFACTS);
    for (const std::uint16_t language : kLanguages) {
        if (!HasTable(language)) continue;
        app_.SetLanguage(language);
        const struct {
            std::uint32_t id;
            int code;
        } boxes[] = {{IDS_UPDATE_MAY_BE_HELD, 1012}, {IDS_UPDATE_STILL_HELD, 14}, {IDS_UPDATE_HELD_EARLIER, 14}};
        for (const auto& box : boxes) {
            const fs::path path = fs::path(QZ_ARTIFACTS) / ("fwupdate-box-" + std::to_string(box.id) + "-" +
                                                            std::to_string(language) + ".png");
            EXPECT_TRUE(wizardkit::testing::GrabBox([&] { wizardkit::ShowWarning(box.id, box.code); }, path))
                << language << ": " << box.id;
        }
    }
}

}  // namespace
}  // namespace fwupdate::testing
