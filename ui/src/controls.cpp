// Typed control operations.
#include "ui/controls.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStyleOptionViewItem>
#include <QTableWidget>
#include <QTextCursor>
#include <QTextDocument>
#include <QAbstractItemDelegate>
#include <algorithm>

#include "ipaddress_widget.h"
#include "qt_text.h"
#include "widgets.h"

namespace ui {

using detail::FromQString;
using detail::ToQString;

namespace {

// qobject_cast yields null for a null widget or one of another class, so each operation below
// turns into a no-op with a neutral result on such a handle.
template <class T>
T* As(QWidget* w) {
    return qobject_cast<T*>(w);
}

// The widest cell of a column as its delegate would draw it, plus the grid
// line (QTableView's own measure is not public).
int ContentsWidth(QTableWidget* t, int column) {
    // The option is built from the viewport and the table's own font, so the delegate measures
    // each cell as the table would draw it.
    QStyleOptionViewItem option;
    option.initFrom(t->viewport());
    option.font = t->font();
    option.fontMetrics = t->fontMetrics();
    option.features = QStyleOptionViewItem::HasDisplay;
    int width = 0;
    // Every row is measured; an empty table gives width 0.
    for (int row = 0; row < t->rowCount(); ++row) {
        const QModelIndex index = t->model()->index(row, column);
        width = std::max(width, t->itemDelegate()->sizeHint(option, index).width());
    }
    // The grid line adds one pixel only when the grid is shown: a widest cell of 40 gives 41 with
    // a grid.
    return width + (t->showGrid() ? 1 : 0);
}

}  // namespace

// ---- Button --------------------------------------------------------------------

int Button::GetCheck() const {
    // A null or non-button handle reads as unchecked.
    auto* b = As<QAbstractButton>(widget_);
    return b != nullptr && b->isChecked() ? BST_CHECKED : BST_UNCHECKED;
}

void Button::SetCheck(int check) {
    // Only checkable buttons change; the blocker keeps the programmatic toggle from reaching
    // handlers as a user click would.
    if (auto* b = As<QAbstractButton>(widget_); b != nullptr && b->isCheckable()) {
        const QSignalBlocker block(b);
        // An exclusive group keeps its checked radio otherwise; a radio
        // unchecked by its program leaves its group with none checked.
        QButtonGroup* group = b->group();
        // Exclusivity is lifted only to uncheck: checking a radio unchecks its group's others by
        // itself.
        const bool release = group != nullptr && group->exclusive() && check != BST_CHECKED;
        if (release) group->setExclusive(false);
        b->setChecked(check == BST_CHECKED);
        // Restored at once, so user clicks keep the one-of-a-group behaviour.
        if (release) group->setExclusive(true);
    }
}

bool Button::IsDefault() const {
    // The default flag is read from the widget's kDefaultProperty; a null handle is never default.
    return widget_ != nullptr && widget_->property(detail::kDefaultProperty).toBool();
}

// ---- Static --------------------------------------------------------------------

void Static::SetBitmap(const Bitmap& bitmap) {
    // A null bitmap is ignored and the label keeps its picture; scaled contents stretch the
    // picture to the label's size.
    if (auto* label = As<QLabel>(widget_); label != nullptr && !bitmap.IsNull()) {
        label->setPixmap(QPixmap::fromImage(*bitmap.image()));
        label->setScaledContents(true);
    }
}

Bitmap Static::GetBitmap() const {
    auto* label = As<QLabel>(widget_);
    if (label == nullptr || label->pixmap().isNull()) {
        return {};
    }
    // The image is converted from the label's pixmap into a new shared QImage.
    return Bitmap(std::make_shared<const QImage>(label->pixmap().toImage()));
}

// ---- ComboBox ------------------------------------------------------------------

void ComboBox::ResetContent() {
    // Blocked, so clearing the entries does not report a selection change.
    if (auto* c = As<QComboBox>(widget_)) {
        const QSignalBlocker block(c);
        c->clear();
    }
}

namespace {

// Sorted combos order by a case-insensitive ordinal compare.
int CompareNoCase(const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive); }

// Sortedness is read from the widget's kSortedProperty.
bool IsSorted(const QComboBox* c) { return c->property(detail::kSortedProperty).toBool(); }

// Inserts without selecting and without a notification.
int InsertAt(QComboBox* c, int index, const QString& text) {
    const QSignalBlocker block(c);
    // The current index is read before the insert so the same entry stays selected afterwards.
    const int current = c->currentIndex();
    c->insertItem(index, text);
    // Inserting never selects (Qt selects the first entry of an empty combo).
    c->setCurrentIndex(current < 0 ? -1 : (current >= index ? current + 1 : current));
    return index;
}

}  // namespace

