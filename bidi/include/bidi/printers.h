// Printer enumeration and classification helpers: which installed printers
// a program can work with (by driver and port), the host address of a
// standard TCP/IP port, the IPv4 address of a queue, an ICMP reachability
// test and the UTF-16 to UTF-8 conversion of queue names.
//
// Plain functions: results are integers or plain values, and no exception
// leaves any of them. They reach the system only through the spooler and
// socket layers of platform/.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/spooler.h"

namespace QzBidi {

// ---- Printer kind flags --------------------------------------------------------
// One model bit (low 24 bits) and exactly one port-kind bit (high 8 bits).
inline constexpr std::uint32_t PRINTER_KIND_QZK8N = 0x00000100;
inline constexpr std::uint32_t PRINTER_KIND_NETWORK = 0x20000000;  // port with a host address
inline constexpr std::uint32_t PRINTER_KIND_LOCAL = 0x40000000;    // any other port
inline constexpr std::uint32_t PRINTER_KIND_FILE = 0x80000000;     // file-output printer or port
inline constexpr std::uint32_t kPrinterKindModelMask = 0x00FFFFFF;
inline constexpr std::uint32_t kPrinterKindPortMask = 0xFF000000;

// The mask the maintenance program and the firmware updater enumerate with.
inline constexpr std::uint32_t kServicePrinterMask = PRINTER_KIND_NETWORK | PRINTER_KIND_LOCAL | PRINTER_KIND_QZK8N;

// One row of the model name table: an exact driver name and its model bit.
struct ModelName {
    const char16_t* driver;
    std::uint32_t bit;
};

// Tried in order; the first exactly equal driver name wins.
extern const std::array<ModelName, 11> kModelNames;

// Exact port names of the file-output ports.
extern const std::array<const char16_t*, 11> kFileOutputPorts;

// The printer-data value whose 4-byte answer tells whether the language
// monitor recognises the printer (first byte 0: yes).
inline constexpr const char16_t* kKsHepCheck = u"KsHepCheck";

// ---- Classification and enumeration -----------------------------------------------

// The kind flags of a printer record: 0 without a printer name; else its
// model bit (0 for an unknown driver) with PRINTER_KIND_FILE (the name holds
// "FileOutput" or the port is a file-output port), PRINTER_KIND_NETWORK (the
// port has a host address) or PRINTER_KIND_LOCAL.
std::uint32_t ClassifyPrinter(const win::PRINTER_INFO_2W& printer) noexcept;

// Called for every offered printer with all its kind flags (not masked), its
// queue name and the caller's context: non-zero to go on, 0 to stop.
using EnumTargetPrintersProc = int (*)(unsigned kind, const char16_t* queue, void* context);

// Walks the local printers in the spooler's order and offers those whose
// kind shares a model bit and a port-kind bit with `mask`: a local printer
// only when it opens with full access and answers "KsHepCheck" with a first
// byte 0, a network printer only when its address answers a ping.
// 0 after all printers; -1 the printers could not be listed (no call);
// -4 the callback returned 0; -3 the callback threw.
int EnumTargetPrinters(unsigned mask, EnumTargetPrintersProc proc, void* context) noexcept;

// ---- Addresses ------------------------------------------------------------------

// Whether the port's transceive object reports a non-empty host address
// ("GetConfigInfo"); the host is stored in `host` when given. USB, file and
// unknown ports give false.
bool GetPortHostAddress(std::u16string* host, const char16_t* portName) noexcept;

// The IPv4 address (network byte order) of a queue: its port's host when the
// queue is installed on a port with one, else the queue name resolved as a
// host name; 0 when neither resolves. The caller has started the socket
// library.
std::uint32_t GetPrinterIPv4(const char16_t* queue) noexcept;

// The first IPv4 address (network byte order) a host name or dotted address
// resolves to, or 0. The caller has started the socket library.
std::uint32_t ResolveHostIPv4(const char16_t* host) noexcept;

// One ICMP echo without data, answered with status 0 within 1000 ms. The
// address 0 and a process that cannot send echoes give false.
bool PingIPv4(std::uint32_t address) noexcept;

// The zero-terminated UTF-16 text in UTF-8 (empty for null).
std::string WideToUtf8(const char16_t* text) noexcept;

// The time an echo may take.
inline constexpr std::uint32_t kPingTimeoutMs = 1000;

}  // namespace QzBidi
