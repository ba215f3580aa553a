// What a run showed its user, for the author of its QZ_UI_SCRIPT: with
// QZ_UI_SCRIPT_LOG=<file> every message box (caption, text, buttons) and
// every wizard page shown is appended to that file as it happens, answered
// or not.
#pragma once

#include <string>
#include <string_view>

#include "ui/types.h"

namespace ui::detail {

// A message box's text and buttons as its user reads them: "  text: ..."
// for its first line, the others indented below it, then "  buttons: OK,
// Cancel"; each line after `prefix` and ending in a line break.
std::string DescribeMessageBox(std::u16string_view text, UINT type, std::string_view prefix);

// Appends to the file of QZ_UI_SCRIPT_LOG (nothing without it).
void LogMessageBox(std::u16string_view caption, std::u16string_view text, UINT type);
void LogPage(int templateId, std::u16string_view caption);
void LogText(const std::string& line);

}  // namespace ui::detail
