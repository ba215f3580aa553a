// The top-level widget of a Dialog: turns Qt's events into the dialog's
// messages (paint, size, mouse, close box, drops, context menu, keys).
#pragma once

#include <QWidget>

#include "ui/dialog.h"

class QPaintEvent;

namespace ui::detail {

class DialogWidget final : public QWidget {
public:
    DialogWidget(Dialog& dialog, QWidget* parent);

    Dialog& dialog() const noexcept { return dialog_; }
    bool painting() const noexcept { return painting_; }

    // Watches a control's keys (PreTranslateMessage, Esc, Enter).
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
    // The key event last looked at, so one that propagates from a control to
    // its parents is translated once.
    const QEvent* lastKey_ = nullptr;
    int lastKeyType_ = 0;
};

// The dialog a widget belongs to (its own window's), or null.
DialogWidget* DialogOf(const QWidget* widget);

}  // namespace ui::detail