int ComboBox::AddString(std::u16string_view text) {
    auto* c = As<QComboBox>(widget_);
    if (c == nullptr) {
        return -1;
    }
    const QString q = ToQString(text);
    // Unsorted combos append at the end.
    int index = c->count();
    if (IsSorted(c)) {
        // After every entry that compares equal or less.
        index = 0;
        // Linear scan, so equal texts keep add order: with "apple", "Banana", "cherry", adding
        // "banana" lands at index 2, after "Banana".
        while (index < c->count() && CompareNoCase(c->itemText(index), q) <= 0) {
            ++index;
        }
    }
    return InsertAt(c, index, q);
}

int ComboBox::InsertString(int index, std::u16string_view text) {
    auto* c = As<QComboBox>(widget_);
    // An index equal to the count appends; a negative index also appends; only an index past the
    // count fails.
    if (c == nullptr || index > c->count()) {
        return -1;
    }
    return InsertAt(c, index < 0 ? c->count() : index, ToQString(text));
}


bool ComboBox::SetItemData(int index, std::uintptr_t data) {
    auto* c = As<QComboBox>(widget_);
    if (c == nullptr || index < 0 || index >= c->count()) {
        return false;
    }
    // Stored as an unsigned 64-bit variant; GetItemData casts it back to a signed value.
    c->setItemData(index, QVariant::fromValue<qulonglong>(data));
    return true;
}

std::intptr_t ComboBox::GetItemData(int index) const {
    auto* c = As<QComboBox>(widget_);
    if (c == nullptr || index < 0 || index >= c->count()) {
        // An index outside the list gives -1.
        return -1;
    }
    return static_cast<std::intptr_t>(c->itemData(index).toULongLong());
}

int ComboBox::FindString(int start, std::u16string_view prefix) const {
    auto* c = As<QComboBox>(widget_);
    if (c == nullptr || c->count() == 0) {
        return -1;
    }
    const QString q = ToQString(prefix);
    const int n = c->count();
    // The search starts after `start` and wraps: with 5 entries and start 3 it checks 4, 0, 1, 2,
    // 3. A negative or too large start searches from 0.
    const int first = start < 0 || start >= n ? 0 : start + 1;
    for (int k = 0; k < n; ++k) {
        const int i = (first + k) % n;
        // Case-insensitive prefix match; an empty prefix matches the first entry checked.
        if (c->itemText(i).startsWith(q, Qt::CaseInsensitive)) {
            return i;
        }
    }
    return -1;
}

int ComboBox::SelectString(int start, std::u16string_view prefix) {
    const int index = FindString(start, prefix);
    // A failed search leaves the selection as it was.
    if (index >= 0) {
        SetCurSel(index);
    }
    return index;
}

int ComboBox::GetCount() const {
    auto* c = As<QComboBox>(widget_);
    return c != nullptr ? c->count() : 0;
}

int ComboBox::GetCurSel() const {
    auto* c = As<QComboBox>(widget_);
    return c != nullptr ? c->currentIndex() : -1;
}

