/*
 * Turns a parsed print file's settings, ink figures and print time into display texts. Small
 * formatters render numbers, flags, colours, dates and percentages. ValuesOf computes every value
 * text once from a Job. MainRowValues pairs those texts with the main window's value controls,
 * while DetailRows chooses which labelled rows the detail list shows, based on the ink
 * configuration and the colour mode. Language texts are looked up at each call through
 * envhelpers::LoadLangString, so they follow whatever language is current at that moment.
 */
#include "jobinfo.h"

#include <cstdio>

#include "envhelpers/envhelpers.h"
#include "platform/number_text.h"

namespace jobview::info {
namespace {

// Widens byte by byte: each char becomes one UTF-16 unit of the same value. Bytes above 0x7F are
// read as unsigned, so they land in 0x80-0xFF instead of turning negative.
std::u16string Ascii(const char* text) {
    std::u16string out;
    for (; *text != '\0'; ++text) out.push_back(static_cast<unsigned char>(*text));
    return out;
}

template <typename... Args>
std::u16string Printf(const char* format, Args... args) {
    // The 128-byte buffer bounds the result: snprintf cuts longer output short and still
    // terminates it.
    char text[128];
    std::snprintf(text, sizeof text, format, args...);
    return Ascii(text);
}

std::u16string Text(std::uint32_t id) {
    std::u16string text;
    envhelpers::LoadLangString(id, text);
    return text;
}

constexpr std::u16string_view kDash = u"-";

}  // namespace

std::u16string FormatInt(int v) { return Printf("%d", v); }
std::u16string FormatOnOff(bool on) { return Text(on ? 558 : 559); }
std::u16string FormatStringId(std::uint32_t id) { return Text(id); }

// For example, 0x00336699 gives "R=153, G=102, B=51".
std::u16string FormatRgb(std::uint32_t v) {
    return Printf("R=%d, G=%d, B=%d", static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF),
                  static_cast<int>((v >> 16) & 0xFF));
}

// Hundredths are shown with two decimals: 12345 gives "123.45 cc".
std::u16string FormatCc(std::uint32_t v) { return qz::FixedText16(v / 100.0, 2) + u" cc"; }

std::u16string FormatUtf8Text(std::string_view utf8) {
    std::u16string out;
    envhelpers::Utf8ToCString(utf8, out);
    return out;
}

// Callers build the text before the condition is tested, and the dash replaces it whenever the
// condition is false.
std::u16string OrDash(bool condition, std::u16string text) {
    return condition ? std::move(text) : std::u16string(kDash);
}

std::u16string FormatDate(const std::optional<std::tm>& date) {
    // An absent date shows as empty text, not as a dash.
    if (!date) return {};
    char text[257];
    // strftime returns 0 when the result does not fit, so writing text[n] terminates the buffer in
    // both cases.
    const std::size_t n = std::strftime(text, sizeof text, "%d/%m/%Y %H:%M", &*date);
    text[n] = '\0';
    return Ascii(text);
}

std::u16string FormatPlatenHeight(bool specified, int index) {
    if (!specified) return Text(603);
    const std::u16string letters = Text(589);
    // Read by position; an index past the end gives what exists, maybe nothing.
    std::size_t at = index == 18 ? (letters.size() >= 2 ? letters.size() - 2 : 0)
                                 : static_cast<std::size_t>(2 * index);
    // Examples: index 3 reads units 6-7, and index 18 reads the last two units whatever the
    // length. A one-unit string with index 18 gives position 0, and substr returns that single
    // unit. A negative index converts to a huge position and yields empty text.
    if (at >= letters.size()) return {};
    return letters.substr(at, 2);
}

std::uint32_t PrintingMethodId(const ympreader::DriverSettings2& d2) {
    // Byte 14 is tested before byte 16, so a byte 14 of 1 or 2 decides on its own. Any other
    // combination falls through to 612.
    if (d2.byte14 == 2) return 615;
    if (d2.byte14 == 1) return 616;
    if (d2.byte16 == 2) return 614;
    if (d2.byte16 == 1) return 613;
    return 612;
}

