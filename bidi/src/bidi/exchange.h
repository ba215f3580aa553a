// One conversation with a printer: send a request job, read the response
// jobs that carry its transaction id until as many items have come as the
// request expects.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "bidi/command.h"
#include "bidi/printer.h"

namespace QzBidi {

// Receive buffers: the USB one when the connector gives no size, the TCP one.
inline constexpr std::size_t kDefaultUsbReadSize = 512;
inline constexpr std::size_t kNetworkReadSize = std::size_t{1} << 20;

// Sends the request and returns the matching response jobs in the order
// received. The stream is opened on the connector and released before
// returning. Failures: 1003 not reachable; 1011 write refused; 1005 a
// transport time-out (no answer item of the request's own transaction for
// the progress time-out of bidi/limits.h among them), except that of a
// request that can change the printer (ChangesPrinter of an item) after the
// printer may have it (the whole request sent over TCP, the request job
// written over USB), which is 1012; 1009 USB port busy; 1006 a missing
// or malformed answer, or one larger than the protocol carries;
// std::domain_error for an unknown protocol type; anything else a transport
// throws, unchanged.
std::vector<CommandPacket> Exchange(communications::Connector& connector,
                                    const CommandPacket& request);

using ItemHandler = std::function<void(const Command&)>;

// The same conversation, but every item of a matching response job goes to
// the handler as soon as it has been read, and nothing is collected. Over TCP
// a frame is taken to carry one job.
void ExchangeEach(communications::Connector& connector, const CommandPacket& request,
                  const ItemHandler& handler);

}  // namespace QzBidi
