// Painting: StretchDIBits of bottom-up BGR pictures, lines, fills, and a
// dialog's WM_PAINT through PaintDC.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <array>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "test_dialogs.h"
#include "ui_testing/ui_testing.h"

namespace {

using ui::testing::WhenModal;

// The untouched background of an ImageDC reads as kWhite, so the tests below use kWhite to check
// that a pixel was left unpainted.
constexpr ui::COLORREF kRed = ui::Rgb(255, 0, 0);
constexpr ui::COLORREF kGreen = ui::Rgb(0, 255, 0);
constexpr ui::COLORREF kWhite = ui::Rgb(255, 255, 255);
constexpr ui::COLORREF kBlue = ui::Rgb(0, 0, 255);

// A 3 x 4 picture whose rows from the top are red, green, white, blue,
// stored as a 24-bit DIB: BGR bytes, rows padded to 4 bytes, bottom row
// first (or top row first for a top-down DIB).
struct Picture {
    static constexpr int kWidth = 3;
    static constexpr int kHeight = 4;
    // Each row holds 3 pixels × 3 bytes = 9 bytes, and (9 + 3) & ~3 = 12, so every row ends with 3
    // pad bytes.
    static constexpr int kStride = 12;  // (3 * 3 + 3) & ~3
    // The array is 12 × 4 = 48 bytes and starts zeroed, so the pad bytes stay 0.
    std::array<unsigned char, kStride * kHeight> bits{};
    BITMAPINFOHEADER header{};