int ComboBox::SetCurSel(int index) {
    auto* c = As<QComboBox>(widget_);
    if (c == nullptr) {
        return -1;
    }
    const QSignalBlocker block(c);
    // An out-of-range index clears the selection and returns -1, signals still blocked.
    if (index < 0 || index >= c->count()) {
        c->setCurrentIndex(-1);
        return -1;
    }
    c->setCurrentIndex(index);
    return index;
}

std::u16string ComboBox::GetLBText(int index) const {
    auto* c = As<QComboBox>(widget_);
    // An invalid index gives an empty string.
    return c != nullptr && index >= 0 && index < c->count() ? FromQString(c->itemText(index)) : std::u16string();
}

// ---- ListBox -------------------------------------------------------------------

void ListBox::ResetContent() {
    if (auto* l = As<QListWidget>(widget_)) {
        const QSignalBlocker block(l);
        l->clear();
    }
}

int ListBox::AddString(std::u16string_view text) {
    auto* l = As<QListWidget>(widget_);
    if (l == nullptr) {
        return -1;
    }
    // Entries are appended without sorting; the result is the new last row.
    const QSignalBlocker block(l);
    l->addItem(ToQString(text));
    return l->count() - 1;
}

int ListBox::GetCount() const {
    auto* l = As<QListWidget>(widget_);
    return l != nullptr ? l->count() : 0;
}

int ListBox::GetCurSel() const {
    auto* l = As<QListWidget>(widget_);
    // Qt can keep a current row with nothing selected; that reads as no selection.
    if (l == nullptr || l->selectedItems().isEmpty()) {
        return -1;
    }
    return l->currentRow();
}

int ListBox::SetCurSel(int index) {
    auto* l = As<QListWidget>(widget_);
    if (l == nullptr) {
        return -1;
    }
    const QSignalBlocker block(l);
    if (index < 0 || index >= l->count()) {
        // Both are cleared, so GetCurSel reads -1 afterwards.
        l->clearSelection();
        l->setCurrentRow(-1);
        return -1;
    }
    l->setCurrentRow(index);
    return index;
}

std::u16string ListBox::GetText(int index) const {
    auto* l = As<QListWidget>(widget_);
    if (l == nullptr || index < 0 || index >= l->count()) {
        return {};
    }
    return FromQString(l->item(index)->text());
}

// ---- ScrollBar -----------------------------------------------------------------

void ScrollBar::SetScrollInfo(const ScrollInfo& info, bool) {
    // Only the layer's own scroll bar class is handled; the redraw flag is accepted and unused.
    if (auto* s = dynamic_cast<detail::ScrollBar*>(widget_)) {
        s->setInfo(info);
    }
}

bool ScrollBar::GetScrollInfo(ScrollInfo& info, UINT mask) const {
    auto* s = dynamic_cast<detail::ScrollBar*>(widget_);
    if (s == nullptr) {
        return false;
    }
    const ScrollInfo now = s->info();
    // Only the fields named by `mask` are copied; the rest of `info` keeps what the caller put
    // there, and fMask is set to `mask`.
    if (mask & SIF_RANGE) {
        info.nMin = now.nMin;
        info.nMax = now.nMax;
    }
    if (mask & SIF_PAGE) info.nPage = now.nPage;
    if (mask & SIF_POS) info.nPos = now.nPos;
    if (mask & SIF_TRACKPOS) info.nTrackPos = now.nTrackPos;
    info.fMask = mask;
    return true;
}

int ScrollBar::GetScrollPos() const {
    auto* s = dynamic_cast<detail::ScrollBar*>(widget_);
    return s != nullptr ? s->value() : 0;
}

int ScrollBar::SetScrollPos(int pos, bool redraw) {
    // Read before the change, so the old position is returned; a handle that is not the layer's
    // scroll bar gives 0.
    const int previous = GetScrollPos();
    ScrollInfo info;
    // Only SIF_POS is set in the mask sent to SetScrollInfo.
    info.fMask = SIF_POS;
    info.nPos = pos;
    SetScrollInfo(info, redraw);
    return previous;
}

