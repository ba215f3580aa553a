/*
 * Turns a dialog template's control list into Qt widgets on a DialogWidget. BuildFromTemplate
 * sizes and styles the dialog, then walks the controls in order. Each control gets its pixel
 * rectangle, and MakeControl picks a widget by class, with MakeButton and MakeStatic choosing by
 * style bits. The loop then sets id, geometry, visibility, enablement and key watching. The
 * rectangle and the current radio group are passed by reference, so a maker can resize the
 * rectangle. Radios share one exclusive group until a control with kGroup starts the next.
 */
#include "template_builder.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTableWidget>

#include "dialog_widget.h"
#include "language_font.h"
#include "edit_widget.h"
#include "ipaddress_widget.h"
#include "qt_text.h"
#include "static_label.h"
#include "ui/app.h"
#include "ui/image.h"
#include "widgets.h"
#include "wrapping_checkbox.h"

namespace ui::detail {

namespace {

namespace style = qz::res::style;
namespace dialog_style = qz::res::dialog_style;
using qz::res::ControlClass;
using qz::res::DialogControl;

QRect PixelRect(const DialogControl& c) {
    const Rect r = DialogUnitsToPixels(Rect{c.x, c.y, c.x + c.width, c.y + c.height});
    return QRect(r.left, r.top, r.Width(), r.Height());
}

QWidget* MakeButton(const DialogControl& c, QWidget* parent, QButtonGroup*& radioGroup) {
    const QString text = ToQString(c.text);
    // Tested first: a style with kGroupBox becomes a group box whatever other button bits it
    // carries.
    if (c.style & style::kGroupBox) {
        // A group box is only a frame: as on Windows, the mouse goes through
        // it to the dialog (or the control) beneath.
        auto* group = new QGroupBox(text, parent);
        group->setAttribute(Qt::WA_TransparentForMouseEvents);
        return group;
    }
    QAbstractButton* button = nullptr;
    // Checkbox is tested before radio; any button style with neither bit becomes a push button.
    if (c.style & style::kCheckbox) {
        if (c.style & style::kMultiline) {
            button = new WrappingCheckBox(text, parent);
        } else {
            button = new QCheckBox(text, parent);
        }
    } else if (c.style & style::kRadio) {
        auto* radio = new QRadioButton(text, parent);
        // Radios are exclusive within their group (from one carrying
        // "group" to the next), not within their parent as Qt would have it.
        radio->setAutoExclusive(false);
        // A group is created at the first radio after a reset and is parented to the dialog, so it
        // lives as long as the dialog does.
        if (radioGroup == nullptr) {
            radioGroup = new QButtonGroup(parent);
            radioGroup->setExclusive(true);
        }
        radioGroup->addButton(radio);
        button = radio;
    } else {
        auto* push = new QPushButton(text, parent);
        // Enter is the dialog's business (see DialogWidget::handleKey).
        push->setAutoDefault(false);
        push->setDefault((c.style & style::kDefault) != 0);
        push->setProperty(kDefaultProperty, (c.style & style::kDefault) != 0);
        button = push;
    }
    // clicked is emitted for user clicks and click(), not for setChecked, so state set by code
    // sends no BN_CLICKED. The button is the context, so the connection dies with it.
    QObject::connect(button, &QAbstractButton::clicked, button, [button] { NotifyCommand(button, BN_CLICKED); });
    return button;
}

QWidget* MakeStatic(const DialogControl& c, const qz::res::Module& module, QWidget* parent, QRect& rect) {
    if (c.style & style::kEtched) {
        auto* line = new QFrame(parent);
        // Orientation follows the longer side; a square rectangle gives a horizontal line.
        line->setFrameShape(rect.width() >= rect.height() ? QFrame::HLine : QFrame::VLine);
        line->setFrameShadow(QFrame::Sunken);
        return line;
    }
    auto* label = new StaticLabel(parent);
    // Plain text, so template text that looks like HTML is shown as written.
    label->setTextFormat(Qt::PlainText);
    if (c.style & (style::kBitmap | style::kIcon)) {
        QImage picture;
        if (c.style & style::kBitmap) {
            // A missing bitmap or icon leaves the picture null; the label stays, empty, at its
            // template size.
            const Bitmap bitmap = LoadBitmap(module, c.image);
            if (!bitmap.IsNull()) {
                picture = *bitmap.image();
            }
        } else if (const auto bytes = qz::res::FindIcon(module, c.image)) {
            // QImage decodes the icon bytes in any format it recognises; a failed decode leaves
            // the picture null.
            picture.loadFromData(reinterpret_cast<const uchar*>(bytes->data()), static_cast<int>(bytes->size()));
        }
        if (!picture.isNull()) {
            label->setPixmap(QPixmap::fromImage(picture));
            // Windows sizes picture statics to their picture.
            rect.setSize(picture.size());
        }
        // Scaled, so the picture stretches to whatever geometry the label is given.
        label->setScaledContents(true);
        return label;
    }
    if (c.style & style::kSwatch) {
        // Transparent: the dialog paints the colour beneath it.
        label->setFrameShape(QFrame::Box);
        label->setFrameShadow(QFrame::Sunken);
        return label;
    }
    Qt::Alignment align = Qt::AlignLeft;
    if (c.style & style::kCenter) {
        align = Qt::AlignHCenter;
    } else if (c.style & style::kRight) {
        align = Qt::AlignRight;
    }
    // Every text static is top-aligned, so wrapped text starts at its top edge.
    label->setAlignment(align | Qt::AlignTop);
    label->setText(ToQString(c.text));
    // Windows statics wrap words; a single-line static stays on one line so
    // its size hint is its text's width.
    label->setWordWrap(c.height >= 16);
    return label;
}

QWidget* MakeControl(const DialogControl& c, const qz::res::Module& module, DialogWidget& dialog, QRect& rect,
                     QButtonGroup*& radioGroup) {
    switch (c.controlClass) {
        case ControlClass::Button: return MakeButton(c, &dialog, radioGroup);
        case ControlClass::Static: return MakeStatic(c, module, &dialog, rect);
        case ControlClass::Combo: {
            auto* combo = new QComboBox(&dialog);
            // A drop-down list only: the user cannot type a value.
            combo->setEditable(false);
            // Sorting is only recorded as a property here; the combo does not sort its items
            // itself.
            combo->setProperty(kSortedProperty, (c.style & style::kSort) != 0);
            // Only a user's choice notifies.
            QObject::connect(combo, &QComboBox::activated, combo, [combo](int) { NotifyCommand(combo, CBN_SELCHANGE); });
            // The template's height includes the dropped list.
            rect.setHeight(combo->sizeHint().height());
            return combo;
        }
        case ControlClass::Edit: {
            if (c.style & style::kMultiline) {
                auto* edit = new QPlainTextEdit(ToQString(c.text), &dialog);
                edit->setReadOnly((c.style & style::kReadOnly) != 0);
                WireEditNotifications(edit);
                return edit;
            }
            auto* edit = new QLineEdit(ToQString(c.text), &dialog);
            edit->setReadOnly((c.style & style::kReadOnly) != 0);
            if (c.style & style::kNumber) {
                // The validator matches the whole text, so only ASCII digits or nothing are
                // accepted, with no sign or separator.
                edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
            }
            WireEditNotifications(edit);
            return edit;
        }
        case ControlClass::ListBox: {
            auto* list = new QListWidget(&dialog);
            list->setSelectionMode(QAbstractItemView::SingleSelection);
            // Setters block signals, so this reports the user's choices only.
            // The selection, not the current row, is the choice: focus makes
            // the first row current without selecting it, and a click on
            // that row must still notify.
            QObject::connect(list, &QListWidget::itemSelectionChanged, list, [list] { NotifyCommand(list, LBN_SELCHANGE); });
            return list;
        }
        case ControlClass::ListView: {
            auto* table = new QTableWidget(&dialog);
            // Starts with no columns, so the table has no cells until columns are added.
            table->setColumnCount(0);
            table->verticalHeader()->hide();
            table->horizontalHeader()->setStretchLastSection(false);
            table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
            // Each row is one text line plus 4 pixels; a 13-pixel font line gives 17-pixel rows.
            table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 4);
            table->setEditTriggers(QAbstractItemView::NoEditTriggers);
            table->setSelectionMode(QAbstractItemView::SingleSelection);
            table->setSelectionBehavior((c.style & style::kFullRowSelect) ? QAbstractItemView::SelectRows
                                                                          : QAbstractItemView::SelectItems);
            table->setShowGrid((c.style & style::kGridlines) != 0);
            table->setWordWrap(false);
            return table;
        }
        case ControlClass::ScrollBar: {
            // The rectangle's shape decides, unless kVert or kHorz overrides it; kVert wins when
            // both are set.
            Qt::Orientation o = rect.width() >= rect.height() ? Qt::Horizontal : Qt::Vertical;
            if (c.style & style::kVert) {
                o = Qt::Vertical;
            } else if (c.style & style::kHorz) {
                o = Qt::Horizontal;
            }
            return new ScrollBar(o, &dialog);
        }
        case ControlClass::Trackbar:
            // A trackbar has no style override: the longer side alone decides.
            return new Trackbar(rect.width() >= rect.height() ? Qt::Horizontal : Qt::Vertical, &dialog);
        case ControlClass::IPAddress: return new IPAddressWidget(&dialog);
        case ControlClass::Progress: {
            auto* bar = new QProgressBar(&dialog);
            // Starts at 0 within 0..100, as a Windows progress bar does, with no percentage text.
            bar->setRange(0, 100);
            bar->setValue(0);
            bar->setTextVisible(false);
            return bar;
        }
    }
    // Reached only for a class value outside the cases above; the caller then skips the control.
    return nullptr;
}

}  // namespace

