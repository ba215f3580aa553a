// Every request function through the C interface against the simulator,
// over TCP and over USB with the library's own transports: the exact item it
// sends, how it reads scripted answers, and the C layer's handle, record and
// memory rules.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bidi/error.h"
#include "bidi/qzbidi.h"
#include "sim_queue_fixture.h"

namespace QzBidi {
namespace {

using Bytes = std::vector<std::uint8_t>;
using H = qzbidi_printer_tag*;
using E = qzbidi_error_tag*;
using Call = std::function<void(H, E)>;

// Appends b to a copy of a and returns it, so expected payloads can be built as chains such as
// Be32(1) + Zeros(4).
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
Bytes Zeros(std::size_t n) { return Bytes(n, 0); }
// Big-endian, most significant byte first: Be32(0x3C) is {0, 0, 0, 0x3C} and Be32(0xFFFFFFC4) is
// {0xFF, 0xFF, 0xFF, 0xC4}, the layout the printer's status words and 32-bit fields use in these
// payloads.
Bytes Be32(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v)};
}
// Copies the characters only, with no terminating NUL, matching how names and serial numbers
// appear on the wire.
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// TZ for the test's life.
class ScopedZone {
public:
    // Sets TZ and calls tzset so the library's local-time conversion sees the new zone; the
    // previous state is kept so the destructor can restore it.
    explicit ScopedZone(const char* tz) {
        // The value is copied before setenv runs, because the buffer getenv returned may be
        // overwritten once the environment changes.
        if (const char* old = std::getenv("TZ")) saved_ = old;
        // A separate flag is needed because an unset TZ and a TZ set to some value must be
        // restored differently: the variable is either set back or removed.
        had_ = std::getenv("TZ") != nullptr;
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    // Restores TZ and calls tzset again, so later tests see the zone that was in force before this
    // one.
    ~ScopedZone() {
        if (had_) {
            ::setenv("TZ", saved_.c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }

private:
    std::string saved_;
    bool had_ = false;
};

// Builds a circulation record whose count defaults to the number of entries; a non-negative count
// overrides it, so a record can claim more entries than it holds. For example, circ9 below says 9
// while filling one entry.
qzbidi_circulation_schedule_tag Circulation(std::vector<qzbidi_circulation_entry_tag> entries, int count = -1) {
    qzbidi_circulation_schedule_tag s{};
    // The count is narrowed to a byte, like the record's field, so any claimed count above 255
    // would wrap.
    s.count = static_cast<std::uint8_t>(count < 0 ? entries.size() : static_cast<std::size_t>(count));
    // At most eight entries are copied into the record; any further ones are dropped, while the
    // count may still say more.
    for (std::size_t i = 0; i < entries.size() && i < 8; ++i) s.entries[i] = entries[i];
    return s;
}

// Like Circulation but the count always equals the number of entries given, so no humidification
// case here claims a count it does not fill.
qzbidi_humidification_schedule_tag Humidification(std::vector<qzbidi_humidification_entry_tag> entries) {
    qzbidi_humidification_schedule_tag s{};
    s.count = static_cast<std::uint8_t>(entries.size());
    for (std::size_t i = 0; i < entries.size() && i < 8; ++i) s.entries[i] = entries[i];
    return s;
}

// Address, mask and gateway in that order; the "ip settings" case expects exactly these twelve
// bytes, back to back, as the payload.
const qzbidi_ip_settings_tag kIp = {{192, 168, 0, 10}, {255, 255, 255, 0}, {192, 168, 0, 254}};

// Every case runs over both roads, with the library's own transports.
class RequestsTest : public testing::SimQueueFixture, public ::testing::WithParamInterface<testing::Road> {
protected:
    // Hands the test parameter to the fixture, so each test body runs once for every Road value
    // listed at instantiation.
    testing::Road road() const override { return GetParam(); }
};

// ---- What each function sends -----------------------------------------------------------

struct ItemCase {
    // Used only in failure messages, to tell which table row failed.
    const char* name;
    Call call;
    // When 0, the call must be refused with `error` and no job may reach the simulator; otherwise
    // this is the item code expected last in the job.
    std::uint16_t code;  // 0: refused before sending (`error`)
    // The exact bytes expected in that last item, padding included.
    Bytes payload;
    int error = 0;
    // True when the operation's item is sent on its own, without the leading status item 22 that
    // the setters send first.
    bool alone = false;
};

// Runs each row against a fresh error record, then checks either that nothing was sent or that the
// newest job holds the expected items.
TEST_P(RequestsTest, EachFunctionSendsItsExactItem) {
    // With UTC0 the clock rows trace plainly: 946684860 becomes 0x3C, i.e. 60, and 946684740
    // becomes -60, sent as 0xFFFFFFC4. So the value counts seconds from 946684800 and may be
    // negative.
    ScopedZone zone("UTC0");
    // name32 exactly fills the 32-byte field with no padding; name40 has 40 characters, and only
    // its first 32 are sent, with no error.
    const std::string name32(32, 'n'), name40 = std::string(32, 'm') + "overflow";
    // Only the entry {7, 30, 2} is traced here: it is sent as {2, 0, 7, 0x1E}, its last field
    // first, then 0, then the other two. An empty schedule still sends a count of 1 with the entry
    // {1, 0, 0xFF, 0xFF}. A claimed count of 9, a mode of 3, an hour of 24 or a minute of 60 are
    // each refused with 1000.
    const auto circ0 = Circulation({}), circ1 = Circulation({{7, 30, 2}}),
               circ2 = Circulation({{13, 0, 1}, {7, 30, 2}}), circ9 = Circulation({{1, 0, 1}}, 9),
               circMode = Circulation({{1, 0, 3}}), circHour = Circulation({{24, 0, 1}}),
               circMinute = Circulation({{1, 60, 1}});
    // Each entry is sent as 1 followed by its five fields and two zero bytes, after an eight-byte
    // header starting with 1. Day 255 with 255 hour and minute is accepted. Day 7 and day -1 are
    // refused with 1000, hour 24 with 1006. In humFirst the result is 1006, the code the first
    // entry's hour gives, not the 1000 an out-of-range day gives.
    const auto hum0 = Humidification({}), hum1 = Humidification({{2, 8, 0, 17, 30}}),
               humHour = Humidification({{2, 24, 0, 17, 0}}), humDay7 = Humidification({{7, 8, 0, 9, 0}}),
               humDayNeg = Humidification({{-1, 8, 0, 9, 0}}), humCancel = Humidification({{255, 255, 255, 17, 0}}),
               humFirst = Humidification({{2, 24, 0, 17, 0}, {9, 8, 0, 9, 0}});
    // Range checks differ by argument. IP method 256 and stop 258 are refused, but a head-serial
    // group of 256 is sent as 0 and alignment mode 257 as 1, their low bytes. Signed values go out
    // in two's complement: -6 as 0xFA, -2 as 0xFE. In firing items, byte 1 picks colour 0, white 1
    // or FF 2, and byte 3 is 1 only for resets. The colour variant sends the values 1, 2, 3, 4 as
    // 4, 2, 1, 3, while white and FF send them as 1, 4, 3, 2.
    const std::vector<ItemCase> cases = {
        {"ip method 1", [](H h, E e) { qzbidi_set_ip_address_method(h, 1, e); }, 76, Be32(1) + Zeros(4)},
        {"ip method 2", [](H h, E e) { qzbidi_set_ip_address_method(h, 2, e); }, 0, {}, 1000},
        {"ip method 256", [](H h, E e) { qzbidi_set_ip_address_method(h, 256, e); }, 0, {}, 1000},
        {"ip settings", [](H h, E e) { qzbidi_set_ip_settings(h, &kIp, e); }, 65,
         {0xC0, 0xA8, 0x00, 0x0A, 0xFF, 0xFF, 0xFF, 0x00, 0xC0, 0xA8, 0x00, 0xFE}},
        {"host name", [](H h, E e) { qzbidi_set_host_name(h, "printer1", e); }, 74, Text("printer1") + Zeros(24)},
        {"host name 32", [&](H h, E e) { qzbidi_set_host_name(h, name32.c_str(), e); }, 74, Text(name32)},
        {"host name 40", [&](H h, E e) { qzbidi_set_host_name(h, name40.c_str(), e); }, 74, Text(name40.substr(0, 32))},
        {"clock 2000 + 1 min", [](H h, E e) { qzbidi_set_clock(h, 946684860, e); }, 128, Be32(0x3C) + Zeros(4)},
        {"clock 1999", [](H h, E e) { qzbidi_set_clock(h, 946684740, e); }, 128, Be32(0xFFFFFFC4) + Zeros(4)},
        {"head serial", [](H h, E e) { qzbidi_set_head_serial_number(h, 1, 0, "ABC", e); }, 50,
         Be32(1) + Be32(0) + Text("ABC") + Zeros(5)},
        {"head serial 9", [](H h, E e) { qzbidi_set_head_serial_number(h, 1, 0, "ABCDEFGHI", e); }, 0, {}, 1000},
        {"head serial group 3", [](H h, E e) { qzbidi_set_head_serial_number(h, 3, 0, "A", e); }, 0, {}, 1000},
        {"head serial flag 2", [](H h, E e) { qzbidi_set_head_serial_number(h, 0, 2, "A", e); }, 0, {}, 1000},
        {"head serial group 256", [](H h, E e) { qzbidi_set_head_serial_number(h, 256, 0, "A", e); }, 50,
         Be32(0) + Be32(0) + Text("A") + Zeros(7)},
        {"v-rating", [](H h, E e) { qzbidi_set_head_v_rating(h, 2, 1, 17, e); }, 49, Be32(2) + Be32(1) + Be32(17) + Zeros(4)},
        {"v-rating 0", [](H h, E e) { qzbidi_set_head_v_rating(h, 0, 0, 0, e); }, 49, Zeros(16)},
        {"v-rating 18", [](H h, E e) { qzbidi_set_head_v_rating(h, 0, 0, 18, e); }, 0, {}, 1000},
        {"v-rating -1", [](H h, E e) { qzbidi_set_head_v_rating(h, 0, 0, -1, e); }, 0, {}, 1000},
        {"colour adjustment", [](H h, E e) { qzbidi_set_color_adjustment(h, 0, -6, 3, e); }, 116,
         Bytes{0, 0, 0xFA, 3} + Zeros(4)},
        {"colour adjustment reset", [](H h, E e) { qzbidi_reset_color_adjustment(h, 1, e); }, 116,
         Bytes{1, 1, 0, 0} + Zeros(4)},
        {"white/colour alignment", [](H h, E e) { qzbidi_set_white_color_alignment(h, 1, 4, -2, e); }, 63,
         Bytes{1, 0, 4, 0xFE} + Zeros(4)},
        {"white/FF alignment", [](H h, E e) { qzbidi_set_white_ff_alignment(h, 1, 4, -2, e); }, 62,
         Bytes{1, 0, 4, 0xFE} + Zeros(4)},
        {"white/colour reset", [](H h, E e) { qzbidi_reset_white_color_alignment(h, 1, e); }, 63, Bytes{1, 1} + Zeros(6)},
        {"white/FF reset", [](H h, E e) { qzbidi_reset_white_ff_alignment(h, 0, e); }, 62, Bytes{0, 1} + Zeros(6)},
        {"alignment mode 2", [](H h, E e) { qzbidi_set_white_color_alignment(h, 2, 4, -2, e); }, 0, {}, 1000},
        {"alignment mode 257", [](H h, E e) { qzbidi_set_white_color_alignment(h, 257, 4, -2, e); }, 63,
         Bytes{1, 0, 4, 0xFE} + Zeros(4)},
        {"firing colour", [](H h, E e) { qzbidi_set_firing_adjustment_color(h, 1, 1, 1, 2, 3, 4, e); }, 48,
         {1, 0, 1, 0, 4, 2, 1, 3}},
        {"firing white", [](H h, E e) { qzbidi_set_firing_adjustment_white(h, 1, 1, 1, 2, 3, 4, e); }, 48,
         {1, 1, 1, 0, 1, 4, 3, 2}},
        {"firing FF", [](H h, E e) { qzbidi_set_firing_adjustment_ff(h, 1, 1, 1, 2, 3, 4, e); }, 48,
         {1, 2, 1, 0, 1, 4, 3, 2}},
        {"firing colour reset", [](H h, E e) { qzbidi_reset_firing_adjustment_color(h, 0, 1, e); }, 48,
         {1, 0, 0, 1, 0, 0, 0, 0}},
        {"firing white reset", [](H h, E e) { qzbidi_reset_firing_adjustment_white(h, 1, 1, e); }, 48,
         {1, 1, 1, 1, 0, 0, 0, 0}},
        {"firing FF reset", [](H h, E e) { qzbidi_reset_firing_adjustment_ff(h, 0, 0, e); }, 48, {0, 2, 0, 1, 0, 0, 0, 0}},
        {"same colour white", [](H h, E e) { qzbidi_set_same_color_position_white(h, 1, -1, e); }, 157,
         Bytes{1, 1, 0, 0xFF} + Zeros(4)},
        {"same colour colour", [](H h, E e) { qzbidi_set_same_color_position_color(h, 0, 5, e); }, 157,
         Bytes{0, 0, 0, 5} + Zeros(4)},
        {"same colour FF", [](H h, E e) { qzbidi_set_same_color_position_ff(h, 1, 2, e); }, 157,
         Bytes{1, 2, 0, 2} + Zeros(4)},
        {"same colour FF reset", [](H h, E e) { qzbidi_reset_same_color_position_ff(h, 1, e); }, 157,
         Bytes{1, 2, 1, 0} + Zeros(4)},
        {"same colour colour reset", [](H h, E e) { qzbidi_reset_same_color_position_color(h, 1, e); }, 157,
         Bytes{1, 0, 1, 0} + Zeros(4)},
        {"same colour white reset", [](H h, E e) { qzbidi_reset_same_color_position_white(h, 0, e); }, 157,
         Bytes{0, 1, 1, 0} + Zeros(4)},
        {"same colour mode 2", [](H h, E e) { qzbidi_set_same_color_position_white(h, 2, 1, e); }, 0, {}, 1000},
        {"platen rolling", [](H h, E e) { qzbidi_set_platen_rolling(h, 5, -3, e); }, 109, Bytes{0, 5, 0xFD} + Zeros(5)},
        {"platen rolling reset", [](H h, E e) { qzbidi_reset_platen_rolling(h, e); }, 109, Bytes{1} + Zeros(7)},
        {"platen final", [](H h, E e) { qzbidi_set_platen_rolling_final(h, 1, 2, 3, 4, e); }, 114,
         Bytes{1, 2, 3, 4} + Zeros(4)},
        {"stop 2", [](H h, E e) { qzbidi_set_humidification_stop(h, 2, e); }, 155, Bytes{2} + Zeros(7)},
        {"stop 0", [](H h, E e) { qzbidi_set_humidification_stop(h, 0, e); }, 0, {}, 1000},
        {"stop 4", [](H h, E e) { qzbidi_set_humidification_stop(h, 4, e); }, 0, {}, 1000},
        {"stop 258", [](H h, E e) { qzbidi_set_humidification_stop(h, 258, e); }, 0, {}, 1000},
        {"circulation 0", [&](H h, E e) { qzbidi_set_circulation_schedule(h, &circ0, e); }, 130,
         {1, 0, 0, 0, 1, 0, 0xFF, 0xFF}},
        {"circulation 1", [&](H h, E e) { qzbidi_set_circulation_schedule(h, &circ1, e); }, 130,
         {1, 0, 0, 0, 2, 0, 7, 0x1E}},
        {"circulation 2", [&](H h, E e) { qzbidi_set_circulation_schedule(h, &circ2, e); }, 130,
         {2, 0, 0, 0, 1, 0, 0x0D, 0, 2, 0, 7, 0x1E}},
        {"circulation count 9", [&](H h, E e) { qzbidi_set_circulation_schedule(h, &circ9, e); }, 0, {}, 1000},
        {"circulation mode 3", [&](H h, E e) { qzbidi_set_circulation_schedule(h, &circMode, e); }, 0, {}, 1000},
        {"circulation hour 24", [&](H h, E e) { qzbidi_set_circulation_schedule(h, &circHour, e); }, 0, {}, 1000},
        {"circulation minute 60", [&](H h, E e) { qzbidi_set_circulation_schedule(h, &circMinute, e); }, 0, {}, 1000},
        {"humidification 0", [&](H h, E e) { qzbidi_set_humidification_schedule(h, &hum0, e); }, 153,
         {1, 0, 0, 0, 0, 0, 0, 0, 1, 0xFF, 0, 0, 0, 0, 0, 0}},
        {"humidification 1", [&](H h, E e) { qzbidi_set_humidification_schedule(h, &hum1, e); }, 153,
         Bytes{1} + Zeros(7) + Bytes{1, 2, 8, 0, 0x11, 0x1E, 0, 0}},
        {"humidification day 255", [&](H h, E e) { qzbidi_set_humidification_schedule(h, &humCancel, e); }, 153,
         Bytes{1} + Zeros(7) + Bytes{1, 0xFF, 0xFF, 0xFF, 0x11, 0, 0, 0}},
        {"humidification hour 24", [&](H h, E e) { qzbidi_set_humidification_schedule(h, &humHour, e); }, 0, {}, 1006},
        {"humidification day 7", [&](H h, E e) { qzbidi_set_humidification_schedule(h, &humDay7, e); }, 0, {}, 1000},
        {"humidification day -1", [&](H h, E e) { qzbidi_set_humidification_schedule(h, &humDayNeg, e); }, 0, {}, 1000},
        {"humidification first check", [&](H h, E e) { qzbidi_set_humidification_schedule(h, &humFirst, e); }, 0, {},
         1006},
        {"parameter block", [](H h, E e) { qzbidi_free_parameter_block(qzbidi_get_parameter_block(h, 0x8011, e)); }, 28,
         {0, 0, 0x80, 0x11, 0, 0, 0, 0}, 0, true},
        {"fetch log", [](H h, E e) { qzbidi_fetch_log(h, [](void*, const unsigned char*, size_t) { return true; }, nullptr, e); },
         35, Zeros(8), 0, true},
    };
    // Each row shares the same handle and simulator, so a row's jobs are judged against the job
    // count taken just before it.
    for (const ItemCase& c : cases) {
        // Taken before the call so a refused row can prove it added no job.
        const std::size_t before = sim().Jobs().size();
        // Preset to a non-zero code and a message so each row proves the function overwrote the
        // record, including setting 0 on success.
        qzbidi_error_tag error{-7, "stale"};
        c.call(handle(), &error);
        EXPECT_EQ(error.code, c.error) << c.name;
        if (c.code == 0) {
            EXPECT_EQ(sim().Jobs().size(), before) << c.name << ": sent although refused";
            continue;
        }
        // Every accepted row is checked on the items of the most recent job only.
        const std::vector<qzsim::Item> items = LastItems();
        // Parameter block and log fetch send their item alone; every setter sends two items.
        ASSERT_EQ(items.size(), c.alone ? 1u : 2u) << c.name;
        if (!c.alone) {
            // The leading item is the status request, code 22, with eight zero bytes.
            EXPECT_EQ(items[0].code, 22) << c.name;
            EXPECT_EQ(items[0].data, Zeros(8)) << c.name;
        }
        EXPECT_EQ(items.back().code, c.code) << c.name;
        EXPECT_EQ(items.back().data, c.payload) << c.name;
    }
}

// The generic firing call takes its four values in the order they travel, unlike the colour, white
// and FF variants. Its payload is {mode, group, flag, 0, v0, v1, v2, v3}.
TEST_P(RequestsTest, FiringInThePrintersOrderSendsTheValuesAsGivenForEveryGroup) {
    const struct {
        int group, flag, mode;
        // Signed bytes, so -8 is expected as 0xF8 and -3 as 0xFD.
        std::int8_t values[4];
        Bytes payload;
    } cases[] = {
        {0, 0, 1, {1, 2, 3, 4}, {1, 0, 0, 0, 1, 2, 3, 4}},
        {1, 1, 1, {8, 0, 0, -8}, {1, 1, 1, 0, 8, 0, 0, 0xF8}},
        {2, 1, 0, {-1, 2, -3, 4}, {0, 2, 1, 0, 0xFF, 2, 0xFD, 4}},
        {256 + 2, 256 + 1, 256 + 1, {1, 2, 3, 4}, {1, 2, 1, 0, 1, 2, 3, 4}},  // cut to the low byte
    };
    // The record is preset again on each pass, so each case must set the code to 0 itself.
    for (const auto& c : cases) {
        qzbidi_error_tag error{-7, "stale"};
        qzbidi_set_firing_adjustment(handle(), c.group, c.flag, c.mode, c.values[0], c.values[1], c.values[2],
                                     c.values[3], &error);
        EXPECT_EQ(error.code, 0) << c.group;
        const std::vector<qzsim::Item> items = LastItems();
        ASSERT_EQ(items.size(), 2u) << c.group;
        EXPECT_EQ(items.back().code, 48) << c.group;
        EXPECT_EQ(items.back().data, c.payload) << c.group;
    }
}

// Sends seconds from the 946684800 base, shifted to local time. For 1705316400 the UTC count is
// 758631600, and the expected 0x2D37DAC0 is 758635200, i.e. 3600 more. For 1719828000 the expected
// value is 7200 above its UTC count, so the shift follows the zone's rule for that instant.
TEST_P(RequestsTest, ClockSendsLocalWallClockWithoutDaylightSaving) {
    ScopedZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    const std::pair<std::int64_t, Bytes> cases[] = {{1719828000, {0x2E, 0x15, 0x56, 0xC0}},
                                                    {1705316400, {0x2D, 0x37, 0xDA, 0xC0}}};
    for (const auto& [time, value] : cases) {
        qzbidi_error_tag error{};
        qzbidi_set_clock(handle(), time, &error);
        EXPECT_EQ(error.code, 0);
        // Only the last item is checked; the four zero bytes pad the eight-byte payload.
        EXPECT_EQ(LastItems().back().data, value + Zeros(4));
    }
}

// ---- How each function reads its answer -------------------------------------------------

struct SettingFunction {
    // Shown in failure messages.
    const char* name;
    Call call;
    // request is the item code the function sends; answer is the item code of the reply the
    // simulator is told to return for it.
    std::uint16_t request, answer;
    // Whether an eight-byte reply is accepted; when false, only the sixteen-byte reply succeeds
    // and the short one gives 1006.
    bool shortAnswerOk;
};

// Lists every setter with its request code, reply code and short-reply rule. Both the answer test
// and the null-handle test walk this list. The schedules are function statics so the capture-free
// lambdas can point at records that outlive each call.
std::vector<SettingFunction> AllSettings() {
    static const auto circ = Circulation({});
    static const auto hum = Humidification({});
    return {
        {"set_ip_address_method", [](H h, E e) { qzbidi_set_ip_address_method(h, 1, e); }, 76, 65, true},
        {"set_ip_settings", [](H h, E e) { qzbidi_set_ip_settings(h, &kIp, e); }, 65, 45, true},
        {"set_host_name", [](H h, E e) { qzbidi_set_host_name(h, "p", e); }, 74, 63, true},
        {"set_circulation_schedule", [](H h, E e) { qzbidi_set_circulation_schedule(h, &circ, e); }, 130, 82, true},
        {"set_humidification_schedule", [](H h, E e) { qzbidi_set_humidification_schedule(h, &hum, e); }, 153, 99, true},
        {"set_humidification_stop", [](H h, E e) { qzbidi_set_humidification_stop(h, 1, e); }, 155, 101, true},
        {"set_clock", [](H h, E e) { qzbidi_set_clock(h, 1000000000, e); }, 128, 80, false},
        {"set_head_serial_number", [](H h, E e) { qzbidi_set_head_serial_number(h, 0, 0, "S", e); }, 50, 88, false},
        {"set_head_v_rating", [](H h, E e) { qzbidi_set_head_v_rating(h, 0, 0, 1, e); }, 49, 52, false},
        {"set_color_adjustment", [](H h, E e) { qzbidi_set_color_adjustment(h, 0, 1, 1, e); }, 116, 97, false},
        {"reset_color_adjustment", [](H h, E e) { qzbidi_reset_color_adjustment(h, 0, e); }, 116, 97, false},
        {"set_white_color_alignment", [](H h, E e) { qzbidi_set_white_color_alignment(h, 1, 1, 1, e); }, 63, 35, false},
        {"reset_white_color_alignment", [](H h, E e) { qzbidi_reset_white_color_alignment(h, 1, e); }, 63, 35, false},
        {"set_white_ff_alignment", [](H h, E e) { qzbidi_set_white_ff_alignment(h, 1, 1, 1, e); }, 62, 35, false},
        {"reset_white_ff_alignment", [](H h, E e) { qzbidi_reset_white_ff_alignment(h, 1, e); }, 62, 35, false},
        {"set_firing_adjustment_color", [](H h, E e) { qzbidi_set_firing_adjustment_color(h, 0, 1, 1, 2, 3, 4, e); }, 48, 34, false},
        {"set_firing_adjustment_white", [](H h, E e) { qzbidi_set_firing_adjustment_white(h, 0, 1, 1, 2, 3, 4, e); }, 48, 34, false},
        {"set_firing_adjustment_ff", [](H h, E e) { qzbidi_set_firing_adjustment_ff(h, 0, 1, 1, 2, 3, 4, e); }, 48, 34, false},
        {"reset_firing_adjustment_color", [](H h, E e) { qzbidi_reset_firing_adjustment_color(h, 0, 1, e); }, 48, 34, false},
        {"reset_firing_adjustment_white", [](H h, E e) { qzbidi_reset_firing_adjustment_white(h, 0, 1, e); }, 48, 34, false},
        {"reset_firing_adjustment_ff", [](H h, E e) { qzbidi_reset_firing_adjustment_ff(h, 0, 1, e); }, 48, 34, false},
        {"set_same_color_position_color", [](H h, E e) { qzbidi_set_same_color_position_color(h, 1, 1, e); }, 157, 103, false},
        {"set_same_color_position_white", [](H h, E e) { qzbidi_set_same_color_position_white(h, 1, 1, e); }, 157, 103, false},
        {"set_same_color_position_ff", [](H h, E e) { qzbidi_set_same_color_position_ff(h, 1, 1, e); }, 157, 103, false},
        {"reset_same_color_position_color", [](H h, E e) { qzbidi_reset_same_color_position_color(h, 1, e); }, 157, 103, false},
        {"reset_same_color_position_white", [](H h, E e) { qzbidi_reset_same_color_position_white(h, 1, e); }, 157, 103, false},
        {"reset_same_color_position_ff", [](H h, E e) { qzbidi_reset_same_color_position_ff(h, 1, e); }, 157, 103, false},
        {"set_platen_rolling", [](H h, E e) { qzbidi_set_platen_rolling(h, 1, 1, e); }, 109, 61, false},
        {"reset_platen_rolling", [](H h, E e) { qzbidi_reset_platen_rolling(h, e); }, 109, 61, false},
        {"set_platen_rolling_final", [](H h, E e) { qzbidi_set_platen_rolling_final(h, 1, 1, 1, 1, e); }, 114, 62, false},
    };
}

// For each setter, tries three replies in turn: sixteen zero bytes, eight zero bytes, then status
// 12 followed by twelve zero bytes.
TEST_P(RequestsTest, SettingAnswersOfSixteenAndEightBytes) {
    const auto settings = AllSettings();
    // Pins the list at 30 entries, so any setter added to or dropped from AllSettings must also
    // change this count.
    ASSERT_EQ(settings.size(), 30u);
    for (const SettingFunction& f : settings) {
        sim().SetAnswer(f.request, f.answer, Zeros(16));
        // One record serves all three calls, so each success must clear the code left by the
        // previous failure.
        qzbidi_error_tag error{};
        f.call(handle(), &error);
        EXPECT_EQ(error.code, 0) << f.name;
        sim().SetAnswer(f.request, f.answer, Zeros(8));
        f.call(handle(), &error);
        EXPECT_EQ(error.code, f.shortAnswerOk ? 0 : 1006) << f.name;
        // A non-zero status word in the first four bytes becomes the error code as is, and the
        // message stays null.
        sim().SetAnswer(f.request, f.answer, Be32(12) + Zeros(12));
        f.call(handle(), &error);
        EXPECT_EQ(error.code, 12) << f.name;
        EXPECT_EQ(error.message, nullptr) << f.name;
    }
}

// The function answers from the first reply whose item code is the operation's reply code, even
// when that reply belongs to another request.
TEST_P(RequestsTest, TheFirstItemWithTheOperationsCodeCounts) {
    // Each call gets a fresh record and returns it whole, so both code and message can be checked.
    auto clock = [&] {
        qzbidi_error_tag error{};
        qzbidi_set_clock(handle(), 1000000000, &error);
        return error;
    };
    // The status item's answer carries the clock's code too: the first wins.
    sim().SetAnswer(22, 80, Zeros(16));
    // The clock's own reply carries status 7. In the default order, the status item's zero-status
    // reply with the same code 80 comes first and wins, giving 0.
    sim().SetAnswer(128, 80, Be32(7) + Zeros(12));
    EXPECT_EQ(clock().code, 0);
    // With reorder set, the expected 7 shows the clock's reply now comes before the status reply.
    qzsim::Faults reversed;
    reversed.reorder = true;
    sim().SetFaults(reversed);
    EXPECT_EQ(clock().code, 7);
    // The status answer after the operation's: still found.
    sim().SetAnswer(22, 48, Zeros(16));
    // Reorder is still set, and the status reply now has code 48, so the clock's reply with status
    // 19 is the only match.
    sim().SetAnswer(128, 80, Be32(19) + Zeros(12));
    const qzbidi_error_tag nineteen = clock();
    EXPECT_EQ(nineteen.code, 19);
    EXPECT_EQ(nineteen.message, nullptr);
    // With no reply carrying code 80 at all, the result is 1006.
    sim().SetAnswer(128, 81, Zeros(16));
    EXPECT_EQ(clock().code, 1006);
}

// Getters read a status word and then their fields. Their results show how value checks, length
// checks and the status word are ordered.
TEST_P(RequestsTest, ReadingAnswers) {
    qzbidi_error_tag error{};
    struct MethodCase {
        Bytes answer;
        int result, code;
    };
    // Cases, traced: method 1 gives 1. A reply holding only the status word gives 0 with no error.
    // Method 2 gives 0 with 1000. Status 5 gives 0 with 5.
    for (const MethodCase& c : std::vector<MethodCase>{
             {Be32(0) + Be32(1), 1, 0}, {Be32(0), 0, 0}, {Be32(0) + Be32(2), 0, 1000}, {Be32(5) + Be32(1), 0, 5}}) {
        sim().SetAnswer(77, 66, c.answer);
        EXPECT_EQ(qzbidi_get_ip_address_method(handle(), &error), c.result);
        EXPECT_EQ(error.code, c.code);
    }
    struct StopCase {
        Bytes answer;
        int result, code;
    };
    // A stop value of 4 in a reply gives 1006, where an out-of-range request gave 1000. Status 5
    // with value 0 also gives 1006, so the value is checked before the status word.
    for (const StopCase& c : std::vector<StopCase>{{Be32(0) + Bytes{2}, 2, 0},
                                                   {Be32(0) + Bytes{4}, 0, 1006},
                                                   {Be32(5) + Bytes{2}, 0, 5},
                                                   {Be32(5) + Bytes{0}, 0, 1006}}) {
        sim().SetAnswer(156, 102, c.answer);
        EXPECT_EQ(qzbidi_get_humidification_stop(handle(), &error), c.result);
        EXPECT_EQ(error.code, c.code);
    }
    // The name field must be a full 32 bytes: all 32 come back as text, and 31 give 1006.
    sim().SetAnswer(75, 64, Be32(0) + Bytes(32, 'h'));
    char* name = qzbidi_get_host_name(handle(), &error);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(std::string(name), std::string(32, 'h'));
    // The returned string belongs to the caller and is released with qzbidi_free_string.
    qzbidi_free_string(name);
    sim().SetAnswer(75, 64, Be32(0) + Bytes(31, 'h'));
    EXPECT_EQ(qzbidi_get_host_name(handle(), &error), nullptr);
    EXPECT_EQ(error.code, 1006);
    // A non-zero status with a full-length field returns null, the status as code and no message.
    sim().SetAnswer(75, 64, Be32(3) + Zeros(32));
    EXPECT_EQ(qzbidi_get_host_name(handle(), &error), nullptr);
    EXPECT_EQ(error.code, 3);
    EXPECT_EQ(error.message, nullptr);

    // Schedules: a status word with valid entries fails after decoding.
    Bytes humidification = Be32(5) + Zeros(4);
    // Seven valid entries follow status 5 and four header bytes; the call still fails with 5 only
    // after they decode.
    for (std::uint8_t day = 0; day < 7; ++day) humidification = humidification + Bytes{1, day, 8, 0, 9, 0, 0, 0};
    sim().SetAnswer(154, 100, humidification);
    EXPECT_EQ(qzbidi_get_humidification_schedule(handle(), &error), nullptr);
    EXPECT_EQ(error.code, 5);
    // A circulation reply of count 1 with a mode-3 entry is refused with 1000, the code a mode of
    // 3 gets on the request side.
    sim().SetAnswer(131, 83, Be32(0) + Bytes{1, 0, 0, 0} + Bytes{3, 0, 9, 0});
    EXPECT_EQ(qzbidi_get_circulation_schedule(handle(), &error), nullptr);
    EXPECT_EQ(error.code, 1000);
}

// The information getter returns a JSON text with the MAC in lower-case colon-separated hex.
// Parameter blocks come back as a record with two values and a byte buffer, freed by
// qzbidi_free_parameter_block.
TEST_P(RequestsTest, PrinterInformationAndParameterBlockAnswers) {
    sim().WithPrinter([](qzsim::PrinterModel& m) {
        m.state.digits18Code = "123456789012345678";
        m.state.serialNumber = "ABC";
        m.state.mac = {0x00, 0x1A, 0xFF, 0x00, 0x0B, 0x7C};
        // Block 0x9000 is given values -1 and 2 and five data bytes, read back below.
        m.state.blocks[0x9000] = {-1, 2, {1, 2, 3, 4, 5}};
    });
    qzbidi_error_tag error{};
    char* info = qzbidi_get_printer_information(handle(), &error);
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info, R"({"digits_18_code":"123456789012345678","mac_address":"00:1a:ff:00:0b:7c","serial_number":"ABC"})");
    qzbidi_free_string(info);

    // A serial field holding the byte 0xFF leads the call to fail with code -1 and a message, not
    // a numbered code.
    sim().WithPrinter([](qzsim::PrinterModel& m) { m.switches.rawSerialField = Bytes{'A', 0xFF}; });
    EXPECT_EQ(qzbidi_get_printer_information(handle(), &error), nullptr);
    EXPECT_EQ(error.code, -1);
    ASSERT_NE(error.message, nullptr);
    EXPECT_STREQ(error.message, "Unexpected exception was thrown");
    // Status 3 with 42 zero bytes gives 3, while status 0 with only 41 gives 1006, so the
    // information fields need 42 bytes.
    sim().SetAnswer(108, 60, Be32(3) + Zeros(42));
    EXPECT_EQ(qzbidi_get_printer_information(handle(), &error), nullptr);
    EXPECT_EQ(error.code, 3);
    sim().SetAnswer(108, 60, Be32(0) + Zeros(41));
    EXPECT_EQ(qzbidi_get_printer_information(handle(), &error), nullptr);
    EXPECT_EQ(error.code, 1006);

    // The data pointer and length describe the block's bytes; the record is released in one call.
    qzbidi_parameter_block_tag* block = qzbidi_get_parameter_block(handle(), 0x9000, &error);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->value1, -1);
    EXPECT_EQ(block->value2, 2);
    ASSERT_EQ(block->length, 5u);
    EXPECT_EQ(Bytes(block->data, block->data + block->length), (Bytes{1, 2, 3, 4, 5}));
    qzbidi_free_parameter_block(block);

    // Two simulator faults that corrupt the block reply; each must give 1006.
    const std::function<void(qzsim::PrinterSwitches&)> breaks[] = {
        [](qzsim::PrinterSwitches& s) { s.blockWrongSum = true; },
        [](qzsim::PrinterSwitches& s) { s.blockLengthBeyond = true; },
    };
    for (const auto& breakIt : breaks) {
        sim().WithPrinter([&](qzsim::PrinterModel& m) {
            // Clears every switch first, including the serial fault set above, so each fault is
            // tested alone.
            m.switches = {};
            breakIt(m.switches);
        });
        EXPECT_EQ(qzbidi_get_parameter_block(handle(), 0x8011, &error), nullptr);
        EXPECT_EQ(error.code, 1006);
    }
    // 0x7777 is a block the simulator does not hold, and the call reports 1.
    EXPECT_EQ(qzbidi_get_parameter_block(handle(), 0x7777, &error), nullptr);
    EXPECT_EQ(error.code, 1);  // unknown block
    // A reply of only a non-zero status word gives that status, with no length error.
    sim().SetAnswer(28, 7, Be32(6));
    EXPECT_EQ(qzbidi_get_parameter_block(handle(), 0x8011, &error), nullptr);
    EXPECT_EQ(error.code, 6);
    // Status 0 and two zero 32-bit fields after twelve zero bytes decode as an empty block; the
    // record is still non-null and must be freed.
    sim().SetAnswer(28, 7, Be32(0) + Zeros(12) + Be32(0) + Be32(0));
    block = qzbidi_get_parameter_block(handle(), 0x8011, &error);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->length, 0u);
    qzbidi_free_parameter_block(block);
}