std::uint32_t ResolutionId(int resolutionClass) {
    // There is no range check: class 3 gives 563.
    return 560 + static_cast<std::uint32_t>(resolutionClass);
}

std::u16string FormatPrintTime(int p) {
    // Decimals follow the trailing zeros of the hundredths: 300 gives "3", 250 gives "2.5" and 275
    // gives "2.75".
    const double hours = p / 100.0;
    std::u16string out = Text(565);
    return out + qz::FixedText16(hours, p % 100 == 0 ? 0 : p % 10 == 0 ? 1 : 2);
}

std::u16string FormatWhiteEnhance(int v) {
    // An odd value keeps its half: 5 gives "2.5" and -3 gives "-1.5". An even value gives an
    // integer: 6 gives "3".
    return v % 2 != 0 ? qz::FixedText16(v * 0.5, 1) : Printf("%d", v / 2);
}

std::u16string FormatPercent(int value) {
    const std::u16string format = Text(587);
    std::u16string out;
    // Scans the template once. "%d" becomes the number and "%%" a single percent sign; any other
    // character, including a lone or trailing '%', is copied as it is. With "%d %%" and 250 the
    // result is "250 %".
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == u'%' && i + 1 < format.size()) {
            if (format[i + 1] == u'd') {
                out += FormatInt(value);
                ++i;
                continue;
            }
            if (format[i + 1] == u'%') {
                out += u'%';
                ++i;
                continue;
            }
        }
        out += format[i];
    }
    return out;
}

std::u16string FormatPrintCount(int count) {
    // The singular label 566 is used for every count of 1 or less, zero included.
    return FormatInt(count) + u" " + Text(count > 1 ? 567 : 566);
}

Job JobOf(const ympreader::CYmpFile& file) {
    return Job{file.Settings(), file.GetInkFigures(), file.GetPrintTime()};
}

// Any nonzero low nibble counts as white: configuration 0x13 has both white and colour.
bool HasWhite(const Job& j) { return (j.settings.inkConfiguration & 0x0F) != 0; }
bool HasColour(const Job& j) { return (j.settings.inkConfiguration & 0x10) != 0; }
bool BlackOnly(const Job& j) { return HasColour(j) && j.settings.driver.byte12Bit1; }

std::uint32_t InkSetId(const Job& j) {
    // The order matters: colour together with white is tested before black-only, so a black-only
    // job that also has white still gets 557.
    if (HasColour(j) && HasWhite(j)) return 557;
    if (BlackOnly(j)) return 583;
    if (HasColour(j)) return 555;
    return 556;
}

std::uint32_t MultiplePassLabelId(const Job& j) {
    // Colour mode 3 alone does not change the label; the job must also lack colour.
    return !HasColour(j) && j.settings.colourMode == 3 ? 618 : 533;
}

bool HasInkUse(const ympreader::InkFigures& ink) {
    // Widening the first term to 64 bits makes the whole sum 64-bit, so adding four figures cannot
    // wrap.
    const std::uint64_t total = std::uint64_t{ink.colourInkUse} + ink.specialInkTotal + ink.whiteInkUse +
                                ink.finishingFluidTotal;
    return total > 0;
}

