// The request payloads, answer decoders and documents, the word sum, the
// clock value and the log assembler, without a printer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "bidi/error.h"
#include "bidi/log_download.h"
#include "bidi/printer_info.h"
#include "bidi/requests.h"
#include "bidi/schedules.h"

namespace QzBidi {
namespace {

using Bytes = std::vector<std::uint8_t>;

// a is taken by value, so the caller's bytes are left unchanged. Used to build answers piece by
// piece.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
Bytes Zeros(std::size_t n) { return Bytes(n, 0); }
// Big-endian: Be32(0x01020304) gives {1, 2, 3, 4}.
Bytes Be32(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v)};
}

// The code an action fails with: 0 when it succeeds, -2 for an exception
// other than Error.
int CodeOf(const std::function<void()>& action) {
    try {
        action();
        return 0;
    } catch (const Error& e) {
        return e.Code();
    } catch (...) {
        return -2;
    }
}

// ---- Circulation ------------------------------------------------------------------

qzbidi_circulation_schedule_tag Circulation(std::vector<qzbidi_circulation_entry_tag> entries) {
    // count is the entry count cut to a byte, while at most eight entries are copied. A test can
    // therefore set count above the stored entries, as nine does below.
    qzbidi_circulation_schedule_tag s{};
    s.count = static_cast<std::uint8_t>(entries.size());
    for (std::size_t i = 0; i < entries.size() && i < 8; ++i) s.entries[i] = entries[i];
    return s;
}

// An entry {hour, minute, kind} is encoded as kind, 0, hour, minute after a header of count and
// three zero bytes: {7,30,2} becomes 1,0,0,0 then 2,0,7,0x1E. An empty schedule becomes one entry
// of kind 1 with hour and minute 0xFF. Entries keep their given order.
TEST(CirculationSchedule, EncodesCancelEntriesAndRefusesOutOfRange) {
    EXPECT_EQ(EncodeCirculationSchedule(Circulation({})), (Bytes{1, 0, 0, 0, 1, 0, 0xFF, 0xFF}));
    EXPECT_EQ(EncodeCirculationSchedule(Circulation({{7, 30, 2}})), (Bytes{1, 0, 0, 0, 2, 0, 7, 0x1E}));
    EXPECT_EQ(EncodeCirculationSchedule(Circulation({{13, 0, 1}, {7, 30, 2}})),
              (Bytes{2, 0, 0, 0, 1, 0, 0x0D, 0, 2, 0, 7, 0x1E}));
    qzbidi_circulation_schedule_tag nine = Circulation({{1, 0, 1}});
    nine.count = 9;
    // Count 9, kind 3, hour 24, minute 60, or kind 0 in a later entry each fail with 1000.
    for (const auto& bad : {nine, Circulation({{1, 0, 3}}), Circulation({{24, 0, 1}}), Circulation({{1, 60, 1}}),
                            Circulation({{1, 0, 1}, {1, 0, 0}})}) {
        EXPECT_EQ(CodeOf([&] { EncodeCirculationSchedule(bad); }), 1000);
    }
}

// Answer layout: big-endian status, count byte, three pad bytes, then four bytes per entry (kind,
// 0, hour, minute).
Bytes CirculationAnswerBytes(std::uint32_t status, std::uint8_t count, const std::vector<Bytes>& entries) {
    Bytes out = Be32(status) + Bytes{count, 0, 0, 0};
    for (const Bytes& e : entries) out = out + e;
    return out;
}

TEST(CirculationSchedule, DecodesIntoTheDocument) {
    struct Case {
        Bytes answer;
        std::string json;
    };
    // Keys are times sorted as strings, kind 1 shows as "normal" and 2 as "long". Two entries at
    // 08:00 leave one key, "long". An entry of 255:255 anywhere empties the whole document.
    const std::vector<Case> cases = {
        {CirculationAnswerBytes(0, 2, {{1, 0, 13, 0}, {2, 0, 7, 30}}), R"({"07:30":"long","13:00":"normal"})"},
        {CirculationAnswerBytes(0, 2, {{1, 0, 8, 0}, {2, 0, 8, 0}}), R"({"08:00":"long"})"},
        {CirculationAnswerBytes(0, 3, {{1, 0, 255, 255}, {1, 0, 9, 0}, {1, 0, 10, 0}}), "{}"},
        {CirculationAnswerBytes(0, 3, {{1, 0, 9, 0}, {1, 0, 255, 255}, {1, 0, 10, 0}}), "{}"},
        {CirculationAnswerBytes(0, 0, {}), "{}"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CirculationScheduleToJson(DecodeCirculationSchedule(c.answer).schedule), c.json);
    }
}