// ---- The C layer --------------------------------------------------------------------------

TEST_P(RequestsTest, NullHandleFailsEveryFunctionBeforeAnythingElse) {
    // Collects every public request call so each can be made with a null handle. Getters fold
    // their results into nonNull, which must stay false: a null or zero return on every one.
    std::vector<Call> calls;
    for (const SettingFunction& f : AllSettings()) calls.push_back(f.call);
    bool nonNull = false;
    calls.push_back([&](H h, E e) { nonNull |= qzbidi_get_printer_information(h, e) != nullptr; });
    calls.push_back([&](H h, E e) { nonNull |= qzbidi_get_host_name(h, e) != nullptr; });
    calls.push_back([&](H h, E e) { nonNull |= qzbidi_get_circulation_schedule(h, e) != nullptr; });
    calls.push_back([&](H h, E e) { nonNull |= qzbidi_get_humidification_schedule(h, e) != nullptr; });
    calls.push_back([&](H h, E e) { nonNull |= qzbidi_get_parameter_block(h, 0x8011, e) != nullptr; });
    calls.push_back([&](H h, E e) { nonNull |= qzbidi_get_ip_address_method(h, e) != 0; });
    calls.push_back([&](H h, E e) { nonNull |= qzbidi_get_humidification_stop(h, e) != 0; });
    calls.push_back([](H h, E e) { qzbidi_fetch_log(h, nullptr, nullptr, e); });
    // Other arguments are not looked at: null pointers where records go.
    calls.push_back([](H h, E e) { qzbidi_set_ip_settings(h, nullptr, e); });
    calls.push_back([](H h, E e) { qzbidi_set_host_name(h, nullptr, e); });
    calls.push_back([](H h, E e) { qzbidi_set_circulation_schedule(h, nullptr, e); });
    calls.push_back([](H h, E e) { qzbidi_set_humidification_schedule(h, nullptr, e); });
    // Group 9 and flag 9 are out of range too; the null handle is still what gets reported.
    calls.push_back([](H h, E e) { qzbidi_set_head_serial_number(h, 9, 9, nullptr, e); });
    const std::size_t before = sim().Jobs().size();
    for (std::size_t i = 0; i < calls.size(); ++i) {
        qzbidi_error_tag error{};
        // Each call must report 1000 with message "printer", then run again with no error record
        // at all, which must be tolerated.
        calls[i](nullptr, &error);
        EXPECT_EQ(error.code, 1000) << i;
        EXPECT_STREQ(error.message, "printer") << i;
        calls[i](nullptr, nullptr);
    }
    EXPECT_FALSE(nonNull);
    // None of these calls may reach the simulator.
    EXPECT_EQ(sim().Jobs().size(), before);
}

