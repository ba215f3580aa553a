// Typed handles on the controls a dialog template creates. Bind one with
// DDX_Control (or Attach); operations on a handle whose widget is of another
// kind do nothing and return neutral values.
//
// Notifications reach the dialog's message map: BN_CLICKED (buttons, check
// boxes, radios), CBN_SELCHANGE and LBN_SELCHANGE (only for a user's choice,
// never for SetCurSel), EN_CHANGE and EN_KILLFOCUS (edits), WM_HSCROLL /
// WM_VSCROLL (scroll bars, trackbars). None while the dialog runs UpdateData.
#pragma once

#include <string>

#include "ui/image.h"
#include "ui/types.h"
#include "ui/wnd.h"

namespace ui {

// Push button, default button, auto check box, auto radio button.
class Button : public Wnd {
public:
    using Wnd::Wnd;
    int GetCheck() const;       // BST_CHECKED or BST_UNCHECKED
    void SetCheck(int check);   // sends no notification
    bool IsDefault() const;     // the template's "default" style
};

// Static text, etched line, bitmap, icon or colour swatch. A swatch is
// transparent: what the dialog paints beneath it shows.
class Static : public Wnd {
public:
    using Wnd::Wnd;
    // A bitmap static draws its picture scaled to the control's rectangle.
    // The template sizes it to the bitmap's own pixel size (as Windows does);
    // MoveWindow may scale it afterwards.
    void SetBitmap(const Bitmap& bitmap);
    Bitmap GetBitmap() const;
};

// Drop-down list combo box. With the template style "sort" AddString keeps
// the entries in case-insensitive ordinal order (a new entry after those
// equal to it); InsertString puts an entry where it is told, sorted or not.
class ComboBox : public Wnd {
public:
    using Wnd::Wnd;
    void ResetContent();
    int AddString(std::u16string_view text);  // index of the new entry
    // At `index` (-1: at the end); -1 for an index beyond the end.
    int InsertString(int index, std::u16string_view text);
    // Each entry's number (0 until set); -1 for no such entry.
    bool SetItemData(int index, std::uintptr_t data);
    std::intptr_t GetItemData(int index) const;
    // The first entry from start + 1 on, wrapping round (start -1: from the
    // first), whose text begins with `prefix` in any case; -1 when none.
    int FindString(int start, std::u16string_view prefix) const;
    // Selects what FindString finds (no CBN_SELCHANGE) and returns its index;
    // -1 and the selection kept when nothing matches.
    int SelectString(int start, std::u16string_view prefix);
    int GetCount() const;
    int GetCurSel() const;      // -1 without selection
    int SetCurSel(int index);   // -1 for an index out of range; no CBN_SELCHANGE
    std::u16string GetLBText(int index) const;
};

// List box: single selection.
class ListBox : public Wnd {
public:
    using Wnd::Wnd;
    void ResetContent();
    int AddString(std::u16string_view text);
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);  // no LBN_SELCHANGE
    std::u16string GetText(int index) const;
};

// Scroll bar as on Windows: it never moves by itself. Every user action
// arrives as WM_HSCROLL / WM_VSCROLL with an SB_* code (SB_THUMBTRACK while
// dragging, SB_THUMBPOSITION and SB_ENDSCROLL on release); the handler sets
// the position. Positions are clamped to [nMin, nMax - nPage + 1].
class ScrollBar : public Wnd {
public:
    using Wnd::Wnd;
    void SetScrollInfo(const ScrollInfo& info, bool redraw = true);  // fields by fMask
    bool GetScrollInfo(ScrollInfo& info, UINT mask = SIF_ALL) const;
    int GetScrollPos() const;
    int SetScrollPos(int pos, bool redraw = true);  // returns the previous position
    void SetScrollRange(int min, int max, bool redraw = true);
    void GetScrollRange(int* min, int* max) const;
    int GetScrollLimit() const;  // nMax - nPage + 1, at least nMin
};

