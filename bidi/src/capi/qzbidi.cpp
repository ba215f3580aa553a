// The flat C interface. Every request function has three levels: the entry
// (a null handle is {1000, "printer"} and nothing else is looked at), the
// guarded call (record reset, exceptions turned into codes), and the
// operation of the library. A non-zero status word of a setting operation is
// thrown here, so that it reaches the record with a null message.
#include "bidi/qzbidi.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "bidi/error.h"
#include "bidi/firmware_requests.h"
#include "bidi/log_download.h"
#include "bidi/printer.h"
#include "bidi/printer_info.h"
#include "bidi/requests.h"
#include "bidi/schedules.h"

// Wraps a library Printer in an opaque handle that the caller opens with qzbidi_open_printer and
// frees with qzbidi_close_printer, and forwards each request function to one library operation
// through a few helpers. Setting passes the handle's printer as a const reference and turns a
// non-zero status word into the error record. Text copies the returned string into malloc memory
// that the caller frees with qzbidi_free_string. A parameter block comes back as a new record
// whose bytes live in a hidden storage object until qzbidi_free_parameter_block. Head groups,
// flags and modes given as int are cut to one byte, and the named colour, white and FF functions
// fix the group and reorder the four firing values.
struct qzbidi_printer_tag {
    std::unique_ptr<QzBidi::Printer> printer;
};

namespace {

using QzBidi::Error;
using QzBidi::Printer;

// The message a null handle leaves in the record, naming the argument at fault;
// kPrinterNameArgument does the same for a null name in qzbidi_open_printer.
constexpr char kPrinterArgument[] = "printer";
constexpr char kPrinterNameArgument[] = "printer_name";

// Head group, head flag and mode arrive as int and are cut to their low byte.
constexpr std::uint8_t Low8(int v) { return static_cast<std::uint8_t>(v); }

// The group byte the named colour, white and FF functions send; the generic functions send the
// caller's group cut to its low byte instead, e.g. 258 becomes 2, the same byte as kFf.
enum Group : std::uint8_t { kColor = 0, kWhite = 1, kFf = 2 };

// True when the handle is null, after writing {invalid parameter, "printer"} to the record if one
// was given; the caller then returns its own failure value without calling the library.
bool NullHandle(const qzbidi_printer_tag* printer, qzbidi_error_tag* error) {
    if (printer != nullptr) return false;
    if (error != nullptr) *error = {QZBIDI_ERROR_INVALID_PARAMETER, kPrinterArgument};
    return true;
}

// Zero passes; any other word is thrown as an Error whose code is the word read as signed 32-bit,
// so 0x80000001 arrives as -2147483647.
void ThrowStatus(std::uint32_t status) {
    if (status != 0) throw Error(static_cast<std::int32_t>(status));
}

// A setting function: the operation returns the status word.
template <class Op>
void Setting(qzbidi_printer_tag* printer, qzbidi_error_tag* error, Op&& op) {
    if (NullHandle(printer, error)) return;
    // The operation's status word goes straight to ThrowStatus and nothing is returned, so only
    // the record tells success from failure.
    QzBidi::GuardedCall(error, [&] { ThrowStatus(op(static_cast<const Printer&>(*printer->printer))); });
}

// A copy of the text up to its first zero byte, from malloc.
char* HeapText(const std::string& text) {
    // strlen stops at the first zero byte, so text holding an embedded zero is cut there: "ab", a
    // zero byte and "cd" give a 3-byte block holding "ab" and its terminator.
    const std::size_t length = std::strlen(text.c_str());
    auto* out = static_cast<char*>(std::malloc(length + 1));
    // A failed allocation throws bad_alloc, so it is reported through the record like any other
    // exception instead of passing a null string off as a result.
    if (out == nullptr) throw std::bad_alloc();
    std::memcpy(out, text.c_str(), length);
    out[length] = '\0';
    return out;
}

// A function returning text.
template <class Op>
char* Text(qzbidi_printer_tag* printer, qzbidi_error_tag* error, Op&& op) {
    if (NullHandle(printer, error)) return nullptr;
    // nullptr is the value given for the failing case; on success the caller owns the malloc block
    // and frees it with qzbidi_free_string.
    return QzBidi::GuardedCall(error, static_cast<char*>(nullptr),
                               [&] { return HeapText(op(static_cast<const Printer&>(*printer->printer))); });
}

// Sends the four values in the order given with the reset flag false; mode and head flag are cut
// to their low byte here, while the group already is a byte.
void SetFiring(qzbidi_printer_tag* printer, std::uint8_t group, int headFlag, int mode,
               std::array<std::int8_t, 4> values, qzbidi_error_tag* error) {
    Setting(printer, error, [&](const Printer& p) {
        return QzBidi::FiringAdjustment(p, Low8(mode), group, Low8(headFlag), false, values);
    });
}

void ResetFiring(qzbidi_printer_tag* printer, Group group, int headFlag, int mode, qzbidi_error_tag* error) {
    Setting(printer, error, [&](const Printer& p) {
        // Reset: the flag is true and the values are all zero, as {} value-initialises the array.
        return QzBidi::FiringAdjustment(p, Low8(mode), group, Low8(headFlag), true, {});
    });
}

// reset chooses between setting position x and restoring it; the reset functions pass x as 0.
void SameColor(qzbidi_printer_tag* printer, Group group, bool reset, int mode, std::int8_t x,
               qzbidi_error_tag* error) {
    Setting(printer, error,
            [&](const Printer& p) { return QzBidi::SameColorPosition(p, reset, Low8(mode), group, x); });
}

// What the parameter-block record's storage points to.
struct BlockStorage {
    // Owns the block's bytes so that the C record can point into them; the buffer stays where it
    // is because the storage is not touched again until it is deleted.
    std::vector<std::uint8_t> bytes;
};

}  // namespace

