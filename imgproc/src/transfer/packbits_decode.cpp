#include "transfer/packbits_decode.h"

#include <algorithm>
#include <cstddef>

namespace rasterprep::transfer {

bool DecodePackBits(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
    std::size_t i = 0;
    std::size_t o = 0;
    while (i < in.size()) {
        const auto control = static_cast<std::int8_t>(in[i++]);
        if (control >= 0) {
            const std::size_t count = static_cast<std::size_t>(control) + 1;
            if (count > in.size() - i || count > out.size() - o) return false;
            std::copy_n(in.begin() + static_cast<std::ptrdiff_t>(i), count,
                        out.begin() + static_cast<std::ptrdiff_t>(o));
            i += count;
            o += count;
        } else {
            const std::size_t count = control == -128 ? 129 : static_cast<std::size_t>(1 - control);
            if (i == in.size() || count > out.size() - o) return false;
            std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(o), count, in[i++]);
            o += count;
        }
    }
    return o == out.size();
}

}  // namespace rasterprep::transfer
