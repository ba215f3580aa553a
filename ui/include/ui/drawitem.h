// Owner-drawn lists: a combo box or list box whose items the dialog draws in
// its WM_DRAWITEM handler, with the item DC it draws on; and a recording DC
// for tests, which keeps the drawing operations instead of pixels.
//
// Turn a list owner-drawn with SetOwnerDrawList; from then on every item of
// its dropped list, and the closed combo's field (ODS_COMBOBOXEDIT), is
// drawn by sending WM_DRAWITEM (wParam: the control id, lParam: a
// DRAWITEMSTRUCT*) to the dialog. Item data travels with each item.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/hwnd.h"
#include "ui/types.h"
#include "ui/wnd.h"

class QPainter;

namespace ui {

inline constexpr UINT WM_DRAWITEM = 0x002B;

inline constexpr UINT ODT_LISTBOX = 2;
inline constexpr UINT ODT_COMBOBOX = 3;

inline constexpr UINT ODA_DRAWENTIRE = 0x0001;
inline constexpr UINT ODA_SELECT = 0x0002;
inline constexpr UINT ODA_FOCUS = 0x0004;

inline constexpr UINT ODS_SELECTED = 0x0001;
inline constexpr UINT ODS_DISABLED = 0x0004;
inline constexpr UINT ODS_FOCUS = 0x0010;
inline constexpr UINT ODS_COMBOBOXEDIT = 0x1000;

inline constexpr int COLOR_HIGHLIGHT = 13;
inline constexpr int COLOR_HIGHLIGHTTEXT = 14;

inline constexpr UINT DT_LEFT = 0x0000;
inline constexpr UINT DT_CENTER = 0x0001;
inline constexpr UINT DT_RIGHT = 0x0002;
inline constexpr UINT DT_VCENTER = 0x0004;
inline constexpr UINT DT_SINGLELINE = 0x0020;

// What an owner-drawn item is drawn on.
class ItemDC {
public:
    virtual ~ItemDC() = default;
    // Fills [left, right) x [top, bottom).
    virtual void FillSolidRect(const Rect& rect, COLORREF colour) = 0;
    // A one-pixel frame inside the rectangle.
    virtual void FrameRect(const Rect& rect, COLORREF colour) = 0;
    virtual COLORREF SetTextColor(COLORREF colour) = 0;  // returns the previous one
    virtual COLORREF SetBkColor(COLORREF colour) = 0;
    virtual int SetBkMode(int mode) = 0;                  // TRANSPARENT or OPAQUE
    // Text with its top-left corner at (x, y).
    virtual void TextOut(int x, int y, std::u16string_view text) = 0;
    // Text inside the rectangle, DT_* alignment.
    virtual void DrawText(std::u16string_view text, const Rect& rect, UINT format) = 0;
    // The dotted focus frame.
    virtual void DrawFocusRect(const Rect& rect) = 0;
};

// Draws on a QPainter (the layer's lists use it; GetSysColor gives the colours).
class PainterItemDC final : public ItemDC {
public:
    explicit PainterItemDC(QPainter* painter) noexcept : painter_(painter) {}
    void FillSolidRect(const Rect& rect, COLORREF colour) override;
    void FrameRect(const Rect& rect, COLORREF colour) override;
    COLORREF SetTextColor(COLORREF colour) override;
    COLORREF SetBkColor(COLORREF colour) override;
    int SetBkMode(int mode) override;
    void TextOut(int x, int y, std::u16string_view text) override;
    void DrawText(std::u16string_view text, const Rect& rect, UINT format) override;
    void DrawFocusRect(const Rect& rect) override;

private:
    QPainter* painter_;
    COLORREF text_ = 0;
    COLORREF back_ = 0xFFFFFF;
    int mode_ = OPAQUE;
};

// Keeps every operation, in order, for tests.
class RecordingDC final : public ItemDC {
public:
    enum class Op { Fill, Frame, TextColor, BkColor, BkMode, Text, DrawText, Focus };
    struct Record {
        Op op;
        Rect rect{};                // Fill, Frame, DrawText, Focus
        COLORREF colour = 0;        // Fill, Frame, TextColor, BkColor; Text/DrawText: the text colour
        int value = 0;              // BkMode: the mode; DrawText: the format
        Point at{};                 // Text
        std::u16string text;        // Text, DrawText
    };
    void FillSolidRect(const Rect& rect, COLORREF colour) override;
    void FrameRect(const Rect& rect, COLORREF colour) override;
    COLORREF SetTextColor(COLORREF colour) override;
    COLORREF SetBkColor(COLORREF colour) override;
    int SetBkMode(int mode) override;
    void TextOut(int x, int y, std::u16string_view text) override;
    void DrawText(std::u16string_view text, const Rect& rect, UINT format) override;
    void DrawFocusRect(const Rect& rect) override;

    const std::vector<Record>& Records() const noexcept { return records_; }
    void Clear() { records_.clear(); }

private:
    std::vector<Record> records_;
    COLORREF text_ = 0;
    COLORREF back_ = 0xFFFFFF;
    int mode_ = OPAQUE;
};

struct DRAWITEMSTRUCT {
    UINT CtlType;        // ODT_COMBOBOX, ODT_LISTBOX
    UINT CtlID;
    UINT itemID;         // the item's index; UINT(-1) for an empty combo field
    UINT itemAction;     // ODA_DRAWENTIRE
    UINT itemState;      // ODS_*
    HWND hwndItem;
    ItemDC* hDC;
    Rect rcItem;
    std::uintptr_t itemData;
};

// Makes a combo box or list box owner-drawn. false for another kind of control.
bool SetOwnerDrawList(const Wnd& list);
bool IsOwnerDrawList(const Wnd& list);
// Per-item data of a combo box or list box (0 until set); false / 0 for an
// index out of range.
bool SetItemData(const Wnd& list, int index, std::uintptr_t data);
std::uintptr_t GetItemData(const Wnd& list, int index);
// Sends WM_DRAWITEM for item `index` (-1: the closed combo's field) to the
// list's dialog, drawing on `dc` in `rect`; the state as given. Tests use it
// with a RecordingDC; the layer's painting uses it with a PainterItemDC.
// Returns the dialog's result.
LRESULT DrawListItem(const Wnd& list, int index, UINT state, ItemDC& dc, const Rect& rect);

}  // namespace ui
