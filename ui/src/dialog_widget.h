// The top-level widget of a Dialog: turns Qt's events into the dialog's
// messages (paint, size, mouse, close box, drops, context menu, keys).
#pragma once

#include <QWidget>

#include "ui/dialog.h"

class QPaintEvent;

namespace ui::detail {

class DialogWidget final : public QWidget {
public:
    // child: a window inside `parent` (no frame), else a dialog window owned by it.
    DialogWidget(Dialog& dialog, QWidget* parent, bool child = false);

    Dialog& dialog() const noexcept { return dialog_; }
    bool painting() const noexcept { return painting_; }

    // Watches a control's keys and button releases (PreTranslateMessage of
    // this dialog and those around it; Esc and Enter of the top-level one).
    void watchKeys(QWidget* control);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool handleKey(QKeyEvent* event, QWidget* receiver);

    Dialog& dialog_;
    bool painting_ = false;
};

// The dialog a widget belongs to (its own window's), or null.
DialogWidget* DialogOf(const QWidget* widget);

}  // namespace ui::detail