namespace {

// The values both displays share.
struct Values {
    // Holds one text per display item. Both displays take their texts from here, so they always
    // show the same wording.
    std::u16string jobName, date, platenSize, platenHeight, method, mode, ffVolume, resolution, inkSet,
        colourVolume, inkVersion, highlight, mask, whiteEnhance, printTime, whiteness, borderNonBleed,
        doublePrinting, twoLayerWhite, twoLayerInterval, pause, pauseInterval, backgroundBlack, multiplePass,
        transparent, tolerance, minimumWhiteness, choke, saturation, brightness, contrast, cyan, magenta,
        yellow, black, green, orange, uniDirectional, colourInk, whiteInk, ff, print;
};

// Every value is computed whether or not its row is shown. The OrDash conditions only decide
// between the value and a dash; for example, the finishing-fluid volume reads "-" in colour mode
// 3.
Values ValuesOf(const Job& j) {
    const ympreader::JobSettings& s = j.settings;
    const ympreader::DriverSettings& d = s.driver;
    const ympreader::DriverSettings2& d2 = s.driver2;
    const bool colour = HasColour(j);
    const bool colourAndWhite = colour && HasWhite(j);
    const bool notRoll = s.colourMode != 3;
    Values v;
    v.jobName = FormatUtf8Text(s.jobName);
    v.date = FormatDate(d.date);
    v.platenSize = FormatUtf8Text(s.platenName);
    v.platenHeight = FormatPlatenHeight(s.platenHeightSpecified, s.platenHeightIndex);
    v.method = Text(PrintingMethodId(d2));
    v.mode = Text(d.byte30Bit1 ? 582 : 581);
    v.ffVolume = OrDash(notRoll, FormatInt(d2.byte18));
    v.resolution = Text(ResolutionId(s.resolutionClass));
    v.inkSet = Text(InkSetId(j));
    v.colourVolume = OrDash(colour, FormatInt(d.byte8));
    // The ink version shows a fixed label rather than a language text, chosen by whether
    // driver-settings-2 byte 21 is nonzero.
    v.inkVersion = d2.byte21 != 0 ? u"W1" : u"W0";
    v.highlight = FormatInt(d.byte15);
    v.mask = FormatInt(d.byte13);
    v.whiteEnhance = OrDash(colourAndWhite && notRoll, FormatWhiteEnhance(d2.byte20));
    v.printTime = FormatPrintTime(j.printTime);
    v.whiteness = FormatPercent(d.gainValue);
    // This row depends on driver-settings-2 byte 20 being at least 1, the same byte that white
    // enhance formats.
    v.borderNonBleed = OrDash(d2.byte20 >= 1 && notRoll, FormatInt(d2.byte19));
    v.doublePrinting = FormatInt(s.whitenessLevel);
    v.twoLayerWhite = FormatOnOff(s.twoLayerWhitePause != 0);
    v.twoLayerInterval = OrDash(s.twoLayerWhitePause != 0, FormatInt(s.twoLayerWhiteInterval));
    v.pause = FormatOnOff(s.whiteColourPause != 0);
    v.pauseInterval = OrDash(s.whiteColourPause != 0, FormatInt(s.whiteColourInterval));
    // Background black reads as on when driver byte 11 is zero. The minimum-whiteness value below
    // is shown only when that same byte is nonzero.
    v.backgroundBlack = OrDash(colourAndWhite && notRoll, FormatOnOff(d.byte11 == 0));
    v.multiplePass = OrDash(colour || s.colourMode == 3, FormatOnOff(s.multiplePass > 1));
    // When byte 16 is set this row shows the background colour; otherwise it shows string 559.
    v.transparent = d.byte16 != 0 ? FormatRgb(d.background) : Text(559);
    v.tolerance = OrDash(d.byte16 != 0, FormatInt(d.byte20));
    v.minimumWhiteness = OrDash(colourAndWhite && d.byte11 != 0, FormatInt(d.byte29));
    v.choke = OrDash(colourAndWhite, FormatInt(d.byte21));
    v.saturation = FormatInt(d.byte6);
    v.brightness = FormatInt(d.byte28);
    v.contrast = FormatInt(d.byte7);
    v.cyan = FormatInt(d.byte25);
    v.magenta = FormatInt(d.byte26);
    v.yellow = FormatInt(d.byte27);
    v.black = FormatInt(d.byte31);
    v.green = FormatInt(d2.byte7);
    v.orange = FormatInt(d2.byte8);
    v.uniDirectional = FormatOnOff(d.byte10 != 0);
    v.colourInk = OrDash(colour, FormatCc(j.ink.colourInkUse));
    v.whiteInk = FormatCc(j.ink.whiteInkUse);
    v.ff = FormatCc(j.ink.finishingFluidTotal);
    v.print = FormatPrintCount(s.printCount);
    return v;
}

}  // namespace

