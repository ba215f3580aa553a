/*
 * Probes for the procedure-page tests: they read control texts, checks, visibility and combo
 * selections by control id, fetch embedded jobs, and split a recorded request into its status item
 * and payload. Bitmaps are compared as RGB32 images. The screen helpers build on each other:
 * GrabProcedure walks each language and page, clears leftover button timers, flushes pending ones
 * with FinishButtonDelays, and checks the page with ExpectFits before grabbing it to
 * ScreenArtifact. It opens examples through GrabExample, whose modal handler must be armed before
 * the click that opens the example.
 */
#include "page_probe.h"

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <QLabel>

#include "envhelpers/envhelpers.h"
#include "platform/resources.h"
#include "sheet_fixture.h"
#include "test_app.h"
#include "ui/controls.h"
#include "ui/image.h"
#include "ui_testing/ui_testing.h"
#include "wizardkit/wizardkit.h"

namespace servicetool::testing {

std::u16string Text(std::uint32_t id) {
    std::u16string text;
    envhelpers::LoadLangString(id, text);
    return text;
}

std::u16string TextOf(const ui::Dialog& page, int id) { return page.GetDlgItem(id).GetWindowText(); }

// Any state other than BST_CHECKED reads as false.
bool Checked(const ui::Dialog& page, int id) {
    return ui::Button(page.GetDlgItem(id).widget()).GetCheck() == ui::BST_CHECKED;
}

bool Visible(const ui::Dialog& page, int id) { return page.GetDlgItem(id).IsWindowVisible(); }

int Selected(const ui::Dialog& page, int id) { return ui::ComboBox(page.GetDlgItem(id).widget()).GetCurSel(); }

void Select(const ui::Dialog& page, int id, int index) { ui::ComboBox(page.GetDlgItem(id).widget()).SetCurSel(index); }

// A resource that cannot be found yields empty bytes, which then fails any comparison with a real
// payload. A found resource is copied out.
Bytes Embedded(std::uint16_t id) {
    const auto found = qz::res::FindYmp(qz::res::ThisModule(), id);
    if (!found) return {};
    const auto* first = reinterpret_cast<const std::uint8_t*>(found->data());
    return Bytes(first, first + found->size());
}

// A job without exactly two items is one failure and gives empty bytes. Otherwise the first item
// is checked as code 22 with eight zero bytes. The second item's data is returned even when its
// code differs, so the caller's comparison still runs.
Bytes Payload(const qzsim::RecordedJob& job, std::uint16_t code) {
    if (job.items.size() != 2) {
        ADD_FAILURE() << job.items.size() << " items";
        return {};
    }
    EXPECT_EQ(job.items[0].code, 22);
    EXPECT_EQ(job.items[0].data, Bytes(8, 0));
    EXPECT_EQ(job.items[1].code, code);
    return job.items[1].data;
}

// If either bitmap is null the result is false, so two missing pictures never count as a match.
// Converting both to RGB32 compares pixels, not storage formats.
bool Shows(const ui::Dialog& page, int control, std::uint16_t bitmap) {
    const ui::Bitmap shown = ui::Static(page.GetDlgItem(control).widget()).GetBitmap();
    const ui::Bitmap expected = ui::LoadBitmap(qz::res::ThisModule(), bitmap);
    if (shown.IsNull() || expected.IsNull()) return false;
    return shown.image()->convertToFormat(QImage::Format_RGB32) ==
           expected.image()->convertToFormat(QImage::Format_RGB32);
}

// Only QLabel descendants with a pixmap are searched; the first equal one ends the search.
bool ShowsAnywhere(const ui::Dialog& dialog, std::uint16_t bitmap) {
    const ui::Bitmap expected = ui::LoadBitmap(qz::res::ThisModule(), bitmap);
    if (expected.IsNull()) return false;
    const QImage wanted = expected.image()->convertToFormat(QImage::Format_RGB32);
    for (const QLabel* label : dialog.widget()->findChildren<QLabel*>()) {
        if (!label->pixmap().isNull() && label->pixmap().toImage().convertToFormat(QImage::Format_RGB32) == wanted) {
            return true;
        }
    }
    return false;
}

// The folder is created on every call. For example, id 146 in 1031 gives
// "servicetool-146-1031.png".
std::filesystem::path ScreenArtifact(int id, std::uint16_t language) {
    std::filesystem::create_directories(QZ_ARTIFACTS);
    return std::filesystem::path(QZ_ARTIFACTS) /
           ("servicetool-" + std::to_string(id) + "-" + std::to_string(language) + ".png");
}

// Overflowing covers one-line texts; a wrapping label must also hold all its
// lines.
void ExpectFits(const ui::Wnd& window, std::uint16_t language, int id) {
    // Each overflowing control is reported as its own failure, tagged with the language and
    // template id.
    for (const std::string& o : ui::testing::Overflowing(window)) ADD_FAILURE() << language << " " << id << ": " << o;
    for (QLabel* label : window.widget()->findChildren<QLabel*>()) {
        // Hidden and empty labels are skipped.
        if (!label->isVisible() || label->text().isEmpty()) continue;
        const int control = ui::Wnd(label).GetDlgCtrlID();
        EXPECT_TRUE(ui::testing::RealGlyphs(ui::Wnd(label))) << language << " " << id << ": " << control;
        // The height the text needs at the label's current width must not exceed the height it
        // has.
        if (label->wordWrap()) {
            EXPECT_LE(label->heightForWidth(label->width()), label->height())
                << language << " " << id << ": " << control << " " << label->text().toStdString();
        }
    }
}

// The timer id is reused as the button flags: each timer still pending is killed and replaced by
// an immediate kSetWizButtons message with the same value.
void FinishButtonDelays(ui::Dialog& sheet) {
    for (ui::UINT flags = 0; flags < 16; ++flags) {
        if (sheet.KillTimer(flags)) sheet.PostMessage(wizardkit::kSetWizButtons, 0, static_cast<ui::LPARAM>(flags));
    }
    ui::testing::ProcessEvents();
}

// The handler is registered before the click on 1019 opens the example; EndDialog lets that click
// return. The title is the same in every language.
void GrabExample(ui::Dialog& page, std::uint16_t language) {
    ui::testing::WhenModal([&](ui::Dialog& example) {
        ui::testing::ProcessEvents();
        EXPECT_EQ(example.GetWindowText(), u"QZK-8n Maintenance") << language;
        ExpectFits(example, language, example.templateId());
        EXPECT_TRUE(ui::testing::GrabPng(example, ScreenArtifact(example.templateId(), language)));
        example.EndDialog(ui::IDOK);
    });
    ui::testing::SendClicked(page, 1019);
}

// One TestApp serves every language, and each language gets a new sheet.
void GrabProcedure(const std::function<void(SpySheet&)>& prepare, std::span<const int> pages, int resultPage,
                   std::span<const int> examplePages) {
    TestApp app;
    for (std::uint16_t language : kScreenLanguages) {
        app.SetLanguage(language);
        SpySheet sheet;
        ui::testing::WhenModal([&](ui::Dialog& d) {
            // The cancel text is set before prepare, so prepare can still change it.
            sheet.SetCancelText(261);
            prepare(sheet);
            for (int id : pages) {
                // The page before asked for buttons of its own later: not for this one.
                for (ui::UINT flags = 0; flags < 16; ++flags) sheet.KillTimer(flags);
                sheet.GotoPage(id);
                auto* page = static_cast<ui::Dialog*>(sheet.GetActivePage());
                ASSERT_EQ(page->templateId(), id);
                // On the result page, 1018 is clicked and the sheet settles before the delays are
                // flushed, so the grab shows the state after the answer.
                if (id == resultPage) {
                    ui::testing::Click(page->GetDlgItem(1018));
                    sheet.Settle();
                }
                FinishButtonDelays(sheet);
                ExpectFits(d, language, id);
                EXPECT_TRUE(ui::testing::GrabPng(d, ScreenArtifact(id, language)));
                if (std::find(examplePages.begin(), examplePages.end(), id) != examplePages.end()) {
                    GrabExample(*page, language);
                }
            }
            // Cancelling ends DoModal so that the next language can start.
            d.EndDialog(ui::IDCANCEL);
        });
        sheet.DoModal();
    }
}

}  // namespace servicetool::testing
