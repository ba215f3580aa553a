// What a run showed its user, for the author of its QZ_UI_SCRIPT: with
// QZ_UI_SCRIPT_LOG=<file> every message box (caption, text, buttons) and
// every wizard page shown is appended to that file as it happens, answered
// or not. A log that cannot be opened or written ends the run.
#pragma once

#include <string>
#include <string_view>

#include "ui/types.h"

namespace ui::detail {

// The exit status of a run whose script or log fails.
inline constexpr int kScriptFailed = 3;

// A message box's text and buttons as its user reads them: "  text: ..."
// for its first line, the others indented below it, then "  buttons: OK,
// Cancel"; each line after `prefix` and ending in a line break.
std::string DescribeMessageBox(std::u16string_view text, UINT type, std::string_view prefix);

// Opens the file of QZ_UI_SCRIPT_LOG for appending, once (nothing without
// the variable); the run ends when it cannot be opened.
void OpenScriptLog();

// Appends to the file of QZ_UI_SCRIPT_LOG (nothing without it); the run
// ends when it cannot be written.
void LogMessageBox(std::u16string_view caption, std::u16string_view text, UINT type);
void LogPage(int templateId, std::u16string_view caption);
void LogText(const std::string& line);

// Ends the run at once with kScriptFailed: "ui: <message>" on standard
// error and, where it can be written, in the log; `detail` (whole lines)
// follows it on standard error.
[[noreturn]] void EndScriptRun(const std::string& message, const std::string& detail = {});

}  // namespace ui::detail
