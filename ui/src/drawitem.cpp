// Owner-drawn combo boxes and list boxes, and the item DCs they draw on.
#include "ui/drawitem.h"

#include <QComboBox>
#include <QEvent>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>
#include <QStylePainter>

#include "dialog_widget.h"
#include "qt_colour.h"
#include "qt_text.h"
#include "ui/app.h"

namespace ui {

namespace {

constexpr char kOwnerDrawProperty[] = "qz_ownerdraw";
constexpr int kItemDataRole = Qt::UserRole + 1;

using detail::ToQColor;
QRect ToQRect(const Rect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }
Rect FromQRect(const QRect& r) { return Rect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

UINT StateOf(const QStyle::State& s) {
    UINT state = 0;
    if (s & QStyle::State_Selected) state |= ODS_SELECTED;
    if (s & QStyle::State_HasFocus) state |= ODS_FOCUS;
    if (!(s & QStyle::State_Enabled)) state |= ODS_DISABLED;
    return state;
}

// Draws the items of a dropped list through WM_DRAWITEM.
class OwnerDrawDelegate final : public QStyledItemDelegate {
public:
    OwnerDrawDelegate(QWidget* list, QObject* parent) : QStyledItemDelegate(parent), list_(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (list_ == nullptr) {
            return;
        }
        painter->save();
        PainterItemDC dc(painter);
        DrawListItem(Wnd(list_.data()), index.row(), StateOf(option.state), dc, FromQRect(option.rect));
        painter->restore();
    }

private:
    QPointer<QWidget> list_;
};

// Draws the closed combo's field through WM_DRAWITEM on top of its frame.
class ComboPainter final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* combo = qobject_cast<QComboBox*>(watched);
        if (combo == nullptr || event->type() != QEvent::Paint) {
            return false;
        }
        QStylePainter painter(combo);
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = false;
        option.frame = true;
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
        UINT state = ODS_COMBOBOXEDIT;
        if (combo->hasFocus()) state |= ODS_SELECTED | ODS_FOCUS;
        if (!combo->isEnabled()) state |= ODS_DISABLED;
        PainterItemDC dc(&painter);
        DrawListItem(Wnd(combo), combo->currentIndex(), state, dc, FromQRect(field));
        return true;
    }
};

}  // namespace

// ---- PainterItemDC -------------------------------------------------------------------

void PainterItemDC::FillSolidRect(const Rect& rect, COLORREF colour) {
    if (painter_ != nullptr && !rect.IsEmpty()) {
        painter_->fillRect(ToQRect(rect), ToQColor(colour));
    }
}

void PainterItemDC::FrameRect(const Rect& rect, COLORREF colour) {
    if (painter_ == nullptr || rect.IsEmpty()) {
        return;
    }
    const QColor c = ToQColor(colour);
    painter_->fillRect(QRect(rect.left, rect.top, rect.Width(), 1), c);
    painter_->fillRect(QRect(rect.left, rect.bottom - 1, rect.Width(), 1), c);
    painter_->fillRect(QRect(rect.left, rect.top, 1, rect.Height()), c);
    painter_->fillRect(QRect(rect.right - 1, rect.top, 1, rect.Height()), c);
}

COLORREF PainterItemDC::SetTextColor(COLORREF colour) { return std::exchange(text_, colour); }
COLORREF PainterItemDC::SetBkColor(COLORREF colour) { return std::exchange(back_, colour); }
int PainterItemDC::SetBkMode(int mode) { return std::exchange(mode_, mode); }

void PainterItemDC::TextOut(int x, int y, std::u16string_view text) {
    if (painter_ == nullptr) {
        return;
    }
    const QString q = detail::ToQString(text);
    const QFontMetrics metrics = painter_->fontMetrics();
    const QRect box(x, y, metrics.horizontalAdvance(q), metrics.height());
    if (mode_ == OPAQUE) {
        painter_->fillRect(box, ToQColor(back_));
    }
    painter_->setPen(ToQColor(text_));
    painter_->drawText(box, Qt::AlignLeft | Qt::AlignTop, q);
}

void PainterItemDC::DrawText(std::u16string_view text, const Rect& rect, UINT format) {
    if (painter_ == nullptr) {
        return;
    }
    Qt::Alignment align = Qt::AlignLeft;
    if (format & DT_CENTER) align = Qt::AlignHCenter;
    if (format & DT_RIGHT) align = Qt::AlignRight;
    align |= (format & DT_VCENTER) ? Qt::AlignVCenter : Qt::AlignTop;
    if (mode_ == OPAQUE) {
        painter_->fillRect(ToQRect(rect), ToQColor(back_));
    }
    painter_->setPen(ToQColor(text_));
    painter_->drawText(ToQRect(rect), static_cast<int>(align | Qt::TextSingleLine), detail::ToQString(text));
}