void ScrollBar::SetScrollRange(int min, int max, bool redraw) {
    ScrollInfo info;
    info.fMask = SIF_RANGE;
    info.nMin = min;
    info.nMax = max;
    SetScrollInfo(info, redraw);
}

void ScrollBar::GetScrollRange(int* min, int* max) const {
    ScrollInfo info;
    // The result is not checked: on a handle that is not the layer's scroll bar the outputs take
    // the default values of a fresh ScrollInfo.
    GetScrollInfo(info, SIF_RANGE);
    if (min != nullptr) *min = info.nMin;
    if (max != nullptr) *max = info.nMax;
}

int ScrollBar::GetScrollLimit() const {
    auto* s = dynamic_cast<detail::ScrollBar*>(widget_);
    return s != nullptr ? s->limit() : 0;
}

// ---- SliderCtrl ------------------------------------------------------------------

void SliderCtrl::SetRange(int min, int max, bool) {
    if (auto* t = dynamic_cast<detail::Trackbar*>(widget_)) {
        const QSignalBlocker block(t);
        // A maximum below the minimum is raised to it: SetRange(10, 5) gives 10..10. Signals are
        // blocked.
        t->setRange(min, std::max(min, max));
    }
}

int SliderCtrl::GetRangeMin() const {
    auto* t = dynamic_cast<detail::Trackbar*>(widget_);
    return t != nullptr ? t->minimum() : 0;
}

int SliderCtrl::GetRangeMax() const {
    auto* t = dynamic_cast<detail::Trackbar*>(widget_);
    return t != nullptr ? t->maximum() : 0;
}

void SliderCtrl::SetPos(int pos) {
    if (auto* t = dynamic_cast<detail::Trackbar*>(widget_)) {
        const QSignalBlocker block(t);
        // Blocked, so a programmatic move does not notify like a user drag.
        t->setValue(pos);
    }
}

int SliderCtrl::GetPos() const {
    auto* t = dynamic_cast<detail::Trackbar*>(widget_);
    return t != nullptr ? t->value() : 0;
}

void SliderCtrl::SetTicFreq(int freq) {
    if (auto* t = dynamic_cast<detail::Trackbar*>(widget_)) {
        // A negative frequency becomes 0.
        t->setTickInterval(std::max(0, freq));
    }
}

void SliderCtrl::SetThumbLength(int length) {
    // The style draws the thumb; its length is the widget's business.
    static_cast<void>(length);
}

int SliderCtrl::SetPageSize(int size) {
    auto* t = dynamic_cast<detail::Trackbar*>(widget_);
    if (t == nullptr) {
        return 0;
    }
    // Like SetLineSize, returns the size before the change; a handle that is not the layer's
    // trackbar gives 0.
    const int previous = t->pageSize();
    t->setPageSize(size);
    return previous;
}

int SliderCtrl::GetPageSize() const {
    auto* t = dynamic_cast<detail::Trackbar*>(widget_);
    return t != nullptr ? t->pageSize() : 0;
}

int SliderCtrl::SetLineSize(int size) {
    auto* t = dynamic_cast<detail::Trackbar*>(widget_);
    if (t == nullptr) {
        return 0;
    }
    const int previous = t->lineSize();
    t->setLineSize(size);
    return previous;
}

int SliderCtrl::GetLineSize() const {
    auto* t = dynamic_cast<detail::Trackbar*>(widget_);
    return t != nullptr ? t->lineSize() : 0;
}

// ---- ListCtrl --------------------------------------------------------------------

