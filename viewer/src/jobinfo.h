// The job's settings as display texts: the small formatters, the value of
// every information row of the main window and the rows of the detail list.
// Language texts come from the module's string tables in the current
// language; a missing text reads as empty.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "reader/ympfile.h"

namespace jobview::info {

// ---- Formatters ------------------------------------------------------------------
std::u16string FormatInt(int v);
std::u16string FormatOnOff(bool on);          // 558 "On" / 559 "Off"
std::u16string FormatStringId(std::uint32_t id);
std::u16string FormatRgb(std::uint32_t colour);  // "R=%d, G=%d, B=%d" of 0x00BBGGRR
std::u16string FormatCc(std::uint32_t hundredths);  // "%4.2f cc"
std::u16string FormatUtf8Text(std::string_view utf8);
std::u16string OrDash(bool condition, std::u16string text);

// ---- Value rules -----------------------------------------------------------------
std::u16string FormatDate(const std::optional<std::tm>& date);  // "%d/%m/%Y %H:%M"
// 603 without a platen height command; else two characters of string 589
// from position 2 x index (the last two for index 18), as many as exist.
std::u16string FormatPlatenHeight(bool specified, int index);
std::uint32_t PrintingMethodId(const ympreader::DriverSettings2& d2);
std::uint32_t ResolutionId(int resolutionClass);  // 560 + class
std::u16string FormatPrintTime(int hundredths);  // string 565 and the hours factor
std::u16string FormatWhiteEnhance(int v);  // v x 0.5, one decimal only when odd
// String 587 ("%d %%") with `value`: only "%d" and "%%" are expanded, so a
// table text can never act as a format of its own.
std::u16string FormatPercent(int value);
std::u16string FormatPrintCount(int count);  // "%d %s" with 566 / 567

// The facts a display reads from a loaded file.
struct Job {
    const ympreader::JobSettings& settings;
    const ympreader::InkFigures& ink;
    int printTime;  // hundredths
};
Job JobOf(const ympreader::CYmpFile& file);

bool HasWhite(const Job& j);     // ink configuration low nibble
bool HasColour(const Job& j);    // ink configuration bit 0x10
bool BlackOnly(const Job& j);    // colour and driver settings byte 12 bit 1
std::uint32_t InkSetId(const Job& j);
// 618 "White Multiple Pass Printing :" without colour in colour mode 3, else 533.
std::uint32_t MultiplePassLabelId(const Job& j);
// Any ink at all: colour ink + white dot total + white ink + extra dot total.
bool HasInkUse(const ympreader::InkFigures& ink);

// The value texts of the main window's rows, by value control id.
std::vector<std::pair<int, std::u16string>> MainRowValues(const Job& j);
// The value control ids of the main window's rows (the order of MainRowValues).
std::vector<int> MainRowValueIds();

struct DetailRow {
    std::u16string label;
    std::u16string value;
    bool operator==(const DetailRow&) const = default;
};
// The detail list's rows; none without a file.
std::vector<DetailRow> DetailRows(const Job* j);

}  // namespace jobview::info
