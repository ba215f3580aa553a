// The standard TCP/IP port: transceive answers from the port's record.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/net.h"
#include "platform/spooler.h"
#include "store.h"

namespace qz::spooler {

// The status of the data name's answer (0, 122 with *needed, 87, 50).
win::DWORD TcpXcvData(const PortRecord& port, std::u16string_view name, const std::uint8_t* in,
                      win::DWORD inSize, std::uint8_t* out, win::DWORD outSize,
                      win::DWORD* needed);

// The keepalive of the port's connections made from now on (by default the
// first probe after 10 s without traffic, then one each 5 s, 3 unanswered
// end the connection); tests set short ones.
void SetTcpKeepAlive(const net::KeepAlive& times);

}  // namespace qz::spooler
