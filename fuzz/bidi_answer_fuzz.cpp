// Printer answers are outside input: every answer decoder and the log chunk
// handler run over any bytes and must fail only with the library's own
// errors (or, for a document with a text that is not UTF-8, the JSON
// library's, which the C layer reports as -1).
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "bidi/command.h"
#include "bidi/error.h"
#include "bidi/firmware_requests.h"
#include "bidi/log_download.h"
#include "bidi/printer_info.h"
#include "bidi/requests.h"
#include "bidi/schedules.h"

namespace {

using namespace QzBidi;

template <class Fn>
void Guarded(Fn&& fn) {
    try {
        fn();
    } catch (const Error&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> payload(data, size);
    Guarded([&] { DecodeIpAddressMethod(payload); });
    Guarded([&] { DecodeHostName(payload); });
    Guarded([&] { DecodeHumidificationStop(payload); });
    Guarded([&] { CirculationScheduleToJson(DecodeCirculationSchedule(payload).schedule); });
    Guarded([&] { HumidificationScheduleToJson(DecodeHumidificationSchedule(payload).schedule); });
    Guarded([&] {
        const PrinterInformation info = DecodePrinterInformation(payload);
        try {
            PrinterInformationToJson(info);
        } catch (const Error&) {
            throw;
        } catch (const std::exception&) {
            // Not UTF-8: the C layer's -1.
        }
    });
    Guarded([&] { DecodeParameterBlock(payload); });
    Guarded([&] { FirmwareVersionsToJson(DecodeFirmwareVersions(payload)); });
    (void)WordSum(payload);

    // The log handler: the input split into chunk items at every 0xFE byte,
    // each handed over in turn.
    std::size_t delivered = 0;
    LogAssembler assembler([&](const unsigned char*, std::size_t length) {
        delivered += length;
        return true;
    });
    Guarded([&] {
        std::size_t from = 0;
        for (std::size_t i = 0; i <= size; ++i) {
            if (i == size || data[i] == 0xFE) {
                Command item{6, std::vector<std::uint8_t>(data + from, data + i)};
                assembler.Handle(item);
                from = i + 1;
            }
        }
    });
    return 0;
}