// A null name is refused with 1000 and message "printer_name". A name for no existing queue still
// yields a handle, because nothing is contacted until the first request.
TEST_P(RequestsTest, OpeningNeedsANameAndDoesNoIo) {
    qzbidi_error_tag error{};
    EXPECT_EQ(qzbidi_open_printer(nullptr, &error), nullptr);
    EXPECT_EQ(error.code, 1000);
    EXPECT_STREQ(error.message, "printer_name");
    EXPECT_EQ(qzbidi_open_printer(nullptr, nullptr), nullptr);

    qzbidi_printer_tag* unknown = qzbidi_open_printer("No such queue", &error);
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(error.code, 0);
    qzbidi_set_ip_address_method(unknown, 1, &error);
    // The first request to the unknown queue fails with 1001.
    EXPECT_EQ(error.code, 1001);
    // The range check comes after connecting: the spooler's failure wins.
    qzbidi_set_ip_address_method(unknown, 7, &error);
    // Method 7 would be refused with 1000 on a working queue, but 1001 comes back, so the
    // connection is made before the range check.
    EXPECT_EQ(error.code, 1001);
    qzbidi_close_printer(unknown);
    // Closing and freeing null pointers are accepted as no-ops.
    qzbidi_close_printer(nullptr);
    qzbidi_free_string(nullptr);
    qzbidi_free_parameter_block(nullptr);
}

