// The plug-in's buffered spool output: 2048-byte writes to the spooler.
//
// The held bytes belong to the printer handle they were written for: before a
// write for another handle, and when that handle's PDEV is disabled, they go
// to their own printer (and are dropped when that fails), so they never open
// another job.
#pragma once

#include <cstdint>

#include "platform/spooler.h"

namespace drvrender {

class OutputBuffer {
public:
    static constexpr std::uint32_t kSize = 2048;
    using Writer = win::BOOL (*)(win::HANDLE printer, const void* data, win::DWORD size,
                                 win::DWORD* written);

    explicit OutputBuffer(Writer writer = &win::WritePrinter) : writer_(writer) {}

    // With data null and length 0: empties the buffer. Otherwise collects the
    // bytes, writing every full buffer. TRUE with `written` = length; FALSE
    // with `written` 0 when a spooler write fails.
    win::BOOL Write(win::HANDLE printer, const void* data, win::DWORD length, win::DWORD* written);

    // The PDEV of `printer` is going away: its held bytes go out now.
    void Release(win::HANDLE printer);

    std::uint32_t count() const { return count_; }

private:
    bool Send(win::HANDLE printer, std::uint32_t size);
    void Settle(win::HANDLE printer);

    Writer writer_;
    win::HANDLE printer_ = nullptr;  // the owner of the held bytes
    std::uint32_t count_ = 0;
    std::uint8_t buffer_[kSize];
};

}  // namespace drvrender