TEST(CirculationSchedule, DecodingFailures) {
    struct Case {
        Bytes answer;
        int code;
    };
    // Decoding splits its codes: a kind outside 1..2 fails with 1000, while a bad count, length,
    // hour or minute fails with 1006.
    const std::vector<Case> cases = {
        {CirculationAnswerBytes(0, 9, std::vector<Bytes>(9, Bytes{1, 0, 1, 0})), 1006},
        {CirculationAnswerBytes(0, 2, {{1, 0, 13, 0}}) + Bytes{1, 0, 7}, 1006},  // 15 bytes for count 2
        {CirculationAnswerBytes(0, 1, {{3, 0, 13, 0}}), 1000},
        {CirculationAnswerBytes(0, 1, {{1, 0, 24, 0}}), 1006},
        {CirculationAnswerBytes(0, 1, {{1, 0, 23, 60}}), 1006},
        {Be32(0), 1006},  // no count byte: count 0, but 8 bytes are still due
    };
    for (const Case& c : cases) EXPECT_EQ(CodeOf([&] { DecodeCirculationSchedule(c.answer); }), c.code);
}

// ---- Humidification ---------------------------------------------------------------

qzbidi_humidification_schedule_tag Humidification(std::vector<qzbidi_humidification_entry_tag> entries) {
    // Same shape as Circulation: count from the size, at most eight entries copied.
    qzbidi_humidification_schedule_tag s{};
    s.count = static_cast<std::uint8_t>(entries.size());
    for (std::size_t i = 0; i < entries.size() && i < 8; ++i) s.entries[i] = entries[i];
    return s;
}