// After a failed call leaves code 1000 in the record, a successful call on another handle resets
// both code and message. A string it returned stays readable after that handle is closed.
TEST_P(RequestsTest, RecordIsResetAndTextsOutliveTheHandle) {
    qzbidi_error_tag error{};
    qzbidi_set_ip_address_method(handle(), 5, &error);
    EXPECT_EQ(error.code, 1000);
    // Sets a three-byte name in the simulated printer; the reply expected is "sim".
    sim().WithPrinter([](qzsim::PrinterModel& m) { m.state.hostName = {'s', 'i', 'm'}; });
    qzbidi_printer_tag* second = qzbidi_open_printer(queue(), &error);
    char* name = qzbidi_get_host_name(second, &error);
    EXPECT_EQ(error.code, 0);
    EXPECT_EQ(error.message, nullptr);
    qzbidi_close_printer(second);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "sim");
    qzbidi_free_string(name);
}

// Two handles to the same queue are used from two threads at once. Each alternates setting and
// reading the stop value through 1, 2, 3 and stops at its first error.
TEST_P(RequestsTest, TwoHandlesOnTwoThreads) {
    qzbidi_printer_tag* other = qzbidi_open_printer(queue(), nullptr);
    ASSERT_NE(other, nullptr);
    // Preset to -5 so a thread that never stored its result fails the test.
    int codes[2] = {-5, -5};
    auto work = [](qzbidi_printer_tag* h, int* code) {
        qzbidi_error_tag error{};
        for (int i = 0; i < 5 && error.code == 0; ++i) {
            qzbidi_set_humidification_stop(h, 1 + i % 3, &error);
            if (error.code == 0) qzbidi_get_humidification_stop(h, &error);
        }
        *code = error.code;
    };
    std::thread a(work, handle(), &codes[0]);
    std::thread b(work, other, &codes[1]);
    a.join();
    b.join();
    // The second handle is closed only after both threads have joined.
    qzbidi_close_printer(other);
    EXPECT_EQ(codes[0], 0);
    EXPECT_EQ(codes[1], 0);
}

// Runs every test once over TCP and once over USB, with the road's printed name in each test name.
INSTANTIATE_TEST_SUITE_P(Roads, RequestsTest, ::testing::Values(testing::Road::Tcp, testing::Road::Usb),
                         ::testing::PrintToStringParamName());

}  // namespace
}  // namespace QzBidi
