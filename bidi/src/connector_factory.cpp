/*
 * Chooses a transport for a print queue by the monitor of the queue's port. The USB monitor gets
 * the USB maker; the TCP monitor gets the network maker with a host address read through the
 * port's Xcv handle; any other monitor throws NotSupported. The makers come from
 * CurrentTransportMakers, and DefaultTransportMakers supplies the USB and network connectors.
 */
#include "bidi/error.h"
#include "bidi/network_transport.h"
#include "bidi/ports.h"
#include "bidi/printer.h"
#include "bidi/usb_transport.h"

namespace QzBidi::communications {

namespace {
constexpr char16_t kUsbMonitor[] = u"Dynamic Print Monitor";
constexpr char16_t kTcpMonitor[] = u"TCPMON.DLL";
constexpr char16_t kXcvPortPrefix[] = u",XcvPort ";
}  // namespace

std::unique_ptr<Connector> CreateConnector(const std::u16string& queueName) {
    SpoolerHandle printer;
    OpenSpoolerHandle(queueName, printer);
    const std::u16string port = GetPrinterPortName(printer.get());
    const std::u16string monitor = GetPortMonitorName(port);
    const TransportMakers makers = CurrentTransportMakers();
    if (monitor == kUsbMonitor) return makers.usb(queueName);
    if (monitor == kTcpMonitor) {
        std::u16string host;
        {
            SpoolerHandle xcv;
            OpenSpoolerHandle(kXcvPortPrefix + port, xcv);
            host = GetXcvHostAddress(xcv.get());
        }
        return makers.network(std::move(host));
    }
    throw Error::NotSupported();
}

std::unique_ptr<Connector> CreateNetworkConnector(std::u16string host) {
    return std::make_unique<win::NetworkConnector>(std::move(host));
}

TransportMakers DefaultTransportMakers() {
    return TransportMakers{
        [](const std::u16string& queueName) -> std::unique_ptr<Connector> {
            return std::make_unique<win::UsbConnector>(queueName);
        },
        CreateNetworkConnector};
}

}  // namespace QzBidi::communications
