// Typing, clicking and grabbing for widget tests.
#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QTest>
#include <QWidget>

#include "keys.h"
#include "ui/dialog.h"
#include "ui_testing/ui_testing.h"

namespace ui::testing {

void TypeText(const ui::Wnd& wnd, std::u16string_view text) {
    QWidget* w = wnd.widget();
    if (w == nullptr) {
        return;
    }
    std::size_t i = 0;
    while (i < text.size()) {
        // A run of Latin-1 goes as key clicks, anything else as one
        // input-method commit (QTest::keyClicks asserts on it).
        std::size_t j = i;
        // Runs are maximal stretches of characters on one side of 0xFF. For example, two Latin
        // letters, then two characters outside Latin-1, then one Latin letter go as a run of
        // clicks, one commit and another run of clicks.
        const bool latin1 = text[i] <= 0xFF;
        while (j < text.size() && (text[j] <= 0xFF) == latin1) {
            ++j;
        }
        // A QChar is one UTF-16 code unit, so the run's code units become the string directly.
        const QString run(reinterpret_cast<const QChar*>(text.data() + i), static_cast<qsizetype>(j - i));
        if (latin1) {
            QTest::keyClicks(w, run);
        } else {
            QInputMethodEvent event;
            event.setCommitString(run);
            QApplication::sendEvent(w, &event);
        }
        i = j;
    }
}

bool GrabPng(const ui::Wnd& wnd, const std::filesystem::path& path) {
    QWidget* w = wnd.widget();
    if (w == nullptr) {
        return false;
    }
    return w->grab().save(QString::fromStdString(path.string()), "PNG");
}

void ProcessEvents(int ms) {
    QElapsedTimer timer;
    timer.start();
    // Runs at least one pass even when ms is 0. Each pass handles events for up to 5 ms and then
    // delivers the posted ones.
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents();
    } while (timer.elapsed() < ms);
}

bool ProcessEventsUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    // done is checked before every pass, so the function returns true at once when it already
    // holds; the timeout is checked only between passes.
    while (!done()) {
        if (timer.elapsed() >= timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents();
    }
    return true;
}

void KeyClick(const ui::Wnd& wnd, ui::UINT vk) {
    if (QWidget* w = wnd.widget()) {
        QTest::keyClick(w, static_cast<Qt::Key>(ui::detail::QtKey(vk)));
    }
}

void Click(const ui::Wnd& wnd) {
    // Buttons, check boxes and radios are clicked as a whole (a check box
    // only takes clicks on its box and label).
    if (auto* button = qobject_cast<QAbstractButton*>(wnd.widget())) {
        // A disabled button is neither clicked nor given a mouse click instead.
        if (button->isEnabled()) {
            button->click();
        }
        return;
    }
    if (QWidget* w = wnd.widget()) {
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
    }
}

void Click(const ui::Wnd& wnd, ui::Point at) {
    if (QWidget* w = wnd.widget()) {
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(at.x, at.y));
    }
}

void SendClicked(ui::Dialog& d, int id) {
    // Builds the wParam from the id and BN_CLICKED, as the button's own notice would, and passes
    // the id again as the last argument.
    d.SendMessage(ui::WM_COMMAND, ui::MakeWParam(static_cast<unsigned>(id), ui::BN_CLICKED), id);
}

}  // namespace ui::testing
