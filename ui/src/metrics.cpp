// Screen metrics, dialog units and system colours.
#include <QApplication>
#include <QPalette>
#include <QScreen>
#include <QStyle>
#include <atomic>
#include <optional>
#include <cmath>

#include "ui/app.h"
#include "ui/drawitem.h"  // COLOR_HIGHLIGHT, COLOR_HIGHLIGHTTEXT

namespace ui {

namespace {

constexpr int kDefaultDpi = 96;
std::atomic<int> g_testDpi{0};

bool HaveGuiApp() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

int ScreenDpi() {
    if (const int dpi = g_testDpi.load(); dpi > 0) {
        return dpi;
    }
    if (HaveGuiApp()) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            return static_cast<int>(std::lround(screen->logicalDotsPerInchX()));
        }
    }
    return kDefaultDpi;
}

}  // namespace

int GetDeviceCaps(int index) {
    if (index == LOGPIXELSX || index == LOGPIXELSY) {
        return ScreenDpi();
    }
    return 0;
}

void SetLogPixelsForTesting(int dpi) { g_testDpi.store(dpi > 0 ? dpi : 0); }

double ScreenScale() { return static_cast<double>(ScreenDpi()) / kDefaultDpi; }

int GetSystemMetrics(int index) {
    switch (index) {
        case SM_CXVSCROLL:
        case SM_CYHSCROLL:
            return HaveGuiApp() ? QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 17;
        case SM_CXSCREEN: return GetDesktopRect().Width();
        case SM_CYSCREEN: return GetDesktopRect().Height();
        case SM_CXICON:
        case SM_CYICON: return 32;
        case SM_CXSMICON:
        case SM_CYSMICON: return 16;
        default: return 0;
    }
}

namespace {
std::optional<Rect> g_testDesktop;  // GUI thread only
}  // namespace

void SetDesktopRectForTesting(const Rect* desktop) {
    g_testDesktop = desktop != nullptr ? std::optional<Rect>(*desktop) : std::nullopt;
}

Rect GetDesktopRect() {
    if (g_testDesktop) {
        return *g_testDesktop;
    }
    if (HaveGuiApp()) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect r = screen->availableGeometry();
            return Rect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
        }
    }
    return Rect{0, 0, 1024, 768};
}

Rect DialogUnitsToPixels(const Rect& du) {
    // Integer arithmetic, exact for every DPI: x * 6 * (dpi / 96) / 4 is
    // x * 6 * dpi / 384, y * 13 * (dpi / 96) / 8 is y * 13 * dpi / 768;
    // C++ division truncates toward zero as trunc() does.
    const long long dpi = ScreenDpi();
    const auto x = [dpi](long long v) { return static_cast<int>(v * 6 * dpi / 384); };
    const auto y = [dpi](long long v) { return static_cast<int>(v * 13 * dpi / 768); };
    return Rect{x(du.left), y(du.top), x(du.right), y(du.bottom)};
}

Rect DialogUnitsToPixels(const Rect& du, double scale) {
    const auto x = [scale](int v) { return static_cast<int>(std::trunc(v * 6 * scale / 4)); };
    const auto y = [scale](int v) { return static_cast<int>(std::trunc(v * 13 * scale / 8)); };
    return Rect{x(du.left), y(du.top), x(du.right), y(du.bottom)};
}

COLORREF GetSysColor(int index) {
    if (!HaveGuiApp()) {
        switch (index) {
            case COLOR_WINDOW: return Rgb(255, 255, 255);
            case COLOR_BTNFACE: return Rgb(240, 240, 240);
            case COLOR_BTNSHADOW: return Rgb(160, 160, 160);
            case COLOR_GRAYTEXT: return Rgb(109, 109, 109);
            case COLOR_BTNHIGHLIGHT: return Rgb(255, 255, 255);
            case COLOR_HIGHLIGHT: return Rgb(0, 120, 215);
            case COLOR_HIGHLIGHTTEXT: return Rgb(255, 255, 255);
            case COLOR_INACTIVECAPTIONTEXT: return Rgb(109, 109, 109);
            default: return Rgb(0, 0, 0);
        }
    }
    const QPalette palette = QApplication::palette();
    QColor c;
    switch (index) {
        case COLOR_WINDOW: c = palette.color(QPalette::Base); break;
        case COLOR_WINDOWTEXT: c = palette.color(QPalette::Text); break;
        case COLOR_BTNFACE: c = palette.color(QPalette::Button); break;
        case COLOR_BTNSHADOW: c = palette.color(QPalette::Dark); break;
        case COLOR_GRAYTEXT: c = palette.color(QPalette::Disabled, QPalette::Text); break;
        case COLOR_BTNTEXT: c = palette.color(QPalette::ButtonText); break;
        case COLOR_BTNHIGHLIGHT: c = palette.color(QPalette::Light); break;
        case COLOR_HIGHLIGHT: c = palette.color(QPalette::Highlight); break;
        case COLOR_HIGHLIGHTTEXT: c = palette.color(QPalette::HighlightedText); break;
        case COLOR_INACTIVECAPTIONTEXT: c = palette.color(QPalette::Disabled, QPalette::WindowText); break;
        default: c = palette.color(QPalette::WindowText); break;
    }
    return Rgb(static_cast<unsigned>(c.red()), static_cast<unsigned>(c.green()), static_cast<unsigned>(c.blue()));
}

// ---- Wait cursor ------------------------------------------------------------------

namespace {
std::atomic<int> g_waitDepth{0};
}

WaitCursor::WaitCursor() {
    ++g_waitDepth;
    if (HaveGuiApp()) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
}

WaitCursor::~WaitCursor() {
    --g_waitDepth;
    if (HaveGuiApp()) {
        QGuiApplication::restoreOverrideCursor();
    }
}

int WaitCursorDepth() { return g_waitDepth.load(); }

}  // namespace ui