std::uint32_t ListCtrl::SetExtendedStyle(std::uint32_t style) {
    auto* t = As<QTableWidget>(widget_);
    if (t == nullptr) {
        return 0;
    }
    // The previous style comes from the widget's state, so only the grid and full-row bits
    // round-trip; any other LVS_EX bits are dropped.
    const std::uint32_t previous = GetExtendedStyle();
    t->setShowGrid((style & LVS_EX_GRIDLINES) != 0);
    // Each call sets both features from `style`: leaving a bit out turns that feature off.
    t->setSelectionBehavior((style & LVS_EX_FULLROWSELECT) ? QAbstractItemView::SelectRows
                                                           : QAbstractItemView::SelectItems);
    return previous;
}

std::uint32_t ListCtrl::GetExtendedStyle() const {
    auto* t = As<QTableWidget>(widget_);
    if (t == nullptr) {
        return 0;
    }
    std::uint32_t style = 0;
    if (t->showGrid()) style |= LVS_EX_GRIDLINES;
    if (t->selectionBehavior() == QAbstractItemView::SelectRows) style |= LVS_EX_FULLROWSELECT;
    return style;
}

int ListCtrl::InsertColumn(int column, std::u16string_view heading, int format, int width) {
    auto* t = As<QTableWidget>(widget_);
    if (t == nullptr) {
        return -1;
    }
    // Clamped: a negative column inserts first, one past the count appends.
    column = std::clamp(column, 0, t->columnCount());
    t->insertColumn(column);
    auto* header = new QTableWidgetItem(ToQString(heading));
    Qt::Alignment align = Qt::AlignLeft;
    // The format is compared for equality, not as flags; any other value aligns left.
    if (format == LVCFMT_RIGHT) align = Qt::AlignRight;
    if (format == LVCFMT_CENTER) align = Qt::AlignHCenter;
    header->setTextAlignment(align | Qt::AlignVCenter);
    // The format is also kept in the header item's user role.
    header->setData(Qt::UserRole, format);
    t->setHorizontalHeaderItem(column, header);
    // A negative width keeps Qt's default width.
    if (width >= 0) {
        t->setColumnWidth(column, width);
    }
    return column;
}

int ListCtrl::GetColumnCount() const {
    auto* t = As<QTableWidget>(widget_);
    return t != nullptr ? t->columnCount() : 0;
}

bool ListCtrl::SetColumnWidth(int column, int width) {
    auto* t = As<QTableWidget>(widget_);
    if (t == nullptr || column < 0 || column >= t->columnCount()) {
        return false;
    }
    if (width == LVSCW_AUTOSIZE) {
        // The widest cell; an empty column keeps a minimal width.
        width = std::max(ContentsWidth(t, column), 8);
    } else if (width == LVSCW_AUTOSIZE_USEHEADER) {
        // The larger of the widest cell and the heading's own size hint.
        width = std::max(ContentsWidth(t, column), t->horizontalHeader()->sectionSizeHint(column));
    }
    // Any other negative width becomes 0.
    t->setColumnWidth(column, std::max(0, width));
    return true;
}

int ListCtrl::GetColumnWidth(int column) const {
    auto* t = As<QTableWidget>(widget_);
    return t != nullptr && column >= 0 && column < t->columnCount() ? t->columnWidth(column) : 0;
}

std::u16string ListCtrl::GetColumnHeading(int column) const {
    auto* t = As<QTableWidget>(widget_);
    // A column without a header item gives an empty heading.
    if (t == nullptr || column < 0 || column >= t->columnCount() || t->horizontalHeaderItem(column) == nullptr) {
        return {};
    }
    return FromQString(t->horizontalHeaderItem(column)->text());
}

int ListCtrl::InsertItem(int row, std::u16string_view text) {
    auto* t = As<QTableWidget>(widget_);
    if (t == nullptr) {
        return -1;
    }
    // Clamped like InsertColumn; only column 0 gets an item, other cells stay empty until
    // SetItemText.
    row = std::clamp(row, 0, t->rowCount());
    t->insertRow(row);
    t->setItem(row, 0, new QTableWidgetItem(ToQString(text)));
    return row;
}

