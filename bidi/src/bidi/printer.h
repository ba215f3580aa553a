// How the library reaches a printer: a printer object that knows the queue
// name, a connector made for one request that knows the transport, and a byte
// stream opened for one exchange.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace QzBidi {

namespace communications {

enum class ProtocolType : int { Usb = 0, Network = 1 };

// A byte stream for one exchange; destroying it releases the transport.
class Stream {
public:
    virtual ~Stream();
    // False when the transport could not take the bytes (some failures are
    // thrown instead).
    virtual bool Write(const void* data, std::uint32_t length) = 0;
    // Fills the start of [first, last) and returns the count; `received` is
    // set when the transport delivered. Time-outs and failures are thrown.
    virtual std::size_t Read(std::uint8_t* first, std::uint8_t* last, bool& received) = 0;
};

// The transport of one printer for one request.
class Connector {
public:
    virtual ~Connector();
    virtual std::string GetDeviceId() = 0;
    virtual std::unique_ptr<Stream> OpenUsbStream() = 0;
    virtual std::unique_ptr<Stream> OpenNetworkStream(std::uint16_t port) = 0;
    virtual bool IsConnected() = 0;
    virtual ProtocolType GetProtocolType() = 0;
    // The size a receive buffer should have; 0 for no preference.
    virtual std::size_t GetReadBufferSize() = 0;
};

// The connector of a spooler queue, chosen by its port monitor: the USB
// monitor gets the USB transport, the standard TCP/IP monitor the network
// transport for the port's host address; any other monitor throws 1002.
// Spooler failures are mapped to 1004, 1001 or 1008.
std::unique_ptr<Connector> CreateConnector(const std::u16string& queueName);

// The network connector for a host address (a name or dotted IPv4).
std::unique_ptr<Connector> CreateNetworkConnector(std::u16string host);

// The transports CreateConnector makes its connectors with. The defaults are
// the USB connector and CreateNetworkConnector.
struct TransportMakers {
    std::function<std::unique_ptr<Connector>(const std::u16string& queueName)> usb;
    std::function<std::unique_ptr<Connector>(std::u16string host)> network;
};
TransportMakers DefaultTransportMakers();
// The makers in force for the process; replacing them returns the previous.
TransportMakers CurrentTransportMakers();
TransportMakers ReplaceTransportMakers(TransportMakers makers);

}  // namespace communications

// A printer the library can make requests of.
class Printer {
public:
    virtual ~Printer();
    virtual const std::string& GetName() const = 0;
    // A new connector for one request.
    virtual std::unique_ptr<communications::Connector> Connect() const = 0;
};

// A printer reached through the spooler, by its queue name (UTF-8).
class SystemPrinter final : public Printer {
public:
    using ConnectorFactory = std::function<std::unique_ptr<communications::Connector>()>;

    // Makes no system call: an unknown printer shows at the first request.
    static std::unique_ptr<Printer> FromName(const std::string& name);

    const std::string& GetName() const override { return name_; }
    // Runs the factory; an empty one throws std::bad_function_call.
    std::unique_ptr<communications::Connector> Connect() const override;

private:
    SystemPrinter(std::string name, ConnectorFactory factory);

    std::string name_;
    ConnectorFactory factory_;
};

// The printer of a log download.
class Bidi {
public:
    explicit Bidi(Printer& printer) : printer_(printer) {}
    Printer& GetPrinter() const { return printer_; }

    // Asks the printer for its log and hands the chunks to the callback in
    // order (bidi/log_download.h). 1006 when the answer ends before the last
    // chunk has been passed on.
    void FetchLog(const std::function<bool(const unsigned char*, std::size_t)>& callback);

private:
    Printer& printer_;
};

}  // namespace QzBidi
