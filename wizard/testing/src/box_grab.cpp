/*
 * Captures a real message box: while show runs, it checks every 10 ms for an active modal
 * QMessageBox, saves one PNG of it and closes it with OK.
 */
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "ui/modal.h"
#include "wizardkit_testing/wizardkit_testing.h"

namespace wizardkit::testing {

bool GrabBox(const std::function<void()>& show, const std::filesystem::path& path) {
    // The real box: no hook answers it, this one saves and closes it.
    ui::ModalHook* previous = ui::SetModalHook(nullptr);
    bool saved = false;
    bool seen = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Because of seen, only the first box is grabbed and closed.
        if (box == nullptr || seen) return;
        seen = true;
        saved = box->grab().save(QString::fromStdString(path.string()), "PNG");
        box->done(QMessageBox::Ok);
    });
    poll.start(10);
    show();
    poll.stop();
    // The previous hook comes back, so later boxes in the test get their scripted answers again.
    ui::SetModalHook(previous);
    return seen && saved;
}

}  // namespace wizardkit::testing