// Must list the same ids in the same order as MainRowValues; nothing checks that the two agree.
std::vector<int> MainRowValueIds() {
    return {4004, 4006, 4011, 4076, 4013, 4078, 4016, 4080, 4018, 4020, 4082, 4022,
            4024, 4084, 4026, 4028, 4030, 4034, 4038, 4040, 4086, 4042};
}

// Each id selects the value control to fill. The main dialog finds the id in its own table and
// skips any id that is not there.
std::vector<std::pair<int, std::u16string>> MainRowValues(const Job& j) {
    Values v = ValuesOf(j);
    return {{4004, v.jobName},        {4006, v.date},          {4011, v.platenSize},
            {4076, v.method},         {4013, v.resolution},    {4078, v.ffVolume},
            {4016, v.inkSet},         {4080, v.inkVersion},    {4018, v.highlight},
            {4020, v.mask},           {4082, v.whiteEnhance},  {4022, v.printTime},
            {4024, v.whiteness},      {4084, v.borderNonBleed}, {4026, v.colourVolume},
            {4028, v.doublePrinting}, {4030, v.backgroundBlack}, {4034, v.multiplePass},
            {4038, v.colourInk},      {4040, v.whiteInk},      {4086, v.ff},
            {4042, v.print}};
}

// Labels are chosen per job. White-ink jobs get the white rows and the transparency group,
// non-white jobs get colour volume and double printing, and colour rows depend on HasColour and
// BlackOnly. Two empty rows split the list into three groups.
std::vector<DetailRow> DetailRows(const Job* job) {
    std::vector<DetailRow> rows;
    if (job == nullptr) return rows;
    const Job& j = *job;
    const Values v = ValuesOf(j);
    const bool white = HasWhite(j);
    const bool colour = HasColour(j);
    const bool colourAndWhite = colour && white;
    // Each label is loaded when its row is added, in the current language.
    auto add = [&](std::uint32_t id, const std::u16string& value) { rows.push_back({Text(id), value}); };
    // An empty row, with both texts empty, separates the groups.
    auto empty = [&] { rows.push_back({}); };

    add(519, v.jobName);
    add(520, v.date);
    add(522, v.platenSize);
    add(588, v.platenHeight);
    add(611, v.method);
    if (colourAndWhite) add(602, v.mode);
    add(606, v.ffVolume);
    add(523, v.resolution);
    add(524, v.inkSet);
    // In colour mode 3 the colour-volume row is added here, ahead of the white-dependent group.
    if (j.settings.colourMode == 3) add(529, v.colourVolume);
    if (white) {
        add(619, v.inkVersion);
        add(525, v.highlight);
        add(526, v.mask);
        add(604, v.whiteEnhance);
        add(527, v.printTime);
        add(528, v.whiteness);
        add(617, v.borderNonBleed);
    } else {
        add(529, v.colourVolume);
        add(530, v.doublePrinting);
    }
    if (white) {
        add(585, v.twoLayerWhite);
        add(584, v.twoLayerInterval);
    }
    if (colourAndWhite) {
        add(541, v.pause);
        add(584, v.pauseInterval);
    }
    if (white) add(531, v.backgroundBlack);
    add(MultiplePassLabelId(j), v.multiplePass);
    empty();
    if (white) {
        add(537, v.transparent);
        add(538, v.tolerance);
        add(539, v.minimumWhiteness);
        add(540, v.choke);
    }
    add(542, v.saturation);
    add(543, v.brightness);
    add(544, v.contrast);
    if (colour && !BlackOnly(j)) {
        add(545, v.cyan);
        add(546, v.magenta);
        add(547, v.yellow);
    }
    if (colour) add(548, v.black);
    // Bit 0x40 of the ink configuration adds the green and orange rows.
    if ((j.settings.inkConfiguration & 0x40) != 0) {
        add(590, v.green);
        add(591, v.orange);
    }
    add(549, v.uniDirectional);
    empty();
    add(534, v.colourInk);
    if (white) add(535, v.whiteInk);
    add(605, v.ff);
    add(536, v.print);
    return rows;
}

}  // namespace jobview::info
