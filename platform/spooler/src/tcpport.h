// The standard TCP/IP port: transceive answers from the port's record.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/spooler.h"
#include "store.h"

namespace qz::spooler {

// The status of the data name's answer (0, 122 with *needed, 87, 50).
win::DWORD TcpXcvData(const PortRecord& port, std::u16string_view name, const std::uint8_t* in,
                      win::DWORD inSize, std::uint8_t* out, win::DWORD outSize,
                      win::DWORD* needed);

}  // namespace qz::spooler