bool ListCtrl::SetItemText(int row, int column, std::u16string_view text) {
    auto* t = As<QTableWidget>(widget_);
    if (t == nullptr || row < 0 || row >= t->rowCount() || column < 0 || column >= t->columnCount()) {
        return false;
    }
    const QString q = ToQString(text);
    // An existing item is reused; an empty cell gets a new item.
    if (auto* item = t->item(row, column)) {
        item->setText(q);
    } else {
        t->setItem(row, column, new QTableWidgetItem(q));
    }
    return true;
}

std::u16string ListCtrl::GetItemText(int row, int column) const {
    auto* t = As<QTableWidget>(widget_);
    // QTableWidget::item gives null for a row or column out of range, so this also covers bad
    // indexes.
    if (t == nullptr || t->item(row, column) == nullptr) {
        return {};
    }
    return FromQString(t->item(row, column)->text());
}

int ListCtrl::GetItemCount() const {
    auto* t = As<QTableWidget>(widget_);
    return t != nullptr ? t->rowCount() : 0;
}

bool ListCtrl::DeleteAllItems() {
    auto* t = As<QTableWidget>(widget_);
    if (t == nullptr) {
        return false;
    }
    // Rows go; the columns and their headings stay.
    t->setRowCount(0);
    return true;
}

// ---- Edit --------------------------------------------------------------------------

void Edit::SetReadOnly(bool readOnly) {
    // Single-line and multi-line edits are handled; other widgets are ignored.
    if (auto* e = As<QLineEdit>(widget_)) {
        e->setReadOnly(readOnly);
    } else if (auto* p = As<QPlainTextEdit>(widget_)) {
        p->setReadOnly(readOnly);
    }
}

void Edit::SetLimitText(int maxChars) {
    // Only single-line edits have a limit; multi-line edits ignore the call.
    if (auto* e = As<QLineEdit>(widget_)) {
        // Qt's own largest limit; typing stops there and an insertion or a
        // paste is cut to what still fits.
        e->setMaxLength(maxChars > 0 ? maxChars : 32767);
    }
}

int Edit::GetLimitText() const {
    auto* e = As<QLineEdit>(widget_);
    // A multi-line edit or a null handle reports 0.
    return e != nullptr ? e->maxLength() : 0;
}

void Edit::SetSel(int start, int end) {
    if (auto* e = As<QLineEdit>(widget_)) {
        const int length = static_cast<int>(e->text().size());
        // A negative start drops the selection and leaves the caret where it is.
        if (start < 0) {
            e->deselect();
            return;
        }
        start = std::min(start, length);
        // A negative end means the end of the text; with a 10-letter text, SetSel(3, -1) selects
        // 3..10.
        end = end < 0 ? length : std::min(end, length);
        // The anchor at start, the caret at end: the line scrolls to it.
        e->setSelection(start, end - start);
        // With an empty selection the caret is placed explicitly at `end`.
        if (start == end) {
            e->setCursorPosition(end);
        }
    } else if (auto* p = As<QPlainTextEdit>(widget_)) {
        QTextCursor cursor = p->textCursor();
        if (start < 0) {
            cursor.clearSelection();
        } else {
            // characterCount counts the final paragraph separator, so one less is the text length.
            const int length = static_cast<int>(p->document()->characterCount()) - 1;  // without the last block's end
            start = std::min(start, length);
            end = end < 0 ? length : std::min(end, length);
            cursor.setPosition(start);
            cursor.setPosition(end, QTextCursor::KeepAnchor);
        }
        // The edited cursor only takes effect once set back on the widget; the view then scrolls
        // to it.
        p->setTextCursor(cursor);
        p->ensureCursorVisible();
    }
}

