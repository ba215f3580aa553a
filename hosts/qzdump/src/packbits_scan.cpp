/*
 * Walks the runs one control byte at a time without expanding them. It adds each run's decoded
 * length and keeps the first and last decoded byte. It stops at the first run the data cannot
 * finish.
 */
#include "packbits_scan.h"

#include <cstddef>

namespace jobdump {

PackBitsScan ScanPackBits(std::span<const std::uint8_t> data) {
    PackBitsScan scan;
    auto take = [&scan](std::uint8_t first, std::uint8_t last, std::size_t count) {
        if (scan.decoded == 0) scan.first = first;
        scan.last = last;
        scan.decoded += count;
    };
    std::size_t i = 0;
    while (i < data.size()) {
        const auto control = static_cast<std::int8_t>(data[i++]);
        if (control >= 0) {
            const std::size_t count = static_cast<std::size_t>(control) + 1;
            // Compares against the bytes left, not i + count, so the test cannot overflow; control
            // 4 with 3 bytes left marks the scan incomplete.
            if (count > data.size() - i) {
                scan.complete = false;
                break;
            }
            take(data[i], data[i + count - 1], count);
            i += count;
        } else {
            if (i == data.size()) {
                scan.complete = false;
                break;
            }
            // 1 - control turns -3 into 4 copies; -128 is special-cased to 129.
            const std::size_t count = control == -128 ? 129 : static_cast<std::size_t>(1 - control);
            take(data[i], data[i], count);
            ++i;
        }
    }
    return scan;
}

}  // namespace jobdump
