// SNMP responses are outside input: the client's strict response decoder and
// the value decoder run over any datagram and must never fail other than by
// rejecting it.
#include <cstddef>
#include <cstdint>
#include <span>

#include "bidi/device_id.h"
#include "platform/net.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> datagram(data, size);
    // The request id and community of the seeds; any other datagram is simply
    // rejected, which is a path worth running too.
    const auto response = qz::net::DecodeSnmpResponse(datagram, 0x1234, "public");
    if (response) {
        for (const qz::net::SnmpBinding& binding : response->bindings) {
            (void)QzBidi::communications::win::SnmpValue::FromBer(binding.value);
        }
    }
    (void)QzBidi::communications::win::SnmpValue::FromBer(datagram);
    return 0;
}