void Edit::GetSel(int& start, int& end) const {
    // Other widgets and a null handle report 0, 0.
    start = end = 0;
    if (auto* e = As<QLineEdit>(widget_)) {
        if (e->hasSelectedText()) {
            start = static_cast<int>(e->selectionStart());
            end = static_cast<int>(e->selectionEnd());
        } else {
            // Without a selection both ends are the caret.
            start = end = e->cursorPosition();
        }
    } else if (auto* p = As<QPlainTextEdit>(widget_)) {
        const QTextCursor cursor = p->textCursor();
        // With nothing selected both are the caret position.
        start = cursor.selectionStart();
        end = cursor.selectionEnd();
    }
}

// ---- ProgressCtrl --------------------------------------------------------------------

void ProgressCtrl::SetRange(int min, int max) {
    if (auto* p = As<QProgressBar>(widget_)) {
        // A maximum below the minimum is raised to it, as in SliderCtrl::SetRange.
        p->setRange(min, std::max(min, max));
    }
}

int ProgressCtrl::SetPos(int pos) {
    auto* p = As<QProgressBar>(widget_);
    if (p == nullptr) {
        return 0;
    }
    // A reset QProgressBar holds minimum - 1; the max reports it as the minimum.
    const int previous = std::max(p->value(), p->minimum());
    // Clamped into range: with 0..100, SetPos(150) shows 100 and returns the old position.
    p->setValue(std::clamp(pos, p->minimum(), p->maximum()));
    return previous;
}

int ProgressCtrl::OffsetPos(int delta) {
    auto* p = As<QProgressBar>(widget_);
    if (p == nullptr) {
        return 0;
    }
    const int previous = std::max(p->value(), p->minimum());
    // In 64 bits, so a large delta cannot wrap round before the clamp.
    const long long moved = static_cast<long long>(previous) + delta;
    p->setValue(static_cast<int>(std::clamp<long long>(moved, p->minimum(), p->maximum())));
    return previous;
}

int ProgressCtrl::GetPos() const {
    auto* p = As<QProgressBar>(widget_);
    return p != nullptr ? std::max(p->value(), p->minimum()) : 0;
}

// ---- IPAddressCtrl ------------------------------------------------------------

int IPAddressCtrl::GetAddress(std::uint32_t& address) const {
    auto* ip = dynamic_cast<detail::IPAddressWidget*>(widget_);
    if (ip == nullptr) {
        return 0;
    }
    // The address is written even when some fields are empty; the result is the count of filled
    // fields, 0 for a handle that is not the layer's address widget.
    address = ip->address();
    return ip->filledFields();
}

void IPAddressCtrl::SetAddress(std::uint32_t address) {
    if (auto* ip = dynamic_cast<detail::IPAddressWidget*>(widget_)) {
        ip->setAddress(address);
    }
}

void IPAddressCtrl::SetAddress(std::uint8_t f0, std::uint8_t f1, std::uint8_t f2, std::uint8_t f3) {
    // The first field is the most significant byte: fields 1, 2, 3, 4 give 0x01020304.
    SetAddress(static_cast<std::uint32_t>(f0) << 24 | static_cast<std::uint32_t>(f1) << 16 |
               static_cast<std::uint32_t>(f2) << 8 | f3);
}

void IPAddressCtrl::ClearAddress() {
    if (auto* ip = dynamic_cast<detail::IPAddressWidget*>(widget_)) {
        ip->clear();
    }
}

bool IPAddressCtrl::IsBlank() const {
    auto* ip = dynamic_cast<detail::IPAddressWidget*>(widget_);
    // A null handle, or one that is not the layer's address widget, reads as blank.
    return ip == nullptr || ip->filledFields() == 0;
}

void IPAddressCtrl::SetFieldFocus(int field) {
    if (auto* ip = dynamic_cast<detail::IPAddressWidget*>(widget_)) {
        ip->setCurrentField(field);
    }
}

}  // namespace ui
