// Fonts as descriptions (template points, pixel and cell heights, weights)
// and the colours a dialog gives its statics before each paint.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QImage>
#include <QRawFont>
#include <QTextLayout>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "test_dialogs.h"
#include "ui_testing/ui_testing.h"

namespace {

using ui::testing::WhenModal;

// Template 200 (9 points) with a WM_CTLCOLORSTATIC entry run by `colours`
// and, when `background` is set, the client area painted in it.
class ColourDialog : public ui::Dialog {
public:
    ColourDialog() : Dialog(qz::res::ThisModule(), 200) {
        OnMessage(ui::WM_CTLCOLORSTATIC, [this](ui::WPARAM w, ui::LPARAM id) {
            asked.push_back(static_cast<int>(id));
            if (colours) colours(static_cast<int>(id), ui::CtlColorOf(w));
            return 0;
        });
        OnMessage(ui::WM_PAINT, [this](ui::WPARAM, ui::LPARAM) {
            ui::PaintDC dc(*this);
            if (background) dc.FillSolidRect(GetClientRect(), *background);
            return 0;
        });
    }
    std::function<void(int, ui::CtlColor&)> colours;
    std::optional<ui::COLORREF> background;
    std::vector<int> asked;
};

// Runs `f` inside the running dialog, then closes it.
void Inside(ui::Dialog& dialog, const std::function<void()>& f) {
    WhenModal([&](ui::Dialog&) {
        f();
        dialog.EndDialog(ui::IDCANCEL);
    });
    dialog.DoModal();
}

// The pixels of a control as its dialog shows them (what lies beneath included).
QImage Shown(const ui::Dialog& dialog, const ui::Wnd& control) {
    return dialog.widget()->grab(control.widget()->geometry()).toImage();
}

struct Ink {
    int red = 0;    // reddish: red well above green and blue
    int black = 0;  // dark and grey-free: every channel low
    int blue = 0;
    int dark = 0;   // any channel sum well below the background's
};

Ink Count(const QImage& image) {
    Ink ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 150 && c.green() < 110 && c.blue() < 110) ++ink.red;
            if (c.red() < 80 && c.green() < 80 && c.blue() < 80) ++ink.black;
            if (c.blue() > 150 && c.red() < 110 && c.green() < 110) ++ink.blue;
            if (c.red() + c.green() + c.blue() < 384) ++ink.dark;
        }
    }
    return ink;
}

TEST(Font, TemplatePointsBecomePixelHeightsAtTheScreensPixelsPerInch) {
    const struct {
        int dpi;
        int height;
    } cases[] = {{96, -12}, {144, -18}, {120, -15}};
    for (const auto& c : cases) {
        ui::SetLogPixelsForTesting(c.dpi);
        EXPECT_EQ(ui::FontHeightFromPoints(9), c.height) << c.dpi;
        uitest::ControlsDialog dialog;
        Inside(dialog, [&, &d = dialog] {
            const ui::Font expected{c.height, ui::FW_NORMAL};
            EXPECT_EQ(d.GetFont(), expected) << c.dpi;
            // The controls show the template's font until given their own.
            for (int id : {1, 20, 30, 80}) {
                EXPECT_EQ(d.GetDlgItem(id).GetFont(), expected) << c.dpi << " " << id;
                EXPECT_EQ(QFontInfo(d.GetDlgItem(id).widget()->font()).pixelSize(), -c.height) << c.dpi << " " << id;
            }
        });
    }
    // Rounded half away from zero, as the platform's MulDiv: 8 points at 96 is 10.67.
    ui::SetLogPixelsForTesting(96);
    EXPECT_EQ(ui::FontHeightFromPoints(8), -11);
    EXPECT_EQ(ui::FontHeightFromPoints(-8), 11);
}

