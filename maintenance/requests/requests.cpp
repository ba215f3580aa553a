// The request members: one call of the C interface each, between an open and
// a close of the selected printer.
#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>

#include "bidi/printers.h"
#include "bidi/rawjob.h"
#include "maintenance/requests/request_facade.h"
#include "platform/text.h"
#include "ui/app.h"

namespace servicetool {

using namespace maintenance;

namespace {

// Passed as the deleter of Text, so a string the library hands back is freed with
// qzbidi_free_string once its holder goes, on every return path of RunText.
struct FreeText {
    void operator()(char* text) const { qzbidi_free_string(text); }
};
// The deleter of Block, so a parameter block stays alive while RunBlock's reader parses its bytes
// and is freed with qzbidi_free_parameter_block when RunBlock returns.
struct FreeBlock {
    void operator()(qzbidi_parameter_block_tag* block) const { qzbidi_free_parameter_block(block); }
};
using Text = std::unique_ptr<char, FreeText>;
using Block = std::unique_ptr<qzbidi_parameter_block_tag, FreeBlock>;

constexpr int kMode = 1;  // the mode every adjustment request of the program uses

// Keeps the low eight bits, so only values from -128 to 127 go out unchanged; for the doubled
// offsets below that means -64 to 63 before doubling.
std::int8_t Byte(int value) { return static_cast<std::int8_t>(value); }

// The data bytes of a block (none for a null block).
std::span<const std::uint8_t> DataOf(const qzbidi_parameter_block_tag* block) {
    // A null block or a block without data both give an empty span, so the block reader gets no
    // bytes and decides the result code itself.
    if (block == nullptr || block->data == nullptr) return {};
    return {block->data, block->length};
}

// The printer's texts are UTF-8, as the program writes them.
std::u16string FromPrinter(std::string_view text) { return qz::Utf8ToUtf16(text); }

// The string member `key` of a JSON object, or none.
std::optional<std::u16string> StringMember(const nlohmann::json& doc, const char* key) {
    // A missing member and a member that is not a string both give none, which ReadPrinterInfo
    // turns into kInvalidResponse.
    const auto it = doc.find(key);
    if (it == doc.end() || !it->is_string()) return std::nullopt;
    return FromPrinter(it->get_ref<const std::string&>());
}

}  // namespace

// The library's text is copied into `text` before `held` frees it; a null text with a zero code is
// turned into kInvalidResponse, so callers never see an empty success.
int RequestFacade::RunText(TextCall get, std::string& text) const {
    Text held;
    const int result = Run([&](qzbidi_printer_tag* p, qzbidi_error_tag* e) { held.reset(get(p, e)); });
    if (result != 0) return result;
    if (!held) return kInvalidResponse;
    text = held.get();
    return 0;
}

// The reader runs after the printer is closed but before the block is freed, so the span it gets
// stays valid for the whole call; its code becomes the request's result.
int RequestFacade::RunBlock(int blockId, const std::function<int(std::span<const std::uint8_t>)>& read) const {
    Block block;
    const int result = Run([&](qzbidi_printer_tag* p, qzbidi_error_tag* e) {
        block.reset(qzbidi_get_parameter_block(p, blockId, e));
    });
    if (result != 0) return result;
    return read(DataOf(block.get()));
}

// A request waits on the printer up to its bound: the window meanwhile
// repaints and takes no input.
int RequestFacade::Run(const Call& call) const {
    // Every request through Run first forgets the previous unanswered write; Write sets it again
    // afterwards, so only a write as the latest request shows in UnansweredWrite.
    unanswered_ = -1;
    // The queue name is converted here, before the exchange runs on its own thread, so the lambda
    // only reads a local string that outlives the wait.
    const std::string name = QzBidi::WideToUtf8(printerName_.c_str());
    qzbidi_error_tag error{0, nullptr};
    ui::RunWhileRepainting([&] {
        qzbidi_printer_tag* printer = qzbidi_open_printer(name.c_str(), &error);
        // If the open fails, neither the call nor the close runs, and the open's code is the
        // result.
        if (error.code != 0) return;
        call(printer, &error);
        qzbidi_close_printer(printer);
    });
    return error.code;
}

// An unanswered write marks its setting and records it as the latest; a success clears the mark;
// any other failure leaves the mark as it was, so an earlier unanswered write still counts.
int RequestFacade::Write(Setting setting, const Call& call) {
    const int code = Run(call);
    const auto index = static_cast<std::size_t>(setting);
    if (qzbidi_error_kind_of(code) == QZBIDI_KIND_UNANSWERED) {
        mayHaveChanged_.set(index);
        unanswered_ = static_cast<int>(setting);
    } else if (code == 0) {
        mayHaveChanged_.reset(index);
    }
    return code;
}

// A failed read leaves the mark, since what the facade holds may still differ from the printer.
int RequestFacade::ReadBack(Setting setting, int code) {
    if (code == 0) mayHaveChanged_.reset(static_cast<std::size_t>(setting));
    return code;
}

std::optional<Setting> RequestFacade::UnansweredWrite() const {
    // Loads the atomic once, so a clear by the log worker between the test and the cast cannot be
    // seen halfway.
    const int setting = unanswered_;
    if (setting < 0) return std::nullopt;
    return static_cast<Setting>(setting);
}

bool RequestFacade::EarlierAlignmentTaken(int first, int second) {
    // When the pending write was for the other pair (colour against white-FF), it returns false
    // and stays pending. Example: sent on (3, -2), read back (3, -2) gives false; read back (5,
    // -2) gives true.
    if (!alignmentUnanswered_ || alignmentUnanswered_->colourPair != IsColorHead(pos_.current)) return false;
    const bool taken = alignmentUnanswered_->first != first || alignmentUnanswered_->second != second;
    alignmentUnanswered_.reset();
    return taken;
}

// ---- Readers ------------------------------------------------------------------------

int RequestFacade::ReadPrinterInfo(std::u16string& code, std::u16string& serial, std::u16string& mac) {
    if (Demo()) {
        code = u"KQZK424H0000000";
        serial = u"A0000000";
        mac = u"00-00-00-00-00-00";
        return 0;
    }
    std::string text;
    // This read changes no kept state, so it goes through no ReadBack and clears no mark.
    if (const int result = RunText(qzbidi_get_printer_information, text); result != 0) return result;
    // Parsing without exceptions makes bad JSON a discarded value instead of a throw; the outputs
    // are written only when all three members are strings.
    const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return kInvalidResponse;
    std::optional<std::u16string> c = StringMember(doc, "digits_18_code");
    std::optional<std::u16string> s = StringMember(doc, "serial_number");
    std::optional<std::u16string> m = StringMember(doc, "mac_address");
    if (!c || !s || !m) return kInvalidResponse;
    code = std::move(*c);
    serial = std::move(*s);
    mac = std::move(*m);
    return 0;
}

int RequestFacade::ReadHostName() {
    if (Demo()) return 0;
    std::string text;
    if (const int result = RunText(qzbidi_get_host_name, text); result != 0) return result;
    hostName_ = FromPrinter(text);
    // RunText already returned 0 here, so the host name's mark is cleared.
    return ReadBack(Setting::HostName, 0);
}

int RequestFacade::ReadIpMethod() {
    if (Demo()) return 0;
    int method = 0;
    const int result =
        Run([&](qzbidi_printer_tag* p, qzbidi_error_tag* e) { method = qzbidi_get_ip_address_method(p, e); });
    // The kept method changes only on success; ReadBack then gets the same code.
    if (result == 0) ipMethod_ = method;
    return ReadBack(Setting::IpMethod, result);
}

int RequestFacade::ReadNetworkSettings() {
    if (Demo()) return 0;
    // ReadNetworkBlock parses straight into network_; its code, or the request's, decides whether
    // the IP-address mark is cleared.
    return ReadBack(Setting::IpAddress, RunBlock(kNetworkBlock, [&](std::span<const std::uint8_t> data) {
                        return ReadNetworkBlock(data, network_);
                    }));
}

int RequestFacade::ReadHeadVRatings(std::array<int, kHeadChoiceCount>& ratings) {
    if (Demo()) return 0;
    return ReadBack(Setting::HeadVRating, RunBlock(kHeadsBlock, [&](std::span<const std::uint8_t> data) {
                        return ReadHeadVRatingBlock(data, ratings);
                    }));
}

int RequestFacade::ReadAlignment(int& first, int& second) {
    if (Demo()) return 0;
    const int code = RunBlock(kAlignmentBlock, [&](std::span<const std::uint8_t> data) {
        // The block holds offsets for both pairs; pos_.current picks which pair is read.
        return ReadAlignmentBlock(data, pos_.current, first, second);
    });
    // This becomes the baseline WriteAlignment stores when a later write gets no answer, so
    // EarlierAlignmentTaken can compare against it.
    if (code == 0) alignmentRead_ = AlignmentOffsets{IsColorHead(pos_.current), first, second};
    return ReadBack(Setting::Alignment, code);
}

int RequestFacade::ReadCirculationSchedule() {
    if (Demo()) return 0;
    std::string text;
    if (const int result = RunText(qzbidi_get_circulation_schedule, text); result != 0) return result;
    // ParseCirculationDocument fills circulation_ itself; its result is the request's result.
    return ReadBack(Setting::Circulation, ParseCirculationDocument(text, circulation_));
}

int RequestFacade::ReadHumidSchedule() {
    // The days the printer leaves out are unset; the week held changes only
    // when the read succeeds.
    HumidSchedule week;
    // The temporary week starts with all seven days unset, so a day missing from the document
    // stays unset instead of keeping an old time.
    week.count = kWeekDays;
    week.starts.fill(kTimeNotSet);
    week.ends.fill(kTimeNotSet);
    if (Demo()) {
        // Times are hour times 256 plus minute: 9:00 is 2304, 17:59 is 4411; the demo week has
        // them on days 1 and 3.
        constexpr int kNine = 9 * 256;
        constexpr int kOneMinuteToSix = 17 * 256 + 59;
        for (const int day : {1, 3}) {
            week.starts[day] = kNine;
            week.ends[day] = kOneMinuteToSix;
        }
        humid_ = week;
        return 0;
    }
    std::string text;
    if (const int result = RunText(qzbidi_get_humidification_schedule, text); result != 0) return result;
    const int code = ParseHumidDocument(text, week);
    if (code == 0) humid_ = week;
    return ReadBack(Setting::HumidSchedule, code);
}

int RequestFacade::ReadHumidStopOption() {
    if (Demo()) {
        // The demo sets the kept option to 2 without a request.
        humidStopOption_ = 2;
        return 0;
    }
    int option = 0;
    const int result =
        Run([&](qzbidi_printer_tag* p, qzbidi_error_tag* e) { option = qzbidi_get_humidification_stop(p, e); });
    if (result == 0) humidStopOption_ = option;
    return ReadBack(Setting::HumidStop, result);
}

// ---- Writers ------------------------------------------------------------------------

int RequestFacade::WriteIpMethod(int method) {
    // The value is kept before the request and whatever its outcome, so the getter shows what was
    // asked for; a failed or unanswered write is told apart by the result and MayHaveChanged.
    ipMethod_ = method;
    if (Demo()) return 0;
    return Write(Setting::IpMethod, [&](qzbidi_printer_tag* p, qzbidi_error_tag* e) {
        qzbidi_set_ip_address_method(p, method, e);
    });
}

int RequestFacade::WriteIpAddress(std::uint32_t ipAddress, std::uint32_t subnetMask, std::uint32_t defaultGateway) {
    network_ = {ipAddress, subnetMask, defaultGateway};
    if (Demo()) return 0;
    qzbidi_ip_settings_tag settings{};
    // Puts the most significant byte first: 0xC0A80001 shifts to 0xC0, 0xA8, 0x00, 0x01, that is
    // 192.168.0.1.
    const auto put = [](std::uint8_t (&octets)[4], std::uint32_t value) {
        for (int i = 0; i < 4; ++i) octets[i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
    };
    put(settings.ip_address, ipAddress);
    put(settings.subnet_mask, subnetMask);
    put(settings.default_gateway, defaultGateway);
    return Write(Setting::IpAddress,
                 [&](qzbidi_printer_tag* p, qzbidi_error_tag* e) { qzbidi_set_ip_settings(p, &settings, e); });
}

int RequestFacade::WriteHostName(const std::u16string& name) {
    hostName_ = name;
    if (Demo()) return 0;
    // Converted before Write so the lambda refers to a string that lives through the whole
    // exchange.
    const std::string utf8 = QzBidi::WideToUtf8(name.c_str());
    return Write(Setting::HostName,
                 [&](qzbidi_printer_tag* p, qzbidi_error_tag* e) { qzbidi_set_host_name(p, utf8.c_str(), e); });
}

int RequestFacade::SetPrinterClock(std::int64_t time) {
    if (Demo()) return 0;
    return Write(Setting::Clock, [&](qzbidi_printer_tag* p, qzbidi_error_tag* e) { qzbidi_set_clock(p, time, e); });
}

// Called from the log worker; it goes through Run, which clears unanswered_, the reason that
// member is atomic.
int RequestFacade::DownloadLog(qzbidi_log_callback callback, void* context) {
    if (Demo()) return 0;
    return Run([&](qzbidi_printer_tag* p, qzbidi_error_tag* e) { qzbidi_fetch_log(p, callback, context, e); });
}

int RequestFacade::SendTestPrint(TestPrintId id) {
    if (Demo()) return 0;
    int code = 0;
    // The job goes through the resource sender rather than Run, so the latest-unanswered state and
    // the marks are left as they were.
    ui::RunWhileRepainting(
        [&] { code = QzBidi::SendResourceJob(printerName_.c_str(), static_cast<std::uint16_t>(id)); });
    return code;
}

int RequestFacade::WriteHeadSerial(const std::u16string& serial) {
    if (Demo()) return 0;
    const std::string utf8 = QzBidi::WideToUtf8(serial.c_str());
    // The head is taken from the head-replacement procedure's state before the exchange starts, so
    // the call uses the head selected at that moment.
    const HeadChoice head = vRating_.current;
    return Write(Setting::HeadSerial, [&](qzbidi_printer_tag* p, qzbidi_error_tag* e) {
        qzbidi_set_head_serial_number(p, HeadGroupOf(head), HeadFlagOf(head), utf8.c_str(), e);
    });
}

int RequestFacade::WriteHeadVRating(int rating) {
    if (Demo()) return 0;
    const HeadChoice head = vRating_.current;
    return Write(Setting::HeadVRating, [&](qzbidi_printer_tag* p, qzbidi_error_tag* e) {
        qzbidi_set_head_v_rating(p, HeadGroupOf(head), HeadFlagOf(head), rating, e);
    });
}

namespace {
// The colour adjustment's head group: the colour heads, or the FF heads.
int ColorAdjustGroup(HeadChoice head) { return head == 0 || head == 1 ? 0 : 2; }
}  // namespace

int RequestFacade::WriteColorAdjust(std::int8_t a, std::int8_t b) {
    if (Demo()) return 0;
    // Heads 0 and 1 go to group 0, every other head to group 2; a reset uses the same mapping.
    const int group = ColorAdjustGroup(color_.current);
    return Write(Setting::ColorAdjust, [&](qzbidi_printer_tag* p, qzbidi_error_tag* e) { qzbidi_set_color_adjustment(p, group, a, b, e); });
}

int RequestFacade::ResetColorAdjust() {
    // The done flag is cleared before the demo check and the request, so it is cleared in demo
    // mode and when the request fails.
    Clear(color_);
    if (Demo()) return 0;
    const int group = ColorAdjustGroup(color_.current);
    return Write(Setting::ColorAdjust, [&](qzbidi_printer_tag* p, qzbidi_error_tag* e) { qzbidi_reset_color_adjustment(p, group, e); });
}

namespace {
// The calls of each head group: colour, white, FF.
using ResetByFlagCall = void (*)(qzbidi_printer_tag*, int, int, qzbidi_error_tag*);
using SetPositionCall = void (*)(qzbidi_printer_tag*, int, std::int8_t, qzbidi_error_tag*);
using ResetCall = void (*)(qzbidi_printer_tag*, int, qzbidi_error_tag*);
// Indexed by GroupOf, so each group number must be 0, 1 or 2 in the order colour, white, FF.
constexpr ResetByFlagCall kResetFiring[] = {qzbidi_reset_firing_adjustment_color,
                                            qzbidi_reset_firing_adjustment_white, qzbidi_reset_firing_adjustment_ff};
constexpr SetPositionCall kSetSamePosition[] = {qzbidi_set_same_color_position_color,
                                                qzbidi_set_same_color_position_white,
                                                qzbidi_set_same_color_position_ff};
constexpr ResetCall kResetSamePosition[] = {qzbidi_reset_same_color_position_color,
                                            qzbidi_reset_same_color_position_white,
                                            qzbidi_reset_same_color_position_ff};
}  // namespace

int RequestFacade::WriteFiring(int a, int b, int c, int d) {
    if (Demo()) return 0;
    const HeadChoice head = fire_.current;
    // The printer counts in half steps and takes the values as d, b, a, c,
    // whatever the head.
    const auto halfSteps = [](int value) { return Byte(2 * value); };
    return Write(Setting::Firing, [&](qzbidi_printer_tag* p, qzbidi_error_tag* e) {
        qzbidi_set_firing_adjustment(p, GroupOf(head), HeadFlagOf(head), kMode, halfSteps(d), halfSteps(b),
                                     halfSteps(a), halfSteps(c), e);
    });
}

int RequestFacade::ResetFiring() {
    // As with the other resets, the done flag goes before the request.
    Clear(fire_);
    if (Demo()) return 0;
    const HeadChoice head = fire_.current;
    return Write(Setting::Firing, [&](qzbidi_printer_tag* p, qzbidi_error_tag* e) {
        kResetFiring[GroupOf(head)](p, HeadFlagOf(head), kMode, e);
    });
}

int RequestFacade::WriteAlignment(int first, int second) {
    if (Demo()) return 0;
    // A colour head chooses the white-colour pair and any other head the white-FF pair; the reset
    // below chooses the same way.
    const auto set = IsColorHead(pos_.current) ? qzbidi_set_white_color_alignment : qzbidi_set_white_ff_alignment;
    const int code = Write(Setting::Alignment, [&](qzbidi_printer_tag* p, qzbidi_error_tag* e) {
        set(p, kMode, Byte(2 * second), Byte(2 * first), e);
    });
    // What an unanswered write was sent on, to tell later whether it was
    // taken: the offsets of the pair last read (the page reads them first).
    if (code == 0) {
        // An answered write leaves no pending one, while other failures keep any earlier pending
        // write.
        alignmentUnanswered_.reset();
    } else if (qzbidi_error_kind_of(code) == QZBIDI_KIND_UNANSWERED && alignmentRead_ &&
               alignmentRead_->colourPair == IsColorHead(pos_.current)) {
        // The baseline is recorded only when a read of the same pair exists; otherwise
        // EarlierAlignmentTaken has nothing to compare and returns false.
        alignmentUnanswered_ = alignmentRead_;
    }
    return code;
}

int RequestFacade::ResetAlignment() {
    Clear(pos_);
    if (Demo()) return 0;
    const auto reset =
        IsColorHead(pos_.current) ? qzbidi_reset_white_color_alignment : qzbidi_reset_white_ff_alignment;
    const int code = Write(Setting::Alignment, [&](qzbidi_printer_tag* p, qzbidi_error_tag* e) { reset(p, kMode, e); });
    // A reset the printer may have made leaves no earlier write to add up.
    if (code == 0 || qzbidi_error_kind_of(code) == QZBIDI_KIND_UNANSWERED) alignmentUnanswered_.reset();
    return code;
}

int RequestFacade::WriteSamePosition(int x) {
    if (Demo()) return 0;
    // The group comes from the same-colour procedure's head, and x goes out as one byte without
    // doubling.
    const SetPositionCall set = kSetSamePosition[GroupOf(same_.current)];
    return Write(Setting::SamePosition, [&](qzbidi_printer_tag* p, qzbidi_error_tag* e) { set(p, kMode, Byte(x), e); });
}

int RequestFacade::ResetSamePosition() {
    Clear(same_);
    if (Demo()) return 0;
    const ResetCall reset = kResetSamePosition[GroupOf(same_.current)];
    return Write(Setting::SamePosition, [&](qzbidi_printer_tag* p, qzbidi_error_tag* e) { reset(p, kMode, e); });
}

int RequestFacade::ResetPlatenRolling() {
    if (Demo()) return 0;
    return Write(Setting::PlatenRolling, [&](qzbidi_printer_tag* p, qzbidi_error_tag* e) { qzbidi_reset_platen_rolling(p, e); });
}

int RequestFacade::WritePlatenRolling(std::int8_t a, std::int8_t b) {
    if (Demo()) return 0;
    // The printer takes the reverse value first.
    return Write(Setting::PlatenRolling, [&](qzbidi_printer_tag* p, qzbidi_error_tag* e) { qzbidi_set_platen_rolling(p, b, a, e); });
}

int RequestFacade::WritePlatenRollingFinal(std::int8_t first, std::int8_t second, std::int8_t third,
                                           std::int8_t fourth) {
    if (Demo()) return 0;
    return Write(Setting::PlatenRolling, [&](qzbidi_printer_tag* p, qzbidi_error_tag* e) {
        // Unlike the two-value write, these go out in the order given.
        qzbidi_set_platen_rolling_final(p, first, second, third, fourth, e);
    });
}

int RequestFacade::WriteCirculationSchedule(int count, std::span<const int> times, std::span<const int> longFlags) {
    if (Demo()) return 0;
    // A bad count returns before any request, so no printer is opened and the latest-unanswered
    // state is not touched.
    if (count < 0 || count > kMaxCirculationEntries || static_cast<std::size_t>(count) > times.size() ||
        static_cast<std::size_t>(count) > longFlags.size()) {
        return QZBIDI_ERROR_INVALID_PARAMETER;
    }
    qzbidi_circulation_schedule_tag schedule{};
    schedule.count = static_cast<std::uint8_t>(count);
    for (int i = 0; i < count; ++i) {
        // Each time is hour times 256 plus minute: 1822 gives hour 7 and minute 30.
        schedule.entries[i].hour = static_cast<std::uint8_t>(times[i] / 256);
        schedule.entries[i].minute = static_cast<std::uint8_t>(times[i] % 256);
        // A nonzero long flag sends mode 2 and zero sends mode 1.
        schedule.entries[i].mode = longFlags[i] != 0 ? 2 : 1;
    }
    return Write(Setting::Circulation, [&](qzbidi_printer_tag* p, qzbidi_error_tag* e) { qzbidi_set_circulation_schedule(p, &schedule, e); });
}

int RequestFacade::WriteHumidSchedule(int count, std::span<const int> starts, std::span<const int> ends) {
    if (Demo()) return 0;
    // At most eight entries are accepted here.
    if (count < 0 || count > 8 || static_cast<std::size_t>(count) > starts.size() ||
        static_cast<std::size_t>(count) > ends.size()) {
        return QZBIDI_ERROR_INVALID_PARAMETER;
    }
    // Each hour and minute is the low byte of its field: -1 ("not set")
    // goes out as 255 and 255.
    const auto hour = [](int time) { return static_cast<std::uint8_t>((time >> 8) & 0xFF); };
    const auto minute = [](int time) { return static_cast<std::uint8_t>(time & 0xFF); };
    qzbidi_humidification_schedule_tag schedule{};
    schedule.count = static_cast<std::uint8_t>(count);
    for (int i = 0; i < count; ++i) {
        qzbidi_humidification_entry_tag& entry = schedule.entries[i];
        // Each entry's day is its index in the arrays given.
        entry.day = i;
        entry.start_hour = hour(starts[i]);
        entry.start_minute = minute(starts[i]);
        entry.end_hour = hour(ends[i]);
        entry.end_minute = minute(ends[i]);
    }
    return Write(Setting::HumidSchedule, 
        [&](qzbidi_printer_tag* p, qzbidi_error_tag* e) { qzbidi_set_humidification_schedule(p, &schedule, e); });
}

int RequestFacade::WriteHumidStopOption(int option) {
    // The option is kept before the request, as with the IP method and host name.
    humidStopOption_ = option;
    if (Demo()) return 0;
    return Write(Setting::HumidStop, [&](qzbidi_printer_tag* p, qzbidi_error_tag* e) { qzbidi_set_humidification_stop(p, option, e); });
}

}  // namespace servicetool