// Trackbar as on Windows: Right/Down +1 line, Left/Up -1, PgDn/PgUp one page,
// Home/End to the ends; it moves itself, then sends WM_HSCROLL (WM_VSCROLL
// when vertical) with its TB_* code, one per key. Page defaults to a fifth
// of the range, line to 1.
class SliderCtrl : public Wnd {
public:
    using Wnd::Wnd;
    void SetRange(int min, int max, bool redraw = false);
    int GetRangeMin() const;
    int GetRangeMax() const;
    void SetPos(int pos);  // clamped; sends nothing
    int GetPos() const;
    void SetTicFreq(int freq);
    void SetThumbLength(int length);
    int SetPageSize(int size);  // returns the previous size
    int GetPageSize() const;
    int SetLineSize(int size);
    int GetLineSize() const;
};

// Report-style list view (columns with a header).
class ListCtrl : public Wnd {
public:
    using Wnd::Wnd;
    // LVS_EX_GRIDLINES, LVS_EX_FULLROWSELECT.
    std::uint32_t SetExtendedStyle(std::uint32_t style);  // returns the previous style
    std::uint32_t GetExtendedStyle() const;
    int InsertColumn(int column, std::u16string_view heading, int format = LVCFMT_LEFT,
                     int width = -1);
    int GetColumnCount() const;
    // width in pixels, or LVSCW_AUTOSIZE (contents) / LVSCW_AUTOSIZE_USEHEADER.
    bool SetColumnWidth(int column, int width);
    int GetColumnWidth(int column) const;
    std::u16string GetColumnHeading(int column) const;
    int InsertItem(int row, std::u16string_view text);  // index of the new row
    bool SetItemText(int row, int column, std::u16string_view text);
    std::u16string GetItemText(int row, int column) const;
    int GetItemCount() const;
    bool DeleteAllItems();
    // The client rectangle is the rows' viewport (without header and borders).
};

// Single-line or multi-line edit; text through Get/SetWindowText. Sends
// EN_CHANGE after every change of its text, typed, pasted or set (none when
// a text is set to what it already was), and EN_KILLFOCUS whenever the focus
// leaves it.
class Edit : public Wnd {
public:
    using Wnd::Wnd;
    void SetReadOnly(bool readOnly = true);
    // Single-line edits: at most maxChars UTF-16 units (0: the largest
    // limit); typing stops at the limit and a paste is cut to what fits.
    void SetLimitText(int maxChars);
    int GetLimitText() const;
    // Selects from start to end with the caret at `end`, scrolled into view.
    // end -1: the end of the text; start -1: no selection, the caret stays.
    // Positions beyond the text count as its end.
    void SetSel(int start, int end);
    // The selection as [start, end); both the caret position when nothing
    // is selected.
    void GetSel(int& start, int& end) const;
};

// Four-field IP-address control (template class "ipaddress"): fields 0-255,
// '.' or a third digit moves to the next field, a value above 255 becomes
// 255 when its field is left. The address is a u32 with the first field in
// its highest byte. Sends EN_CHANGE when a field's text changes.
class IPAddressCtrl : public Wnd {
public:
    using Wnd::Wnd;
    // The address (blank fields read as 0); returns how many fields are not blank.
    int GetAddress(std::uint32_t& address) const;
    void SetAddress(std::uint32_t address);
    void SetAddress(std::uint8_t f0, std::uint8_t f1, std::uint8_t f2, std::uint8_t f3);
    void ClearAddress();
    bool IsBlank() const;
    void SetFieldFocus(int field);  // 0-3
};

// Progress bar.
class ProgressCtrl : public Wnd {
public:
    using Wnd::Wnd;
    void SetRange(int min, int max);
    int SetPos(int pos);  // returns the previous position
    // Moves the position by delta, clamped to the range (never wraps);
    // returns the previous position.
    int OffsetPos(int delta);
    int GetPos() const;
};

}  // namespace ui