void BuildFromTemplate(DialogWidget& dialog, const qz::res::Module& module,
                       const qz::res::DialogTemplate& t) {
    // This client size becomes both the dialog's size and, for a non-resizable dialog, its fixed
    // size.
    const Rect client = DialogUnitsToPixels(Rect{0, 0, t.width, t.height});
    dialog.setWindowTitle(ToQString(t.caption));
    SetTextLanguage(dialog, module.language());
    // A font size of 0 leaves the dialog's inherited font in place.
    if (t.fontSize != 0) {
        // Points at the screen's logical pixels per inch; the controls inherit it.
        Wnd(&dialog).SetFont(Font{FontHeightFromPoints(t.fontSize)});
    }

    // Bits are only added (ModifyStyle removes nothing), so any style the dialog already had
    // stays.
    std::uint32_t ws = 0;
    if (t.style & dialog_style::kResizable) ws |= WS_THICKFRAME;
    if (t.style & dialog_style::kMinimizeBox) ws |= WS_MINIMIZEBOX;
    if (t.style & dialog_style::kMaximizeBox) ws |= WS_MAXIMIZEBOX;
    if (t.style & dialog_style::kSysMenu) ws |= WS_SYSMENU;
    Wnd(&dialog).ModifyStyle(0, ws);
    dialog.resize(client.Width(), client.Height());
    if (!(t.style & dialog_style::kResizable)) {
        dialog.setFixedSize(client.Width(), client.Height());
    }
    dialog.setAcceptDrops((t.style & dialog_style::kAcceptFiles) != 0);

    QButtonGroup* radioGroup = nullptr;
    for (const auto& c : t.controls) {
        // Checked before the control is made, so the control carrying kGroup is the first member
        // of the new group.
        if (c.style & style::kGroup) {
            radioGroup = nullptr;
        }
        QRect rect = PixelRect(c);
        // MakeControl may change rect, for a picture static or a combo, before the geometry is set
        // below.
        QWidget* w = MakeControl(c, module, dialog, rect, radioGroup);
        if (w == nullptr) {
            continue;
        }
        // Stored as kIdProperty, which ControlId reads back; widgets without it give 0.
        w->setProperty(kIdProperty, static_cast<int>(c.id));
        w->setGeometry(rect);
        w->setHidden((c.style & style::kHidden) != 0);
        w->setEnabled((c.style & style::kDisabled) == 0);
        // Every created control, whatever its class, is handed to watchKeys.
        dialog.watchKeys(w);
    }
}

}  // namespace ui::detail
