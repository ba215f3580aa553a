/*
 * Helpers that every adjustment page uses to fill its dialog. Rows of string ids are loaded into
 * controls, some in the shared bold font. Groups of controls are shown or hidden together. Signed
 * numbers are formatted for the value lists, and a Done/Not done label is set.
 */
#include "maintenance/adjust/adjust.h"

#include <cstdio>

#include "envhelpers/envhelpers_ui.h"
#include "maintenance/context/page_context.h"
#include "maintenance/strings.h"
#include "wizardkit/wizardkit.h"

namespace servicetool::adjust {

void SetTexts(ui::Dialog& dialog, std::span<const TextRow> rows, PageContext* context) {
    for (const TextRow& row : rows) {
        const ui::Wnd control = dialog.GetDlgItem(row.control);
        // A nonzero second string id goes through the two-string setter; 0 means the row has a
        // single string.
        if (row.second != 0) {
            wizardkit::SetLangText2(control, row.text, row.second);
        } else {
            envhelpers::SetLangText(control, row.text);
        }
        // Bold needs the context's shared font, so it is skipped when no context is passed or the
        // control is missing.
        if (row.bold && context != nullptr && !control.IsNull()) context->SetBoldFont(control);
    }
}

void ShowControls(ui::Dialog& dialog, std::span<const int> ids, bool show) {
    for (int id : ids) dialog.GetDlgItem(id).ShowWindow(show ? ui::SW_SHOW : ui::SW_HIDE);
}

std::u16string SignedEntry(int value) {
    char text[8];
    // Only positive values get a sign: 3 gives "+3", 0 gives "0", -4 gives "-4".
    std::snprintf(text, sizeof text, value > 0 ? "%+d" : "%d", value);
    // Each ASCII byte is widened to one char16_t.
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

void SetDoneText(const ui::Wnd& status, bool done) { envhelpers::SetLangText(status, done ? IDS_DONE : IDS_NOT_DONE); }

}  // namespace servicetool::adjust