extern "C" {

qzbidi_printer_tag* qzbidi_open_printer(const char* printer_name, qzbidi_error_tag* error) {
    // A null name writes {invalid parameter, "printer_name"} and returns null without opening
    // anything.
    if (printer_name == nullptr) {
        if (error != nullptr) *error = {QZBIDI_ERROR_INVALID_PARAMETER, kPrinterNameArgument};
        return nullptr;
    }
    return QzBidi::GuardedCall(error, static_cast<qzbidi_printer_tag*>(nullptr), [&] {
        // The handle stays under unique_ptr until FromName has succeeded, so a throw from the
        // lookup frees it; on success the caller owns the handle.
        auto handle = std::make_unique<qzbidi_printer_tag>();
        handle->printer = QzBidi::SystemPrinter::FromName(std::string(printer_name));
        return handle.release();
    });
}

// Deleting the handle destroys its Printer through the unique_ptr; a null handle does nothing, as
// delete of null is a no-op.
void qzbidi_close_printer(qzbidi_printer_tag* printer) { delete printer; }

// Frees text from the Text-based getters; null is accepted, as free of null does nothing.
void qzbidi_free_string(char* text) { std::free(text); }

// A null block is ignored. The storage goes first, freeing the bytes that data points to, then the
// record itself.
void qzbidi_free_parameter_block(qzbidi_parameter_block_tag* block) {
    if (block == nullptr) return;
    delete static_cast<BlockStorage*>(block->storage);
    delete block;
}

char* qzbidi_get_printer_information(qzbidi_printer_tag* printer, qzbidi_error_tag* error) {
    return Text(printer, error, [](const Printer& p) {
        const QzBidi::PrinterInformation info = QzBidi::GetPrinterInformation(p);
        // The status inside the answer is checked before conversion, so a failed read gives null
        // text and puts its status in the record instead of becoming JSON.
        ThrowStatus(info.status);
        return QzBidi::PrinterInformationToJson(info);
    });
}

int qzbidi_get_ip_address_method(qzbidi_printer_tag* printer, qzbidi_error_tag* error) {
    // 0 is returned both for a null handle and as the failure value given to GuardedCall, so only
    // the record tells a failure from a method value of 0.
    if (NullHandle(printer, error)) return 0;
    return QzBidi::GuardedCall(error, 0, [&] {
        const QzBidi::IpAddressMethodAnswer answer = QzBidi::GetIpAddressMethod(*printer->printer);
        ThrowStatus(answer.status);
        // The answer's status is checked first, so the method field of a failed read is never
        // returned.
        return static_cast<int>(answer.method);
    });
}

void qzbidi_set_ip_address_method(qzbidi_printer_tag* printer, int method, qzbidi_error_tag* error) {
    // method goes to the library unchanged; no range check is made here.
    Setting(printer, error, [&](const Printer& p) { return QzBidi::SetIpAddressMethod(p, method); });
}

void qzbidi_set_ip_settings(qzbidi_printer_tag* printer, const qzbidi_ip_settings_tag* settings,
                            qzbidi_error_tag* error) {
    // The settings record is dereferenced here and passed on whole, so the pointer must point to a
    // filled record.
    Setting(printer, error, [&](const Printer& p) { return QzBidi::SetIpSettings(p, *settings); });
}

char* qzbidi_get_host_name(qzbidi_printer_tag* printer, qzbidi_error_tag* error) {
    return Text(printer, error, [](const Printer& p) { return QzBidi::GetHostName(p); });
}

void qzbidi_set_host_name(qzbidi_printer_tag* printer, const char* host_name, qzbidi_error_tag* error) {
    // host_name is handed on as the caller's pointer; no check of it is made here.
    Setting(printer, error, [&](const Printer& p) { return QzBidi::SetHostName(p, host_name); });
}

void qzbidi_set_clock(qzbidi_printer_tag* printer, int64_t time, qzbidi_error_tag* error) {
    // time is passed through as a 64-bit value with no conversion here.
    Setting(printer, error, [&](const Printer& p) { return QzBidi::SetClock(p, time); });
}

void qzbidi_set_circulation_schedule(qzbidi_printer_tag* printer, const qzbidi_circulation_schedule_tag* schedule,
                                     qzbidi_error_tag* error) {
    // The schedule pointer is dereferenced here, so it must point to a filled record.
    Setting(printer, error, [&](const Printer& p) { return QzBidi::SetCirculationSchedule(p, *schedule); });
}

char* qzbidi_get_circulation_schedule(qzbidi_printer_tag* printer, qzbidi_error_tag* error) {
    return Text(printer, error, [](const Printer& p) { return QzBidi::GetCirculationSchedule(p); });
}

void qzbidi_set_humidification_schedule(qzbidi_printer_tag* printer,
                                        const qzbidi_humidification_schedule_tag* schedule,
                                        qzbidi_error_tag* error) {
    Setting(printer, error, [&](const Printer& p) { return QzBidi::SetHumidificationSchedule(p, *schedule); });
}

char* qzbidi_get_humidification_schedule(qzbidi_printer_tag* printer, qzbidi_error_tag* error) {
    return Text(printer, error, [](const Printer& p) { return QzBidi::GetHumidificationSchedule(p); });
}

void qzbidi_set_humidification_stop(qzbidi_printer_tag* printer, int option, qzbidi_error_tag* error) {
    Setting(printer, error, [&](const Printer& p) { return QzBidi::SetHumidificationStop(p, option); });
}

int qzbidi_get_humidification_stop(qzbidi_printer_tag* printer, qzbidi_error_tag* error) {
    // Same shape as qzbidi_get_ip_address_method: the status is checked before option is read, and
    // 0 is the value for a failure.
    if (NullHandle(printer, error)) return 0;
    return QzBidi::GuardedCall(error, 0, [&] {
        const QzBidi::HumidificationStopAnswer answer = QzBidi::GetHumidificationStop(*printer->printer);
        ThrowStatus(answer.status);
        return static_cast<int>(answer.option);
    });
}

void qzbidi_fetch_log(qzbidi_printer_tag* printer, qzbidi_log_callback callback, void* context,
                      qzbidi_error_tag* error) {
    if (NullHandle(printer, error)) return;
    QzBidi::GuardedCall(error, [&] {
        // A Bidi object is built over the handle's printer for this call only and is destroyed
        // when the call ends.
        QzBidi::Bidi bidi(*printer->printer);
        // Each chunk goes to the caller's callback with its context pointer, and the callback's
        // return value goes back to FetchLog unchanged.
        bidi.FetchLog([callback, context](const unsigned char* data, std::size_t length) {
            return callback(context, data, length);
        });
    });
}

qzbidi_parameter_block_tag* qzbidi_get_parameter_block(qzbidi_printer_tag* printer, int block_id,
                                                       qzbidi_error_tag* error) {
    if (NullHandle(printer, error)) return nullptr;
    return QzBidi::GuardedCall(error, static_cast<qzbidi_parameter_block_tag*>(nullptr), [&] {
        QzBidi::ParameterBlock block =
            QzBidi::GetParameterBlock(*printer->printer, static_cast<std::uint32_t>(block_id));
        auto storage = std::make_unique<BlockStorage>();
        // Moving the vector keeps its buffer, so the block's bytes are not copied.
        storage->bytes = std::move(block.data);
        auto record = std::make_unique<qzbidi_parameter_block_tag>();
        record->value1 = block.value1;
        record->value2 = block.value2;
        record->length = storage->bytes.size();
        // An empty block gives a null data pointer and length 0, never a pointer into an empty
        // vector.
        record->data = storage->bytes.empty() ? nullptr : storage->bytes.data();
        // Both objects stay under unique_ptr until every field is set, so nothing leaks if a step
        // throws; the caller frees both with qzbidi_free_parameter_block.
        record->storage = storage.release();
        return record.release();
    });
}

void qzbidi_set_head_serial_number(qzbidi_printer_tag* printer, int head_group, int head_flag, const char* serial,
                                   qzbidi_error_tag* error) {
    Setting(printer, error, [&](const Printer& p) {
        // Head group and flag are cut to their low byte; serial is passed on as the caller's
        // pointer.
        return QzBidi::SetHeadSerialNumber(p, Low8(head_group), Low8(head_flag), serial);
    });
}

void qzbidi_set_head_v_rating(qzbidi_printer_tag* printer, int head_group, int head_flag, int rating,
                              qzbidi_error_tag* error) {
    Setting(printer, error, [&](const Printer& p) {
        // rating stays a full int; only group and flag are cut.
        return QzBidi::SetHeadVRating(p, Low8(head_group), Low8(head_flag), rating);
    });
}

void qzbidi_set_color_adjustment(qzbidi_printer_tag* printer, int head_group, int8_t value, int8_t second_value,
                                 qzbidi_error_tag* error) {
    Setting(printer, error, [&](const Printer& p) {
        // Reset flag false with both values; the reset function below sends the flag true with
        // zeros.
        return QzBidi::ColorAdjustment(p, Low8(head_group), false, value, second_value);
    });
}

void qzbidi_reset_color_adjustment(qzbidi_printer_tag* printer, int head_group, qzbidi_error_tag* error) {
    Setting(printer, error,
            [&](const Printer& p) { return QzBidi::ColorAdjustment(p, Low8(head_group), true, 0, 0); });
}

void qzbidi_set_white_color_alignment(qzbidi_printer_tag* printer, int mode, int8_t x, int8_t y,
                                      qzbidi_error_tag* error) {
    // mode is cut to a byte; x and y already are signed bytes.
    Setting(printer, error, [&](const Printer& p) { return QzBidi::WhiteColorAlignment(p, false, Low8(mode), x, y); });
}

void qzbidi_reset_white_color_alignment(qzbidi_printer_tag* printer, int mode, qzbidi_error_tag* error) {
    Setting(printer, error, [&](const Printer& p) { return QzBidi::WhiteColorAlignment(p, true, Low8(mode), 0, 0); });
}

void qzbidi_set_white_ff_alignment(qzbidi_printer_tag* printer, int mode, int8_t x, int8_t y,
                                   qzbidi_error_tag* error) {
    Setting(printer, error, [&](const Printer& p) { return QzBidi::WhiteFfAlignment(p, false, Low8(mode), x, y); });
}

void qzbidi_reset_white_ff_alignment(qzbidi_printer_tag* printer, int mode, qzbidi_error_tag* error) {
    Setting(printer, error, [&](const Printer& p) { return QzBidi::WhiteFfAlignment(p, true, Low8(mode), 0, 0); });
}

// The colour heads take P1-P4 as bytes P4, P2, P1, P3; the white and FF heads
// as P1, P4, P3, P2.
void qzbidi_set_firing_adjustment_color(qzbidi_printer_tag* printer, int head_flag, int mode, int8_t p1, int8_t p2,
                                        int8_t p3, int8_t p4, qzbidi_error_tag* error) {
    // With p1=1, p2=2, p3=3, p4=4 the bytes go out as 4, 2, 1, 3.
    SetFiring(printer, kColor, head_flag, mode, {p4, p2, p1, p3}, error);
}

void qzbidi_set_firing_adjustment_white(qzbidi_printer_tag* printer, int head_flag, int mode, int8_t p1, int8_t p2,
                                        int8_t p3, int8_t p4, qzbidi_error_tag* error) {
    // With p1=1 to p4=4 the bytes go out as 1, 4, 3, 2; the FF function below uses the same order.
    SetFiring(printer, kWhite, head_flag, mode, {p1, p4, p3, p2}, error);
}

void qzbidi_set_firing_adjustment_ff(qzbidi_printer_tag* printer, int head_flag, int mode, int8_t p1, int8_t p2,
                                     int8_t p3, int8_t p4, qzbidi_error_tag* error) {
    SetFiring(printer, kFf, head_flag, mode, {p1, p4, p3, p2}, error);
}

void qzbidi_set_firing_adjustment(qzbidi_printer_tag* printer, int head_group, int head_flag, int mode, int8_t first,
                                  int8_t second, int8_t third, int8_t fourth, qzbidi_error_tag* error) {
    // No reordering here: the values go out as given, so for group 0 the caller must already have
    // put them in the colour order P4, P2, P1, P3.
    SetFiring(printer, Low8(head_group), head_flag, mode, {first, second, third, fourth}, error);
}

void qzbidi_reset_firing_adjustment_color(qzbidi_printer_tag* printer, int head_flag, int mode,
                                          qzbidi_error_tag* error) {
    // Mode and head flag still choose what is reset; only the four values are fixed at zero.
    ResetFiring(printer, kColor, head_flag, mode, error);
}

void qzbidi_reset_firing_adjustment_white(qzbidi_printer_tag* printer, int head_flag, int mode,
                                          qzbidi_error_tag* error) {
    ResetFiring(printer, kWhite, head_flag, mode, error);
}

void qzbidi_reset_firing_adjustment_ff(qzbidi_printer_tag* printer, int head_flag, int mode,
                                       qzbidi_error_tag* error) {
    ResetFiring(printer, kFf, head_flag, mode, error);
}

void qzbidi_set_same_color_position_color(qzbidi_printer_tag* printer, int mode, int8_t x, qzbidi_error_tag* error) {
    // The group is fixed per function; the reset variants below send x as 0 with the reset flag
    // true.
    SameColor(printer, kColor, false, mode, x, error);
}

void qzbidi_set_same_color_position_white(qzbidi_printer_tag* printer, int mode, int8_t x, qzbidi_error_tag* error) {
    SameColor(printer, kWhite, false, mode, x, error);
}

void qzbidi_set_same_color_position_ff(qzbidi_printer_tag* printer, int mode, int8_t x, qzbidi_error_tag* error) {
    SameColor(printer, kFf, false, mode, x, error);
}

void qzbidi_reset_same_color_position_color(qzbidi_printer_tag* printer, int mode, qzbidi_error_tag* error) {
    SameColor(printer, kColor, true, mode, 0, error);
}

void qzbidi_reset_same_color_position_white(qzbidi_printer_tag* printer, int mode, qzbidi_error_tag* error) {
    SameColor(printer, kWhite, true, mode, 0, error);
}

void qzbidi_reset_same_color_position_ff(qzbidi_printer_tag* printer, int mode, qzbidi_error_tag* error) {
    SameColor(printer, kFf, true, mode, 0, error);
}

void qzbidi_set_platen_rolling(qzbidi_printer_tag* printer, int8_t rvs, int8_t fwd, qzbidi_error_tag* error) {
    // rvs and fwd are sent in that order with reset false; the reset function sends zeros with
    // reset true.
    Setting(printer, error, [&](const Printer& p) { return QzBidi::PlatenRolling(p, false, rvs, fwd); });
}

void qzbidi_reset_platen_rolling(qzbidi_printer_tag* printer, qzbidi_error_tag* error) {
    Setting(printer, error, [&](const Printer& p) { return QzBidi::PlatenRolling(p, true, 0, 0); });
}

void qzbidi_set_platen_rolling_final(qzbidi_printer_tag* printer, int8_t first, int8_t second, int8_t third,
                                     int8_t fourth, qzbidi_error_tag* error) {
    // The four values go out in the order given; this setting has no reset form.
    Setting(printer, error,
            [&](const Printer& p) { return QzBidi::SetPlatenRollingFinal(p, {first, second, third, fourth}); });
}

bool qzbidi_get_printer_status(qzbidi_printer_tag* printer, qzbidi_error_tag* error) {
    if (NullHandle(printer, error)) return false;
    return QzBidi::GuardedCall(error, false, [&] {
        // True only when the status word is 0; any other word becomes the record's code and false
        // comes back.
        ThrowStatus(QzBidi::GetPrinterStatus(*printer->printer));
        return true;
    });
}

void qzbidi_update_firmware(qzbidi_printer_tag* printer, const qzbidi_firmware_part_tag* parts, uint64_t count,
                            qzbidi_error_tag* error) {
    if (NullHandle(printer, error)) return;
    // parts and count are handed on unchanged; count is not checked against parts here.
    QzBidi::GuardedCall(error, [&] { QzBidi::UpdateFirmware(*printer->printer, parts, count); });
}

char* qzbidi_get_firmware_versions(qzbidi_printer_tag* printer, qzbidi_error_tag* error) {
    return Text(printer, error, [](const Printer& p) { return QzBidi::GetFirmwareVersions(p); });
}

}  // extern "C"