TEST(Font, ControlsCopyTheDescriptionAndDrawIt) {
    uitest::ControlsDialog dialog;
    Inside(dialog, [&, &d = dialog] {
        ui::Wnd place = d.GetDlgItem(26);
        {
            ui::Font font{-15, ui::FW_NORMAL};
            place.SetFont(font);
            font.height = -30;  // the control keeps its own copy
        }
        EXPECT_EQ(place.GetFont(), (ui::Font{-15, ui::FW_NORMAL}));
        const int normalInk = Count(Shown(d, place)).dark;

        place.SetFont(ui::Font{-15, ui::FW_SEMIBOLD});
        EXPECT_EQ(place.GetFont(), (ui::Font{-15, ui::FW_SEMIBOLD}));
        const QFont shown = place.widget()->font();
        EXPECT_EQ(shown.pixelSize(), 15);
        EXPECT_EQ(shown.weight(), QFont::DemiBold);
        EXPECT_EQ(QFontInfo(shown).pixelSize(), 15);
        // Drawn heavier than the normal weight at the same size.
        EXPECT_GT(Count(Shown(d, place)).dark, normalInk + normalInk / 5);
        // Its neighbours keep the template's font.
        EXPECT_EQ(d.GetDlgItem(20).GetFont(), (ui::Font{-12, ui::FW_NORMAL}));
    });
}

TEST(Font, PositiveHeightsAreCellHeightsZeroTheDefaultSize) {
    uitest::ControlsDialog dialog;
    Inside(dialog, [&, &d = dialog] {
        ui::Wnd label = d.GetDlgItem(20);
        for (int cell : {12, 15, 20, 31}) {
            label.SetFont(ui::Font{cell});
            EXPECT_EQ(label.GetFont().height, cell);
            // The largest size whose cell fits.
            QFont font = label.widget()->font();
            EXPECT_LE(QFontMetrics(font).height(), cell) << cell;
            font.setPixelSize(font.pixelSize() + 1);
            EXPECT_GT(QFontMetrics(font).height(), cell) << cell;
        }
        // 0: the size the control has from its dialog, in the face and style asked for.
        label.SetFont(ui::Font{0, ui::FW_BOLD, true, u"DejaVu Serif"});
        EXPECT_EQ(label.GetFont(), (ui::Font{0, ui::FW_BOLD, true, u"DejaVu Serif"}));
        const QFontInfo info(label.widget()->font());
        EXPECT_EQ(info.pixelSize(), 12);
        EXPECT_TRUE(info.italic());
        EXPECT_TRUE(info.bold());
        EXPECT_EQ(info.family(), QStringLiteral("DejaVu Serif"));
    });
    // Null handles: nothing set, an empty description.
    ui::Wnd none;
    none.SetFont(ui::Font{-20});
    EXPECT_EQ(none.GetFont(), ui::Font{});
}

// The module's language chooses the family of its dialogs' CJK characters:
// one with a real bold face, so a semibold title (as the pages set them, below
// the weight that gets a synthetic bold) draws heavier than a regular one.
TEST(Font, CjkDialogsDrawBoldTitlesInABoldFace) {
    const struct {
        std::uint16_t language;
        const char16_t* title;
        const char* family;
    } cases[] = {
        {1041, u"注意してください", "Noto Sans CJK JP"},
        {2052, u"注意事项说明", "Noto Sans CJK SC"},
        {1042, u"주의하십시오", "Noto Sans CJK KR"},
    };
    for (const auto& c : cases) {
        qz::res::ThisModule().setLanguage(c.language);
        uitest::ControlsDialog dialog;
        Inside(dialog, [&, &d = dialog] {
            ui::Wnd title = d.GetDlgItem(26);
            title.MoveWindow(10, 30, 240, 30);
            title.SetWindowText(c.title);
            title.SetFont(ui::Font{-18, ui::FW_NORMAL});
            const int regular = Count(Shown(d, title)).dark;
            title.SetFont(ui::Font{-18, ui::FW_SEMIBOLD});
            const int bold = Count(Shown(d, title)).dark;
            EXPECT_GT(bold, regular + regular / 4) << c.language << ": regular " << regular << ", bold " << bold;
            // Drawn from the language's family, in its bold face.
            EXPECT_EQ(title.GetFont(), (ui::Font{-18, ui::FW_SEMIBOLD}));
            QTextLayout layout(QString::fromStdU16String(c.title), title.widget()->font());
            layout.beginLayout();
            layout.createLine();
            layout.endLayout();
            ASSERT_FALSE(layout.glyphRuns().isEmpty());
            for (const QGlyphRun& run : layout.glyphRuns()) {
                EXPECT_EQ(run.rawFont().familyName().toStdString(), c.family) << c.language;
                EXPECT_EQ(run.rawFont().styleName().toStdString(), "Bold") << c.language;
            }
        });
    }
    qz::res::ThisModule().setLanguage(qz::res::kDefaultLanguage);
}

