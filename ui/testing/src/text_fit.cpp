// Whether a dialog's texts fit their controls and are drawn with real glyphs.
#include <QAbstractButton>
#include <QGlyphRun>
#include <QLabel>
#include <QRawFont>
#include <QTextLayout>
#include <QWidget>
#include <set>
#include <utility>

#include "ui_testing/ui_testing.h"

namespace ui::testing {
namespace {

// The text of a label (one that shows no picture) or a button; empty for
// anything else.
QString ControlText(QWidget* w) {
    if (auto* label = qobject_cast<QLabel*>(w)) return label->pixmap().isNull() ? label->text() : QString();
    if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text();
    return {};
}

}  // namespace

std::vector<std::string> Overflowing(const ui::Wnd& top) {
    std::vector<std::string> out;
    if (top.widget() == nullptr) return out;
    for (QWidget* w : top.widget()->findChildren<QWidget*>()) {
        if (!w->isVisible()) continue;
        const QString text = ControlText(w);
        if (text.isEmpty() || text.contains(QLatin1Char('\n'))) continue;
        // A label that wraps its words needs the height of its lines at its
        // own width; its size hint is only a preferred shape.
        if (auto* label = qobject_cast<QLabel*>(w); label != nullptr && label->wordWrap()) {
            const int needed = label->heightForWidth(label->width());
            if (needed > label->height()) {
                out.push_back(text.toStdString() + " needs height " + std::to_string(needed) + " has " +
                              std::to_string(label->height()));
            }
            continue;
        }
        if (w->sizeHint().width() > w->width()) {
            out.push_back(text.toStdString() + " needs " + std::to_string(w->sizeHint().width()) + " has " +
                          std::to_string(w->width()));
        }
    }
    return out;
}

bool RealGlyphs(const ui::Wnd& control) {
    QWidget* w = control.widget();
    if (w == nullptr) return false;
    const QString text = ControlText(w);
    QTextLayout layout(text, w->font());
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    std::set<std::pair<QString, quint32>> glyphs;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        for (quint32 g : run.glyphIndexes()) {
            if (g == 0) return false;
            glyphs.insert({run.rawFont().familyName(), g});
        }
    }
    std::set<QChar> chars;
    for (QChar c : text) {
        if (!c.isSpace()) chars.insert(c);
    }
    return glyphs.size() >= chars.size();
}

}  // namespace ui::testing