    explicit Picture(bool bottomUp = true) {
        const std::array<ui::COLORREF, kHeight> rows = {kRed, kGreen, kWhite, kBlue};
        for (int r = 0; r < kHeight; ++r) {
            // A bottom-up DIB stores the top row last. Red (r = 0) goes to stored row 3, at byte
            // offset 36, and blue (r = 3) goes to row 0.
            const int stored = bottomUp ? kHeight - 1 - r : r;
            for (int x = 0; x < kWidth; ++x) {
                unsigned char* p = &bits[static_cast<std::size_t>(stored * kStride + x * 3)];
                // The bytes of each pixel go blue, green, red, which is the reverse of the
                // COLORREF channel order.
                p[0] = static_cast<unsigned char>(ui::GetBValue(rows[static_cast<std::size_t>(r)]));
                p[1] = static_cast<unsigned char>(ui::GetGValue(rows[static_cast<std::size_t>(r)]));
                p[2] = static_cast<unsigned char>(ui::GetRValue(rows[static_cast<std::size_t>(r)]));
            }
        }
        header.biSize = sizeof(BITMAPINFOHEADER);
        header.biWidth = kWidth;
        // A negative height marks the top-down layout, which matches the stored row order chosen
        // by `bottomUp` above.
        header.biHeight = bottomUp ? kHeight : -kHeight;
        header.biPlanes = 1;
        header.biBitCount = 24;
        header.biCompression = ui::BI_RGB;
    }
};

// The picture is drawn unscaled at (10,10), so rows y = 10..13 hold its four rows and x = 11 is
// its middle column. The expected return equals the source height of the call, which is 4 here,
// and 2 and 1 in the next test.
TEST(StretchDIBits, BottomUpPictureShowsTopRowAtTheTop) {
    for (const bool bottomUp : {true, false}) {
        Picture pic(bottomUp);
        ui::ImageDC dc(20, 20);
        EXPECT_EQ(dc.StretchDIBits(10, 10, 3, 4, 0, 0, 3, 4, pic.bits.data(), pic.header), 4);
        EXPECT_EQ(dc.GetPixel(11, 10), kRed) << bottomUp;
        EXPECT_EQ(dc.GetPixel(11, 11), kGreen) << bottomUp;
        EXPECT_EQ(dc.GetPixel(11, 12), kWhite) << bottomUp;
        EXPECT_EQ(dc.GetPixel(11, 13), kBlue) << bottomUp;
        EXPECT_EQ(dc.GetPixel(11, 14), kWhite) << "nothing below the target";
        EXPECT_EQ(dc.GetPixel(11, 9), kWhite) << "nothing above the target";
    }
}

TEST(StretchDIBits, SourceRectangleCountsFromThePicturesTop) {
    Picture pic;
    ui::ImageDC dc(6, 6);
    // Rows 1 and 2 from the top: green, white, drawn twice as tall.
    EXPECT_EQ(dc.StretchDIBits(0, 0, 3, 4, 0, 1, 3, 2, pic.bits.data(), pic.header), 2);
    // The source height is 2 and the destination height is 4, so each source row covers two
    // destination rows: y = 0 and 1 are green, and y = 2 and 3 are white.
    EXPECT_EQ(dc.GetPixel(1, 0), kGreen);
    EXPECT_EQ(dc.GetPixel(1, 1), kGreen);
    EXPECT_EQ(dc.GetPixel(1, 2), kWhite);
    // A source reaching past the picture is clipped to it.
    ui::ImageDC clipped(6, 6);
    // The blue fill makes any pixel the call leaves alone read blue instead of the default white.
    clipped.FillSolidRect(ui::Rect{0, 0, 6, 6}, kBlue);
    EXPECT_EQ(clipped.StretchDIBits(0, 0, 3, 1, 0, 0, 3, 1, pic.bits.data(), pic.header), 1);
    EXPECT_EQ(clipped.GetPixel(0, 0), kRed);
}

TEST(StretchDIBits, HalftoneSmoothsBlackOnWhiteKeepsPixels) {
    Picture pic;
    // The lambda counts pixels in column 15 that are none of the four picture colours. The picture
    // is scaled 10× in each direction, so each colour covers 10 destination rows and only a
    // blending mode can produce other colours at the row boundaries.
    const auto mixed = [&](int mode) {
        ui::ImageDC dc(30, 40);
        dc.SetStretchBltMode(mode);
        dc.StretchDIBits(0, 0, 30, 40, 0, 0, 3, 4, pic.bits.data(), pic.header);
        int count = 0;
        for (int y = 0; y < 40; ++y) {
            const ui::COLORREF c = dc.GetPixel(15, y);
            count += (c != kRed && c != kGreen && c != kWhite && c != kBlue) ? 1 : 0;
        }
        return count;
    };
    EXPECT_EQ(mixed(ui::BLACKONWHITE), 0);
    EXPECT_EQ(mixed(ui::COLORONCOLOR), 0);
    EXPECT_GT(mixed(ui::HALFTONE), 0);
}

// Each call is rejected and returns 0: the first has a 32-bit header, the second has null bits,
// and the third has a source origin (5,5) outside the 3 × 4 picture. Pixel (0,0) staying white
// shows that none of them drew anything.
TEST(StretchDIBits, RefusesWhatItCannotDraw) {
    Picture pic;
    ui::ImageDC dc(4, 4);
    BITMAPINFOHEADER h = pic.header;
    h.biBitCount = 32;
    EXPECT_EQ(dc.StretchDIBits(0, 0, 3, 4, 0, 0, 3, 4, pic.bits.data(), h), 0);
    EXPECT_EQ(dc.StretchDIBits(0, 0, 3, 4, 0, 0, 3, 4, nullptr, pic.header), 0);
    EXPECT_EQ(dc.StretchDIBits(0, 0, 3, 4, 5, 5, 3, 4, pic.bits.data(), pic.header), 0);
    EXPECT_EQ(dc.GetPixel(0, 0), kWhite);
}

// LineTo leaves out its end point, so a line from x = 2 to x = 12 colours x = 2..11. FillSolidRect
// leaves out its right and bottom edges, so {0,16,4,18} covers x = 0..3 and y = 16..17. Rectangle
// draws its outline on 1..5 in both axes and leaves the inside white.
TEST(DC, LinesStopShortOfTheirEndAndRectanglesKeepTheirEdges) {
    ui::ImageDC dc(20, 20);
    dc.SelectPen(ui::Pen{ui::PS_SOLID, 1, kRed});
    dc.MoveTo(2, 5);
    dc.LineTo(12, 5);
    EXPECT_EQ(dc.GetPixel(2, 5), kRed);
    EXPECT_EQ(dc.GetPixel(11, 5), kRed);
    EXPECT_EQ(dc.GetPixel(12, 5), kWhite);
    // A tick 10 pixels up from y = 15: rows 15 down to 6.
    dc.MoveTo(15, 15);
    dc.LineTo(15, 5);
    EXPECT_EQ(dc.GetPixel(15, 6), kRed);
    EXPECT_EQ(dc.GetPixel(15, 5), kWhite);
    dc.FillSolidRect(ui::Rect{0, 16, 4, 18}, kBlue);
    EXPECT_EQ(dc.GetPixel(3, 17), kBlue);
    EXPECT_EQ(dc.GetPixel(4, 17), kWhite);
    EXPECT_EQ(dc.GetPixel(3, 18), kWhite);
    ui::ImageDC box(10, 10);
    box.SelectPen(ui::Pen{ui::PS_SOLID, 1, kBlue});
    box.Rectangle(ui::Rect{1, 1, 6, 6});
    EXPECT_EQ(box.GetPixel(1, 1), kBlue);
    EXPECT_EQ(box.GetPixel(5, 5), kBlue);
    EXPECT_EQ(box.GetPixel(6, 6), kWhite);
    EXPECT_EQ(box.GetPixel(3, 3), kWhite);
}

TEST(PaintDC, WmPaintDrawsOnTheDialogAndShowsThroughASwatch) {
    class Painted : public uitest::ControlsDialog {
    public:
        Painted() {
            OnMessage(ui::WM_PAINT, [this](ui::WPARAM, ui::LPARAM) {
                ui::PaintDC dc(*this);
                EXPECT_NE(dc.painter(), nullptr);
                // BLACKONWHITE produces no blended colours, as the halftone test showed, so the
                // checks below can compare exact pixel values.
                dc.SetStretchBltMode(ui::BLACKONWHITE);
                dc.StretchDIBits(300, 200, 30, 40, 0, 0, 3, 4, pic.bits.data(), pic.header);
                ui::Rect swatch = GetDlgItem(23).GetWindowRect();
                // GetWindowRect is in screen coordinates. Converting it to the dialog's client
                // coordinates makes the fill land over control 23.
                ScreenToClient(swatch);
                dc.FillSolidRect(swatch, ui::Rgb(12, 34, 56));
                return ui::LRESULT{0};
            });
        }
        Picture pic;
    } dlg;
    WhenModal([&](ui::Dialog& d) {
        // Outside a paint handler a PaintDC paints nothing.
        EXPECT_EQ(ui::PaintDC(d).painter(), nullptr);
        // The pixel checks rely on grab() rendering the dialog together with what its WM_PAINT
        // handler draws.
        const QImage image = d.widget()->grab().toImage();
        EXPECT_EQ(QColor(image.pixel(315, 200)), QColor(255, 0, 0));
        EXPECT_EQ(QColor(image.pixel(315, 239)), QColor(0, 0, 255));
        const QRect swatch = d.GetDlgItem(23).widget()->geometry();
        EXPECT_EQ(QColor(image.pixel(swatch.center())), QColor(12, 34, 56));
        EXPECT_TRUE(ui::testing::GrabPng(d, ::testing::TempDir() + "/ui_paint.png"));
        d.EndDialog(ui::IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), ui::IDOK);
}

// COLOR_BTNSHADOW must match the palette's Dark role. The two scroll-bar metrics are expected to
// be equal and positive.
TEST(SysColor, ComesFromThePalette) {
    const QColor shadow = QApplication::palette().color(QPalette::Dark);
    EXPECT_EQ(ui::GetSysColor(ui::COLOR_BTNSHADOW),
              ui::Rgb(static_cast<unsigned>(shadow.red()), static_cast<unsigned>(shadow.green()),
                      static_cast<unsigned>(shadow.blue())));
    EXPECT_GT(ui::GetSystemMetrics(ui::SM_CXVSCROLL), 0);
    EXPECT_EQ(ui::GetSystemMetrics(ui::SM_CXVSCROLL), ui::GetSystemMetrics(ui::SM_CYHSCROLL));
    EXPECT_FALSE(ui::GetDesktopRect().IsEmpty());
    {
        // WaitCursor works by scope: while it lives the depth is 1 and the application's override
        // cursor is the wait cursor. After the block, both are gone.
        ui::WaitCursor wait;
        EXPECT_EQ(ui::WaitCursorDepth(), 1);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    EXPECT_EQ(ui::WaitCursorDepth(), 0);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Work run through RunWhileRepainting goes to a thread of its own; the GUI
// thread meanwhile repaints and takes its posted messages. The work here
// waits for both, which come only from a pump that runs while it waits.
TEST(RunWhileRepainting, TheDialogRepaintsAndTakesItsMessagesWhileWorkRunsElsewhere) {
    constexpr ui::UINT kPing = ui::WM_USER + 7;
    class Watched : public uitest::ControlsDialog {
    public:
        Watched() {
            OnMessage(ui::WM_PAINT, [this](ui::WPARAM, ui::LPARAM) {
                ui::PaintDC dc(*this);
                ++paints;
                return ui::LRESULT{0};
            });
            OnMessage(kPing, [this](ui::WPARAM, ui::LPARAM) {
                pinged = true;
                return ui::LRESULT{0};
            });
        }
        // These are atomic because the worker thread polls them while the GUI thread's handlers
        // update them.
        std::atomic<int> paints{0};
        std::atomic<bool> pinged{false};
    } dlg;
    WhenModal([&](ui::Dialog& d) {
        // The paint count is taken before Invalidate, so only a paint that happens after it
        // counts.
        const int before = dlg.paints;
        d.Invalidate();
        d.PostMessage(kPing);
        std::thread::id worker;
        bool seen = false;
        ui::RunWhileRepainting([&] {
            worker = std::this_thread::get_id();
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            // The loop ends when both a new paint and the ping have arrived, or after 10 s. `seen`
            // keeps the result of the last check, so a timeout leaves it false.
            while (!(seen = dlg.paints > before && dlg.pinged) && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        EXPECT_TRUE(seen) << "painted and taken during the work";
        EXPECT_NE(worker, std::this_thread::get_id());
        // An exception thrown by the work reaches the caller of RunWhileRepainting.
        EXPECT_THROW(ui::RunWhileRepainting([] { throw std::runtime_error("work failed"); }), std::runtime_error);
        d.EndDialog(ui::IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), ui::IDOK);

    // Off the GUI thread the work runs where it is called.
    std::thread other([] {
        std::thread::id ran;
        // This runs on a thread that is not the GUI thread, so the work runs on the calling thread
        // and is expected to report that same thread id.
        ui::RunWhileRepainting([&] { ran = std::this_thread::get_id(); });
        EXPECT_EQ(ran, std::this_thread::get_id());
    });
    other.join();
}

}  // namespace