// Latin text draws the same, pixel for pixel, in a dialog of any language.
TEST(Font, LatinTextIsTheSameInEveryLanguage) {
    const auto latin = [](std::uint16_t language, int weight) {
        qz::res::ThisModule().setLanguage(language);
        uitest::ControlsDialog dialog;
        QImage image;
        QStringList families;
        Inside(dialog, [&, &d = dialog] {
            ui::Wnd title = d.GetDlgItem(26);
            title.MoveWindow(10, 30, 240, 30);
            title.SetWindowText(u"Head cleaning: 8 (ABC)");
            title.SetFont(ui::Font{-18, weight});
            image = Shown(d, title);
            families = d.GetDlgItem(20).widget()->font().families();
        });
        qz::res::ThisModule().setLanguage(qz::res::kDefaultLanguage);
        return std::pair{image, families};
    };
    for (int weight : {ui::FW_NORMAL, ui::FW_SEMIBOLD, ui::FW_BOLD}) {
        const auto [english, englishFamilies] = latin(1033, weight);
        // A Latin language's dialog keeps the application's family alone.
        EXPECT_EQ(englishFamilies, QApplication::font().families());
        for (std::uint16_t language : {1031, 1041, 2052, 1042}) {
            const QImage other = latin(language, weight).first;
            EXPECT_EQ(other, english) << language << " " << weight;
        }
    }
}

TEST(CtlColorStatic, RedStaticDrawsRedTextAndNoBlack) {
    ColourDialog dialog;
    dialog.colours = [](int id, ui::CtlColor& c) {
        if (id == 26) c.SetTextColor(ui::Rgb(255, 0, 0));
    };
    Inside(dialog, [&, &d = dialog] {
        const Ink red = Count(Shown(d, d.GetDlgItem(26)));
        EXPECT_GT(red.red, 10);
        EXPECT_EQ(red.black, 0);
        // A static left alone keeps the window-text colour.
        const Ink plain = Count(Shown(d, d.GetDlgItem(20)));
        EXPECT_GT(plain.black, 10);
        EXPECT_EQ(plain.red, 0);
        // Text statics ask with their ids, disabled ones too; pictures,
        // lines and swatches do not.
        d.asked.clear();
        (void)d.widget()->grab();
        for (int id : {20, 25, 26}) {
            EXPECT_NE(std::find(d.asked.begin(), d.asked.end(), id), d.asked.end()) << id;
        }
        for (int id : {21, 22, 23, 27}) {
            EXPECT_EQ(std::find(d.asked.begin(), d.asked.end(), id), d.asked.end()) << id;
        }
    });
}

TEST(CtlColorStatic, AskedAgainBeforeEveryPaint) {
    ColourDialog dialog;
    ui::COLORREF now = ui::Rgb(255, 0, 0);
    dialog.colours = [&now](int id, ui::CtlColor& c) {
        if (id == 26) c.SetTextColor(now);
    };
    Inside(dialog, [&, &d = dialog] {
        EXPECT_GT(Count(Shown(d, d.GetDlgItem(26))).red, 10);
        now = ui::Rgb(0, 0, 255);
        const Ink blue = Count(Shown(d, d.GetDlgItem(26)));
        EXPECT_GT(blue.blue, 10);
        EXPECT_EQ(blue.red, 0);
    });
}

TEST(CtlColorStatic, TransparentStaticsLeaveWhatLiesBeneath) {
    const struct {
        int mode;
        bool backgroundShows;
    } cases[] = {{ui::OPAQUE, false}, {ui::TRANSPARENT, true}};
    for (const auto& c : cases) {
        ColourDialog dialog;
        dialog.background = ui::Rgb(0, 0, 255);
        dialog.colours = [&c](int id, ui::CtlColor& colours) {
            if (id == 26) colours.SetBkMode(c.mode);
        };
        Inside(dialog, [&, &d = dialog] {
            const QImage shown = Shown(d, d.GetDlgItem(26));
            const Ink ink = Count(shown);
            if (c.backgroundShows) {
                EXPECT_GT(ink.blue, shown.width() * shown.height() / 2) << c.mode;
            } else {
                EXPECT_EQ(ink.blue, 0) << c.mode;
            }
            EXPECT_GT(ink.black, 10) << c.mode;  // the text on top either way
        });
    }
}

}  // namespace