void PainterItemDC::DrawFocusRect(const Rect& rect) {
    if (painter_ == nullptr || rect.IsEmpty()) {
        return;
    }
    QPen pen(ToQColor(GetSysColor(COLOR_WINDOWTEXT)));
    pen.setStyle(Qt::DotLine);
    painter_->setPen(pen);
    painter_->setBrush(Qt::NoBrush);
    painter_->drawRect(QRect(rect.left, rect.top, rect.Width() - 1, rect.Height() - 1));
}

// ---- RecordingDC ------------------------------------------------------------------

void RecordingDC::FillSolidRect(const Rect& rect, COLORREF colour) { records_.push_back({Op::Fill, rect, colour, 0, {}, {}}); }
void RecordingDC::FrameRect(const Rect& rect, COLORREF colour) { records_.push_back({Op::Frame, rect, colour, 0, {}, {}}); }

COLORREF RecordingDC::SetTextColor(COLORREF colour) {
    records_.push_back({Op::TextColor, {}, colour, 0, {}, {}});
    return std::exchange(text_, colour);
}

COLORREF RecordingDC::SetBkColor(COLORREF colour) {
    records_.push_back({Op::BkColor, {}, colour, 0, {}, {}});
    return std::exchange(back_, colour);
}

int RecordingDC::SetBkMode(int mode) {
    records_.push_back({Op::BkMode, {}, 0, mode, {}, {}});
    return std::exchange(mode_, mode);
}

void RecordingDC::TextOut(int x, int y, std::u16string_view text) {
    records_.push_back({Op::Text, {}, text_, 0, Point{x, y}, std::u16string(text)});
}

void RecordingDC::DrawText(std::u16string_view text, const Rect& rect, UINT format) {
    records_.push_back({Op::DrawText, rect, text_, static_cast<int>(format), {}, std::u16string(text)});
}

void RecordingDC::DrawFocusRect(const Rect& rect) { records_.push_back({Op::Focus, rect, 0, 0, {}, {}}); }

// ---- Owner-drawn lists ---------------------------------------------------------------

bool SetOwnerDrawList(const Wnd& list) {
    QWidget* w = list.widget();
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        if (!combo->property(kOwnerDrawProperty).toBool()) {
            combo->setProperty(kOwnerDrawProperty, true);
            combo->setItemDelegate(new OwnerDrawDelegate(combo, combo));
            combo->installEventFilter(new ComboPainter(combo));
        }
        return true;
    }
    if (auto* box = qobject_cast<QListWidget*>(w)) {
        if (!box->property(kOwnerDrawProperty).toBool()) {
            box->setProperty(kOwnerDrawProperty, true);
            box->setItemDelegate(new OwnerDrawDelegate(box, box));
        }
        return true;
    }
    return false;
}

bool IsOwnerDrawList(const Wnd& list) {
    return list.widget() != nullptr && list.widget()->property(kOwnerDrawProperty).toBool();
}

bool SetItemData(const Wnd& list, int index, std::uintptr_t data) {
    const QVariant v = QVariant::fromValue<qulonglong>(data);
    if (auto* combo = qobject_cast<QComboBox*>(list.widget())) {
        if (index < 0 || index >= combo->count()) {
            return false;
        }
        combo->setItemData(index, v, kItemDataRole);
        return true;
    }
    if (auto* box = qobject_cast<QListWidget*>(list.widget())) {
        QListWidgetItem* item = box->item(index);
        if (item == nullptr) {
            return false;
        }
        item->setData(kItemDataRole, v);
        return true;
    }
    return false;
}

std::uintptr_t GetItemData(const Wnd& list, int index) {
    if (auto* combo = qobject_cast<QComboBox*>(list.widget())) {
        if (index < 0 || index >= combo->count()) {
            return 0;
        }
        return static_cast<std::uintptr_t>(combo->itemData(index, kItemDataRole).toULongLong());
    }
    if (auto* box = qobject_cast<QListWidget*>(list.widget())) {
        QListWidgetItem* item = box->item(index);
        return item == nullptr ? 0 : static_cast<std::uintptr_t>(item->data(kItemDataRole).toULongLong());
    }
    return 0;
}

LRESULT DrawListItem(const Wnd& list, int index, UINT state, ItemDC& dc, const Rect& rect) {
    QWidget* w = list.widget();
    detail::DialogWidget* dialog = detail::DialogOf(w);
    if (w == nullptr || dialog == nullptr) {
        return 0;
    }
    const bool combo = qobject_cast<QComboBox*>(w) != nullptr;
    DRAWITEMSTRUCT dis{};
    dis.CtlType = combo ? ODT_COMBOBOX : ODT_LISTBOX;
    dis.CtlID = static_cast<UINT>(list.GetDlgCtrlID());
    dis.itemID = static_cast<UINT>(index);
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = state;
    dis.hwndItem = HwndOf(list);
    dis.hDC = &dc;
    dis.rcItem = rect;
    dis.itemData = index >= 0 ? GetItemData(list, index) : 0;
    return SendMessageW(HwndOf(Wnd(dialog)), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
}

}  // namespace ui
