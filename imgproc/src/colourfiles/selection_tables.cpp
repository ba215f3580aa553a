// The file selection tables, kept as rows in the order they are tried.
#include <array>
#include <cstring>

#include "colourfiles/file_selection.h"
#include "records/ink_kinds.h"

namespace rasterprep {

namespace {

// A column of a row: either any value, or the condition held or not held.
enum class Need : std::uint8_t { Any, Yes, No };
// The ink-set column: code 2, otherwise split by the "_OFF" condition.
enum class Code : std::uint8_t { Any, Two, NotTwoOff, NotTwoOn };
// The y-mode column of the high-resolution rows.
enum class Sub : std::uint8_t { Any, Hr06, Hr09, Other };
// The extra-ink column; None stands for kinds 0 and 3.
enum class Extra : std::uint8_t { Any, Fl, Sp, None };

// A Need column matches everything when it is Any; otherwise Yes matches only a true value and No
// only a false one.
constexpr bool Holds(Need need, bool value) {
    return need == Need::Any || (need == Need::Yes) == value;
}

// Code 2 wins whatever off says; off only splits the other codes. Code 3 always lands on
// NotTwoOff, because SelectionInputsOf sets off for it; code 1 lands there only when blackOff is
// set.
constexpr Code CodeOf(const FileSelectionInputs& in) {
    if (in.code == 2) return Code::Two;
    return in.off ? Code::NotTwoOff : Code::NotTwoOn;
}

// Only rows that need hr split on this; every non-hr calibration row takes Sub::Any, and the
// lookup-table rows have no such column. yMode 0 gives Hr06, 4 gives Hr09, and 7 gives Other.
constexpr Sub SubOf(const FileSelectionInputs& in) {
    if (in.yMode == 0) return Sub::Hr06;
    if (in.yMode == 4) return Sub::Hr09;
    return Sub::Other;
}

// When fl and sp are both set, Fl is chosen; when neither is set, the result is None.
constexpr Extra ExtraOf(const FileSelectionInputs& in) {
    if (in.fl) return Extra::Fl;
    if (in.sp) return Extra::Sp;
    return Extra::None;
}

// The match for the enum columns: Any takes every value, and any other member matches only itself.
template <typename T>
constexpr bool Holds(T want, T have) {
    return want == T::Any || want == have;
}

// Short names keep the table rows readable as columns.
constexpr Need Y = Need::Yes;
constexpr Need N = Need::No;
constexpr Need A = Need::Any;

// One calibration table row; its columns are compared with the inputs, and name is returned for
// the first row where all of them hold.
struct CalibrationRow {
    Need white;
    Code code;
    Need hr;
    Sub sub;
    Extra extra;
    Need roll;
    std::string_view name;
};

// Rows are tried from the top and the first match wins, so order matters where rows overlap. For
// example, a white job with code 2, hr, yMode 7, an sp extra ink and roll set passes over the 18
// rows above it and matches the DTF row of the Other and Sp pair. Every job that is neither white
// nor hr stops at the first row.
constexpr std::array<CalibrationRow, 34> kCalibrationRows{{
    {N, Code::Any, N, Sub::Any, Extra::Any, A, "QZK8nC_SP.ymc"},
    {N, Code::Any, Y, Sub::Hr06, Extra::Fl, A, "QZK8nC_HR06_FLSP.ymc"},
    {N, Code::Any, Y, Sub::Hr06, Extra::Sp, A, "QZK8nC_HR06_SPSP.ymc"},
    {N, Code::Any, Y, Sub::Hr06, Extra::None, A, "QZK8nC_HR06_SP.ymc"},
    {N, Code::Any, Y, Sub::Hr09, Extra::Fl, A, "QZK8nC_HR09_FLSP.ymc"},
    {N, Code::Any, Y, Sub::Hr09, Extra::Sp, A, "QZK8nC_HR09_SPSP.ymc"},
    {N, Code::Any, Y, Sub::Hr09, Extra::None, A, "QZK8nC_HR09_SP.ymc"},
    {N, Code::Any, Y, Sub::Other, Extra::Fl, A, "QZK8nC_HR_FLSP.ymc"},
    {N, Code::Any, Y, Sub::Other, Extra::Sp, A, "QZK8nC_HR_SPSP.ymc"},
    {N, Code::Any, Y, Sub::Other, Extra::None, A, "QZK8nC_HR_SP.ymc"},
    {Y, Code::Two, N, Sub::Any, Extra::Any, A, "QZK8nN_WCMYK.ymc"},
    {Y, Code::Two, Y, Sub::Hr06, Extra::Fl, A, "QZK8nN_HR06_WFLCMYK.ymc"},
    {Y, Code::Two, Y, Sub::Hr06, Extra::Sp, A, "QZK8nN_HR06_WSPCMYK.ymc"},
    {Y, Code::Two, Y, Sub::Hr06, Extra::None, A, "QZK8nN_HR06_WCMYK.ymc"},
    {Y, Code::Two, Y, Sub::Hr09, Extra::Fl, A, "QZK8nN_HR09_WFLCMYK.ymc"},
    {Y, Code::Two, Y, Sub::Hr09, Extra::Sp, A, "QZK8nN_HR09_WSPCMYK.ymc"},
    {Y, Code::Two, Y, Sub::Hr09, Extra::None, A, "QZK8nN_HR09_WCMYK.ymc"},
    {Y, Code::Two, Y, Sub::Other, Extra::Fl, A, "QZK8nN_HR_WFLCMYK.ymc"},
    {Y, Code::Two, Y, Sub::Other, Extra::Sp, Y, "QZK8nN_HR_WSPCMYK_DTF.ymc"},
    {Y, Code::Two, Y, Sub::Other, Extra::Sp, N, "QZK8nN_HR_WSPCMYK.ymc"},
    {Y, Code::Two, Y, Sub::Other, Extra::None, Y, "QZK8nN_HR_WCMYK_DTF.ymc"},
    {Y, Code::Two, Y, Sub::Other, Extra::None, N, "QZK8nN_HR_WCMYK.ymc"},
    {Y, Code::NotTwoOff, N, Sub::Any, Extra::Any, A, "QZK8nN_WCMY_OFF.ymc"},
    {Y, Code::NotTwoOff, Y, Sub::Any, Extra::Any, A, "QZK8nN_HR_WCMY_OFF.ymc"},
    {Y, Code::NotTwoOn, N, Sub::Any, Extra::Any, A, "QZK8nN_WCMY.ymc"},
    {Y, Code::NotTwoOn, Y, Sub::Hr06, Extra::Fl, A, "QZK8nN_HR06_WFLCMY.ymc"},
    {Y, Code::NotTwoOn, Y, Sub::Hr06, Extra::Sp, A, "QZK8nN_HR06_WSPCMY.ymc"},
    {Y, Code::NotTwoOn, Y, Sub::Hr06, Extra::None, A, "QZK8nN_HR06_WCMY.ymc"},
    {Y, Code::NotTwoOn, Y, Sub::Hr09, Extra::Fl, A, "QZK8nN_HR09_WFLCMY.ymc"},
    {Y, Code::NotTwoOn, Y, Sub::Hr09, Extra::Sp, A, "QZK8nN_HR09_WSPCMY.ymc"},
    {Y, Code::NotTwoOn, Y, Sub::Hr09, Extra::None, A, "QZK8nN_HR09_WCMY.ymc"},
    {Y, Code::NotTwoOn, Y, Sub::Other, Extra::Fl, A, "QZK8nN_HR_WFLCMY.ymc"},
    {Y, Code::NotTwoOn, Y, Sub::Other, Extra::Sp, A, "QZK8nN_HR_WSPCMY.ymc"},
    {Y, Code::NotTwoOn, Y, Sub::Other, Extra::None, A, "QZK8nN_HR_WCMY.ymc"},
}};

// One lookup-table row; unlike the calibration rows it has no y-mode column, and it adds natural
// and nonBleed columns.
struct LutRow {
    Need white;
    Code code;
    Need hr;
    Extra extra;
    Need natural;
    Need roll;
    Need nonBleed;
    std::string_view name;
};

// Rows are tried from the top like the calibration rows. For code 2 with an sp extra ink, a set
// roll picks a DTF row before nonBleed is looked at; for the other non-off codes roll is Any, so
// only natural and nonBleed split the sp rows.
constexpr std::array<LutRow, 23> kLutRows{{
    {N, Code::Any, N, Extra::Any, A, A, A, "QZK8nN_CO.ymr"},
    {N, Code::Any, Y, Extra::Fl, A, A, A, "QZK8nN_HR_FLCO.ymr"},
    {N, Code::Any, Y, Extra::Sp, Y, A, A, "QZK8nN_HR_SPCO_NATURAL.ymr"},
    {N, Code::Any, Y, Extra::Sp, N, A, A, "QZK8nN_HR_SPCO.ymr"},
    {N, Code::Any, Y, Extra::None, A, A, A, "QZK8nN_HR_CO.ymr"},
    {Y, Code::Two, N, Extra::Any, A, A, A, "QZK8nN_WCMYK.ymr"},
    {Y, Code::Two, Y, Extra::Fl, A, A, A, "QZK8nN_HR_WFLCMYK.ymr"},
    {Y, Code::Two, Y, Extra::Sp, N, Y, A, "QZK8nN_HR_WSPCMYK_DTF.ymr"},
    {Y, Code::Two, Y, Extra::Sp, N, N, Y, "QZK8nN_HR_WSPCMYK_NONBLEED.ymr"},
    {Y, Code::Two, Y, Extra::Sp, N, N, N, "QZK8nN_HR_WSPCMYK.ymr"},
    {Y, Code::Two, Y, Extra::Sp, Y, Y, A, "QZK8nN_HR_WSPCMYK_NATURAL_DTF.ymr"},
    {Y, Code::Two, Y, Extra::Sp, Y, N, Y, "QZK8nN_HR_WSPCMYK_NATURAL_NONBLEED.ymr"},
    {Y, Code::Two, Y, Extra::Sp, Y, N, N, "QZK8nN_HR_WSPCMYK_NATURAL.ymr"},
    {Y, Code::Two, Y, Extra::None, A, A, A, "QZK8nN_HR_WCMYK.ymr"},
    {Y, Code::NotTwoOff, N, Extra::Any, A, A, A, "QZK8nN_WCMY_OFF.ymr"},
    {Y, Code::NotTwoOff, Y, Extra::Any, A, A, A, "QZK8nN_HR_WCMY_OFF.ymr"},
    {Y, Code::NotTwoOn, N, Extra::Any, A, A, A, "QZK8nN_WCMY.ymr"},
    {Y, Code::NotTwoOn, Y, Extra::Fl, A, A, A, "QZK8nN_HR_WFLCMY.ymr"},
    {Y, Code::NotTwoOn, Y, Extra::Sp, N, A, Y, "QZK8nN_HR_WSPCMY_NONBLEED.ymr"},
    {Y, Code::NotTwoOn, Y, Extra::Sp, N, A, N, "QZK8nN_HR_WSPCMY.ymr"},
    {Y, Code::NotTwoOn, Y, Extra::Sp, Y, A, Y, "QZK8nN_HR_WSPCMY_NATURAL_NONBLEED.ymr"},
    {Y, Code::NotTwoOn, Y, Extra::Sp, Y, A, N, "QZK8nN_HR_WSPCMY_NATURAL.ymr"},
    {Y, Code::NotTwoOn, Y, Extra::None, A, A, A, "QZK8nN_HR_WCMY.ymr"},
}};

// A null directory becomes an empty view; otherwise the length runs up to the terminating zero.
std::string_view DirectoryOf(const char* directory) {
    return directory != nullptr ? std::string_view(directory) : std::string_view();
}

}  // namespace

// Reads both records into the flat inputs that the tables compare; off is set by blackOff or by
// ink-set code 3.
FileSelectionInputs SelectionInputsOf(const YMPrintParam& print, const YMJobParam& job) {
    FileSelectionInputs in;
    in.white = print.white.whiteUsed != 0;
    in.code = print.white.inkSetCode;
    in.hr = print.resolution.xMode == 3;
    in.yMode = print.resolution.yMode;
    in.fl = SelectsFlColorFiles(job.extraInk);
    in.sp = HasSpecialColors(job.extraInk);
    in.off = print.blackOff != 0 || print.white.inkSetCode == 3;
    in.roll = job.withRoll != 0;
    in.natural = print.naturalColor != 0;
    in.nonBleed = print.white.nonBleed != 0;
    return in;
}

// Walks kCalibrationRows and returns the first name whose six columns all hold; the white, hr and
// roll columns use the Need overload, while code, sub and extra use the enum one.
std::string_view CalibrationFileName(const FileSelectionInputs& in) {
    for (const CalibrationRow& row : kCalibrationRows) {
        if (Holds(row.white, in.white) && Holds(row.code, CodeOf(in)) && Holds(row.hr, in.hr) &&
            Holds(row.sub, SubOf(in)) && Holds(row.extra, ExtraOf(in)) &&
            Holds(row.roll, in.roll)) {
            return row.name;
        }
    }
    // Every combination of inputs matches some row, so this empty name is not reached.
    return {};
}

// The same walk over kLutRows with seven columns; yMode plays no part here.
std::string_view LutFileName(const FileSelectionInputs& in) {
    for (const LutRow& row : kLutRows) {
        if (Holds(row.white, in.white) && Holds(row.code, CodeOf(in)) && Holds(row.hr, in.hr) &&
            Holds(row.extra, ExtraOf(in)) && Holds(row.natural, in.natural) &&
            Holds(row.roll, in.roll) && Holds(row.nonBleed, in.nonBleed)) {
            return row.name;
        }
    }
    // As with the calibration table, every combination of inputs matches a row before this point.
    return {};
}

// Chosen by branches rather than a table. Without hr, neither white nor code matters; with hr and
// white, only code 2 is split from the rest, and off is not looked at.
std::string_view AutoSettingFileName(const FileSelectionInputs& in) {
    if (!in.hr) return "QZK8n.yma";
    if (!in.white) return "QZK8n_HR.yma";
    return in.code == 2 ? "QZK8n_HR_WCMYK.yma" : "QZK8n_HR_W.yma";
}

// The strict comparison keeps one byte for the terminator: in a 260-byte field, 200 + 59
// characters fit and 200 + 60 do not.
bool FitsPathField(std::string_view directory, std::string_view name) {
    return directory.size() + name.size() < kPathFieldSize;
}

std::int32_t WritePathField(char (&field)[kPathFieldSize], std::string_view directory,
                            std::string_view name) {
    // The check comes before any write, so a failing call leaves the field as it was.
    if (!FitsPathField(directory, name)) return kErrAutoSettingOpen;
    std::memcpy(field, directory.data(), directory.size());
    std::memcpy(field + directory.size(), name.data(), name.size());
    // The rest of the field is cleared, so no earlier path shows through.
    std::memset(field + directory.size() + name.size(), 0,
                kPathFieldSize - directory.size() - name.size());
    return 0;
}

// The inputs are read from print before its calibrationPath is written; the other fields of print
// are not changed.
std::int32_t YMSelectCalibrationFile(const char* directory, YMPrintParam& print,
                                     const YMJobParam& job) {
    return WritePathField(print.calibrationPath, DirectoryOf(directory),
                          CalibrationFileName(SelectionInputsOf(print, job)));
}

// Works like YMSelectCalibrationFile, but writes lutPath from the lookup-table rows.
std::int32_t YMSelectLutFile(const char* directory, YMPrintParam& print, const YMJobParam& job) {
    return WritePathField(print.lutPath, DirectoryOf(directory),
                          LutFileName(SelectionInputsOf(print, job)));
}

}  // namespace rasterprep
