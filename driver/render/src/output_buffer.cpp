#include "output_buffer.h"

#include <cstring>

namespace drvrender {

bool OutputBuffer::Send(win::HANDLE printer, std::uint32_t size) {
    win::DWORD written = 0;
    return writer_(printer, buffer_, size, &written) != 0 && written == size;
}

// Held bytes of another printer go to that printer first, or are dropped.
void OutputBuffer::Settle(win::HANDLE printer) {
    if (count_ != 0 && printer != printer_) {
        Send(printer_, count_);
        count_ = 0;
    }
    printer_ = printer;
}

win::BOOL OutputBuffer::Write(win::HANDLE printer, const void* data, win::DWORD length,
                              win::DWORD* written) {
    if (written != nullptr) *written = 0;
    if (data == nullptr && length == 0) {
        if (count_ == 0) return 1;
        const bool ok = Send(printer_, count_);
        count_ = 0;
        return ok ? 1 : 0;
    }
    if (data == nullptr) return 0;
    Settle(printer);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    win::DWORD left = length;
    while (left >= kSize - count_) {
        const std::uint32_t before = count_;
        const std::uint32_t take = kSize - count_;
        std::memcpy(buffer_ + count_, bytes, take);
        if (!Send(printer_, kSize)) {
            count_ = before;
            return 0;
        }
        count_ = 0;
        bytes += take;
        left -= take;
    }
    std::memcpy(buffer_ + count_, bytes, left);
    count_ += left;
    if (written != nullptr) *written = length;
    return 1;
}

void OutputBuffer::Release(win::HANDLE printer) {
    if (count_ == 0 || printer != printer_) return;
    Send(printer_, count_);
    count_ = 0;
}

}  // namespace drvrender
