// The Qt widgets behind the controls whose behaviour differs from Qt's own:
// scroll bars that never move by themselves, trackbars with Windows' keys,
// list boxes and combo boxes that notify only user choices. Every control
// carries its template id and reports to its dialog through Notify.
#pragma once

#include <QComboBox>
#include <QListWidget>
#include <QScrollBar>
#include <QSlider>
#include <functional>

#include "ui/types.h"

namespace ui::detail {

inline constexpr char kIdProperty[] = "qz_id";
inline constexpr char kDefaultProperty[] = "qz_default";
inline constexpr char kStyleProperty[] = "qz_style";
inline constexpr char kSortedProperty[] = "qz_sorted";       // combo: the template's "sort"
inline constexpr char kOwnScrollBarName[] = "qz_own_vscroll";  // a dialog's own vertical bar

// Keeps a dialog's own scroll bar at its right edge (after a resize).
void PlaceOwnScrollBar(QWidget* dialog);

// Sends a control's notification to the dialog it belongs to: WM_COMMAND
// (id, code) or WM_HSCROLL / WM_VSCROLL (code, pos). Nothing when the
// control is not on a dialog of this layer.
void NotifyCommand(QWidget* control, UINT code);
void NotifyScroll(QWidget* control, UINT message, UINT code, int pos);

int ControlId(const QWidget* widget);

class ScrollBar final : public QScrollBar {
public:
    explicit ScrollBar(Qt::Orientation orientation, QWidget* parent);

    void setInfo(const ScrollInfo& info);
    ScrollInfo info() const;
    int limit() const;  // the largest position: max(nMin, nMax - nPage + 1)

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void onAction(int action);
    UINT message() const { return orientation() == Qt::Horizontal ? WM_HSCROLL : WM_VSCROLL; }

    int min_ = 0;
    int max_ = 0;
    UINT page_ = 0;
    int trackPos_ = 0;
    bool dragged_ = false;
    bool inAction_ = false;
};

class Trackbar final : public QSlider {
public:
    explicit Trackbar(Qt::Orientation orientation, QWidget* parent);

    int pageSize() const;  // a fifth of the range unless set
    void setPageSize(int size) { page_ = size; }
    int lineSize() const { return line_; }
    void setLineSize(int size) { line_ = size; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void moveTo(int pos, UINT code);
    UINT message() const { return orientation() == Qt::Horizontal ? WM_HSCROLL : WM_VSCROLL; }

    int page_ = -1;
    int line_ = 1;
    UINT pendingCode_ = 0;
    bool pending_ = false;
    bool dragged_ = false;
};

}  // namespace ui::detail