// An entry {day, start hour, start minute, end hour, end minute} is encoded as 1, day, the four
// times, 0, 0 after an eight-byte header of count and seven zeros. {2,8,0,17,30} gives
// 1,2,8,0,0x11,0x1E,0,0. An empty schedule is one entry with day 0xFF. All-255 day and start are
// accepted.
TEST(HumidificationSchedule, EncodesCancelEntriesAndChecksInOrder) {
    EXPECT_EQ(EncodeHumidificationSchedule(Humidification({})),
              (Bytes{1, 0, 0, 0, 0, 0, 0, 0, 1, 0xFF, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(EncodeHumidificationSchedule(Humidification({{2, 8, 0, 17, 30}})),
              (Bytes{1} + Zeros(7) + Bytes{1, 2, 8, 0, 0x11, 0x1E, 0, 0}));
    EXPECT_EQ(EncodeHumidificationSchedule(Humidification({{255, 255, 255, 17, 0}})).size(), 16u);
    struct Case {
        qzbidi_humidification_schedule_tag schedule;
        int code;
    };
    qzbidi_humidification_schedule_tag nine = Humidification({{1, 8, 0, 9, 0}});
    nine.count = 9;
    // Codes: count 9 and days outside 0..6, including -1, fail with 1000. Hours of 24, minutes of
    // 60, and an end minute of 254 fail with 1006.
    const std::vector<Case> cases = {
        {nine, 1000},
        {Humidification({{2, 24, 0, 17, 0}}), 1006},
        {Humidification({{2, 8, 60, 17, 0}}), 1006},
        {Humidification({{2, 8, 0, 17, 254}}), 1006},
        {Humidification({{7, 8, 0, 17, 0}}), 1000},
        {Humidification({{-1, 8, 0, 17, 0}}), 1000},
        // The first failing check decides: entry 0's hour before entry 1's day.
        {Humidification({{2, 24, 0, 17, 0}, {9, 8, 0, 9, 0}}), 1006},
        {Humidification({{9, 24, 0, 17, 0}}), 1000},
    };
    for (const Case& c : cases) EXPECT_EQ(CodeOf([&] { EncodeHumidificationSchedule(c.schedule); }), c.code);
}

// Seven slots; slot i gets `entries[i]` (day, times) or its own day unset.
Bytes HumidificationAnswerBytes(std::uint32_t status, const std::vector<Bytes>& entries) {
    // Status and four zero bytes, then seven 8-byte slots (1, the five entry bytes, 0, 0): 64
    // bytes in all.
    Bytes out = Be32(status) + Zeros(4);
    for (std::size_t i = 0; i < 7; ++i) {
        const Bytes e = i < entries.size() ? entries[i] : Bytes{static_cast<std::uint8_t>(i), 255, 255, 255, 255};
        out = out + Bytes{1} + e + Bytes{0, 0};
    }
    return out;
}

TEST(HumidificationSchedule, DecodesIntoTheDocument) {
    auto json = [](const Bytes& answer) {
        return HumidificationScheduleToJson(DecodeHumidificationSchedule(answer).schedule);
    };
    // An unset day renders as "," with both times empty.
    const std::string unsetRest = R"("1":",","2":",","3":",","4":",","5":",","6":",")";
    EXPECT_EQ(json(HumidificationAnswerBytes(0, {{0, 8, 0, 17, 30}})), R"({"0":"08:00,17:30",)" + unsetRest + "}");
    // A 255 in either the hour or the minute of a time blanks that whole time: hour 255 blanks the
    // start, and minute 255 blanks the end.
    EXPECT_EQ(json(HumidificationAnswerBytes(0, {{0, 255, 0, 17, 30}})), R"({"0":",17:30",)" + unsetRest + "}");
    EXPECT_EQ(json(HumidificationAnswerBytes(0, {{0, 8, 0, 17, 255}})), R"({"0":"08:00,",)" + unsetRest + "}");
    // A slot whose day is 255 makes the whole document "{}".
    EXPECT_EQ(json(HumidificationAnswerBytes(
                  0, {{0, 8, 0, 9, 0}, {1, 8, 0, 9, 0}, {2, 8, 0, 9, 0}, {255, 8, 0, 9, 0}})),
              "{}");
}

TEST(HumidificationSchedule, DecodingFailures) {
    struct Case {
        Bytes answer;
        int code;
    };
    // One byte short of the 64-byte answer.
    Bytes short63 = HumidificationAnswerBytes(0, {});
    short63.pop_back();
    const std::vector<Case> cases = {
        {short63, 1006},
        {HumidificationAnswerBytes(0, {{7, 8, 0, 9, 0}}), 1000},
        {HumidificationAnswerBytes(0, {{0, 24, 0, 9, 0}}), 1006},
        {HumidificationAnswerBytes(0, {{0, 8, 0, 9, 60}}), 1006},
    };
    for (const Case& c : cases) EXPECT_EQ(CodeOf([&] { DecodeHumidificationSchedule(c.answer); }), c.code);
    // A nonzero status does not fail this decoding. It is only reported.
    EXPECT_EQ(DecodeHumidificationSchedule(HumidificationAnswerBytes(5, {{0, 8, 0, 9, 0}})).status, 5u);
}

// ---- Printer information and parameter block -------------------------------------

Bytes Field(const std::string& text) {
    // Pads the text with zero bytes to the 18-byte field, or cuts it to 18.
    Bytes out(text.begin(), text.end());
    out.resize(18, 0);
    return out;
}

TEST(PrinterInformation, DecodesFieldsAndMac) {
    const Bytes mac = {0x00, 0x1A, 0xFF, 0x00, 0x0B, 0x7C};
    // The layout is status, two 18-byte fields (first the 18-digit code, then the serial), then
    // six MAC bytes: 46 bytes. Trailing zeros are stripped ("ABC"), and the MAC prints as
    // lowercase hex pairs joined by colons.
    const PrinterInformation info = DecodePrinterInformation(Be32(0) + Field("123456789012345678") + Field("ABC") + mac);
    EXPECT_EQ(PrinterInformationToJson(info),
              R"({"digits_18_code":"123456789012345678","mac_address":"00:1a:ff:00:0b:7c","serial_number":"ABC"})");
    const PrinterInformation full =
        DecodePrinterInformation(Be32(3) + Field("ABCDEFGHIJKLMNOPQR") + Field("123456789012345678") + mac + Zeros(4));
    EXPECT_EQ(full.status, 3u);
    EXPECT_EQ(full.digits18Code.size(), 18u);
    EXPECT_EQ(full.serialNumber, "123456789012345678");
    // 45 bytes is one short of the minimum of 46.
    for (std::size_t size : {45u, 16u, 0u}) {
        EXPECT_EQ(CodeOf([&] { DecodePrinterInformation(Zeros(size)); }), 1006) << size;
    }
    EXPECT_EQ(FormatHexByte(0x0B), "0b");
    EXPECT_EQ(FormatHexByte(0xF0), "f0");
}

TEST(PrinterInformation, TextThatIsNotUtf8FailsTheDocumentNotTheDecoding) {
    const PrinterInformation info = DecodePrinterInformation(Be32(0) + Field("1") + Bytes{'A', 0xFF} + Zeros(16) + Zeros(6));
    // The bad byte survives decoding, but conversion to the document throws an exception other
    // than Error, hence -2.
    EXPECT_EQ(CodeOf([&] { PrinterInformationToJson(info); }), -2);
}

TEST(ParameterBlock, WordSumFillsTheLastWordAtItsEnd) {
    EXPECT_EQ(WordSum(Bytes{}), 0u);
    // Big-endian words are summed, and a last partial word is padded with zeros at its end:
    // 0x01020304 + 0x05000000 = 0x06020304.
    EXPECT_EQ(WordSum(Bytes{1, 2, 3, 4, 5}), 0x06020304u);
    EXPECT_EQ(WordSum(Bytes{1, 2}), 0x01020000u);
    EXPECT_EQ(WordSum(Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 2}), 1u);  // modulo 2^32
}

Bytes BlockAnswer(std::uint32_t status, std::uint32_t value1, std::uint32_t length, const Bytes& data, std::uint32_t sum) {
    // The layout is status, four zero bytes, value1, value2 (always 7 here), length, data, then
    // the sum: 24 bytes plus the data.
    return Be32(status) + Zeros(4) + Be32(value1) + Be32(7) + Be32(length) + data + Be32(sum);
}

TEST(ParameterBlock, DecodesAndChecks) {
    const ParameterBlock five = DecodeParameterBlock(BlockAnswer(0, 2, 5, {1, 2, 3, 4, 5}, 0x06020304));
    EXPECT_EQ(five.data, (Bytes{1, 2, 3, 4, 5}));
    EXPECT_EQ(five.value1, 2);
    EXPECT_EQ(five.value2, 7);
    EXPECT_TRUE(DecodeParameterBlock(BlockAnswer(0, 0, 0, {}, 0)).data.empty());
    // value1 is read as signed: 0xFFFFFFFF becomes -1.
    EXPECT_EQ(DecodeParameterBlock(BlockAnswer(0, 0xFFFFFFFF, 0, {}, 0)).value1, -1);
    struct Case {
        Bytes answer;
        int code;
    };
    // A nonzero status is returned as the error code even when the rest is short or the length is
    // absurd. Without a status error, a wrong sum, 23 bytes, a length past the data or a huge
    // length with 30 bytes all give 1006.
    const std::vector<Case> cases = {
        {BlockAnswer(0, 0, 5, {1, 2, 3, 4, 5}, 0x06020305), 1006},
        {Be32(6), 6},
        {BlockAnswer(6, 0, 0xFFFFFFFF, {}, 0), 6},
        {Zeros(3), 1006},
        {Zeros(23), 1006},
        {BlockAnswer(0, 0, 0xFFFFFFFF, Zeros(6), 0), 1006},  // 30 bytes, no overflow
        {BlockAnswer(0, 0, 6, {1, 2, 3, 4, 5}, 0), 1006},
    };
    for (const Case& c : cases) EXPECT_EQ(CodeOf([&] { DecodeParameterBlock(c.answer); }), c.code);
}

// ---- Small answers ---------------------------------------------------------------

TEST(SmallAnswers, IpMethodHostNameAndStopOption) {
    // The method word after the status is optional: a four-byte answer yields method 0. Method 2
    // fails with 1000, and status 5 alone does not fail.
    EXPECT_EQ(DecodeIpAddressMethod(Be32(0) + Be32(1)).method, 1);
    const IpAddressMethodAnswer four = DecodeIpAddressMethod(Be32(0));
    EXPECT_EQ(four.method, 0);
    EXPECT_EQ(four.status, 0u);
    EXPECT_EQ(CodeOf([] { DecodeIpAddressMethod(Be32(0) + Be32(2)); }), 1000);
    EXPECT_EQ(DecodeIpAddressMethod(Be32(5) + Be32(1)).status, 5u);

    const Bytes name32(32, 'a');
    // The name field is 32 bytes. A full field without a zero is kept whole, and the name ends at
    // the first zero, dropping the 'x' after it. A nonzero status becomes the error code.
    EXPECT_EQ(DecodeHostName(Be32(0) + name32), std::string(32, 'a'));
    EXPECT_EQ(DecodeHostName(Be32(0) + Bytes{'p', 'r', 0, 'x'} + Zeros(28)), "pr");
    EXPECT_EQ(CodeOf([] { DecodeHostName(Be32(0) + Zeros(31)); }), 1006);
    EXPECT_EQ(CodeOf([] { DecodeHostName(Be32(3) + Zeros(32)); }), 3);

    // The option byte is required. Option 4 fails, and option 0 fails while option 2 with the same
    // status 5 passes, so the failure comes from the option, not the status.
    EXPECT_EQ(DecodeHumidificationStop(Be32(0) + Bytes{2}).option, 2);
    EXPECT_EQ(CodeOf([] { DecodeHumidificationStop(Be32(0) + Bytes{4}); }), 1006);
    EXPECT_EQ(CodeOf([] { DecodeHumidificationStop(Be32(5) + Bytes{0}); }), 1006);
    EXPECT_EQ(DecodeHumidificationStop(Be32(5) + Bytes{2}).status, 5u);
    EXPECT_EQ(CodeOf([] { DecodeHumidificationStop(Be32(0)); }), 1006);
}

// ---- Clock ------------------------------------------------------------------------

class ClockValueTest : public ::testing::Test {
protected:
    // Saves TZ so TearDown can restore or unset it. tzset then makes the C library read the zone
    // again, so one test's zone does not leak into the next.
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        if (tz != nullptr) saved_ = tz;
        hadTz_ = tz != nullptr;
    }
    void TearDown() override {
        if (hadTz_) {
            ::setenv("TZ", saved_.c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }
    static void Zone(const char* tz) {
        ::setenv("TZ", tz, 1);
        ::tzset();
    }

private:
    std::string saved_;
    bool hadTz_ = false;
};

TEST_F(ClockValueTest, LocalWallClockFrom2000WithoutDaylightSaving) {
    Zone("CET-1CEST,M3.5.0,M10.5.0/3");
    // Seconds since 2000-01-01 on the local wall clock. In winter, CET adds 3600 to the UTC count
    // (758631600 + 3600 = 0x2D37DAC0). In summer it adds 7200.
    EXPECT_EQ(ClockValue(1719828000), 0x2E1556C0u);  // summer: one hour later
    EXPECT_EQ(ClockValue(1705316400), 0x2D37DAC0u);
    Zone("UTC0");
    EXPECT_EQ(ClockValue(946684800), 0u);
    EXPECT_EQ(ClockValue(946684860), 0x3Cu);
    // One minute before the start wraps modulo 2^32.
    EXPECT_EQ(ClockValue(946684740), 0xFFFFFFC4u);
    // A time too large for the value fails with 1000.
    EXPECT_EQ(CodeOf([] { ClockValue(INT64_MAX); }), 1000);
}

// ---- Log assembler ------------------------------------------------------------------

Command Chunk(std::uint32_t number, const Bytes& data, bool last = false) {
    // A code-6 item with a 16-byte header: 0xABCD, the chunk number, the data length, and a last
    // flag in one byte followed by three pad bytes. The data follows.
    return Command{6, Be32(0xABCD) + Be32(number) + Be32(static_cast<std::uint32_t>(data.size())) +
                          Bytes{static_cast<std::uint8_t>(last ? 1 : 0), 0, 0, 0} + data};
}

struct LogRun {
    // 0xEE marks a call with empty data.
    std::vector<std::uint8_t> firstBytes;  // of each callback
    std::vector<std::size_t> lengths;
    int code = 0;
    std::size_t peakHeld = 0;
};

// The callback records each delivery and returns false only at call index refuseAt. A download
// that is not Done after all items counts as InvalidResponse, which these tests see as 1006.
LogRun Assemble(const std::vector<Command>& items, int refuseAt = -1, const ExchangeLimits& limits = {}) {
    LogRun run;
    LogAssembler assembler(
        [&](const unsigned char* data, std::size_t length) {
            run.firstBytes.push_back(length == 0 ? 0xEE : data[0]);
            run.lengths.push_back(length);
            return static_cast<int>(run.lengths.size()) - 1 != refuseAt;
        },
        limits);
    run.code = CodeOf([&] {
        for (const Command& item : items) assembler.Handle(item);
        if (!assembler.Done()) throw Error::InvalidResponse();
    });
    run.peakHeld = assembler.PeakHeld();
    return run;
}

TEST(LogAssembler, DeliversInSequenceOrder) {
    const Command c0 = Chunk(0, {0}), c1 = Chunk(1, {1}), c2 = Chunk(2, {2}, true);
    struct Case {
        std::vector<Command> items;
        Bytes calls;
        int code;
    };
    // Chunks are held until their number is due and then delivered in order. Repeats and items
    // with other codes are dropped. A missing last chunk, a code-6 item shorter than its 16-byte
    // header, or a length beyond the data ends with 1006.
    const std::vector<Case> cases = {
        {{c0, c1, c2}, {0, 1, 2}, 0},
        {{c1, c0, c2}, {0, 1, 2}, 0},
        {{c0, c2, c1}, {0, 1, 2}, 0},
        {{c0, c1}, {0, 1}, 1006},
        {{c0, c0, c2, c1}, {0, 1, 2}, 0},          // a repeated chunk is dropped
        {{c2, c2, c0, c1}, {0, 1, 2}, 0},          // a repeat of a held one too
        {{c0, Command{48, Zeros(16)}, c1, c2}, {0, 1, 2}, 0},  // other codes ignored
        {{c0, Command{6, Zeros(15)}, c1, c2}, {0}, 1006},
        {{c0, Command{6, Be32(0) + Be32(1) + Be32(3) + Zeros(4) + Bytes{1, 2}}, c2}, {0}, 1006},  // L beyond
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const LogRun run = Assemble(cases[i].items);
        EXPECT_EQ(run.firstBytes, cases[i].calls) << i;
        EXPECT_EQ(run.code, cases[i].code) << i;
    }
    EXPECT_EQ(Assemble({c0, c1, c2}).peakHeld, 0u);  // in order, nothing held
}

TEST(LogAssembler, RefusingCallbackStopsDeliveryButNotTheDownload) {
    // After the refusal at call 0, no further calls are made, yet all three chunks are consumed
    // and the download ends with 0.
    const LogRun run = Assemble({Chunk(0, {0}), Chunk(1, {1}), Chunk(2, {2}, true)}, 0);
    EXPECT_EQ(run.firstBytes, Bytes{0});
    EXPECT_EQ(run.code, 0);
    const LogRun empty = Assemble({Chunk(0, {}, true)});
    // An empty last chunk is still delivered once, with length 0.
    EXPECT_EQ(empty.lengths, std::vector<std::size_t>{0});
    EXPECT_EQ(empty.code, 0);
}

TEST(LogAssembler, CapsOnSizeAndChunkCountEndTheDownloadBeforeTheChunkPastThem) {
    ExchangeLimits caps;
    caps.maxLogBytes = 8;
    caps.maxLogChunks = 3;
    const struct {
        const char* what;
        std::vector<Command> items;
        Bytes calls;
        int code;
    } cases[] = {
        {"up to both caps", {Chunk(0, {0, 1, 2, 3}), Chunk(1, {1}), Chunk(2, {2, 1, 1}, true)}, {0, 1, 2}, 0},
        {"one byte past the size", {Chunk(0, {0, 1, 2, 3}), Chunk(1, {1, 1, 1, 1, 1}, true)}, {0}, 1006},
        {"a fourth chunk", {Chunk(0, {0}), Chunk(1, {1}), Chunk(2, {2}), Chunk(3, {3}, true)}, {0, 1, 2}, 1006},
        // Repeats are dropped but still arrive: they count.
        {"repeats", {Chunk(0, {0}), Chunk(0, {0}), Chunk(0, {0}), Chunk(1, {1}, true)}, {0}, 1006},
        // Chunks held ahead of their turn count too.
        {"held", {Chunk(1, {1}), Chunk(2, {2}), Chunk(3, {3}), Chunk(0, {0}, true)}, {}, 1006},
    };
    for (const auto& c : cases) {
        const LogRun run = Assemble(c.items, -1, caps);
        EXPECT_EQ(run.firstBytes, c.calls) << c.what;
        EXPECT_EQ(run.code, c.code) << c.what;
    }
}

}  // namespace
}  // namespace QzBidi
