// The raw job writer: delivers a whole job of the job language unchanged,
// either as a RAW spooler job on a queue the caller may administer, or to
// the printer's TCP port 48000 in one framed transmission, and the sender
// of the test-print jobs compiled into the calling program.
//
// The mode is fixed when the job opens. Spooler mode passes the data to the
// spooler in 2048-byte pieces as it is written and the rest at close;
// network mode collects the job in memory (growing in 16 MiB steps) and at
// close connects, sends the frame header and the job, and disconnects.
// Results are 0 or one of the negative codes below; no exception leaves
// these functions.
#pragma once

#include <cstdint>
#include <cstdio>

#include "platform/net.h"
#include "platform/spooler.h"

namespace QzBidi {

inline constexpr int kRawJobNoResource = -1;     // SendResourceJob: no such "YMP" resource
inline constexpr int kRawJobNoTarget = -2;       // open: no queue, no address; close: no echo
inline constexpr int kRawJobNoDocument = -3;     // open: document refused; SendResourceJob: empty
inline constexpr int kRawJobNoPage = -4;         // open: page refused; close: connect failed
inline constexpr int kRawJobWriteFailed = -6;    // a write to the spooler or a send failed
inline constexpr int kRawJobShortWrite = -7;     // fewer bytes were taken than given
inline constexpr int kRawJobPageEndFailed = -8;  // close: ending the page failed
inline constexpr int kRawJobDocEndFailed = -9;   // close: ending the document failed

inline constexpr std::uint32_t kSpoolerPieceSize = 2048;
inline constexpr std::uint32_t kNetworkBufferStep = 16u * 1024 * 1024;
inline constexpr std::uint16_t kPrinterTcpPort = 48000;

// One job, from its open to its close. Owned by the caller in between; a
// record is never shared between threads.
struct RawJob {
    enum class Mode { Spooler, Network };

    std::FILE* file = nullptr;        // no open sets it
    win::HANDLE printer = nullptr;    // spooler mode: the queue, default access
    std::uint32_t address = 0;        // network mode: IPv4, network byte order
    std::uint32_t length = 0;         // bytes waiting in the buffer
    std::uint32_t capacity = 0;       // the buffer's size
    std::uint8_t* buffer = nullptr;   // malloc'ed, `capacity` bytes

    Mode mode = Mode::Spooler;
    std::uint32_t jobId = 0;          // what StartDocPrinterW gave
    bool docStarted = false;
    bool pageStarted = false;
    bool winsockStarted = false;
    int failure = 0;                  // the first failed write's code; 0 while none
};

// Opens a job on `name`: spooler mode when it opens with full access (a
// document `documentName`, data type RAW, one page), else network mode to
// GetPrinterIPv4(name). 0, -2 (no queue and no address, or the queue cannot
// be opened again), -3 or -4. The record is stored in *out in every case
// (null only when even it could not be made) and must go to CloseRawJob.
int OpenRawJobNamed(RawJob** out, const char16_t* name, const char16_t* documentName) noexcept;

// OpenRawJobNamed with the document name "resource".
int OpenRawJob(RawJob** out, const char16_t* name) noexcept;

// Appends data: 0, -6 or -7. After a failure the job takes nothing more and
// every later write returns that failure. A null record: 0.
int WriteRawJob(RawJob* job, const char* data, unsigned length) noexcept;

// Delivers what is waiting and ends the job; frees the record and sets *job
// to null. Spooler mode: a job with a failed write (earlier or this close's
// own) is deleted, never printed. 0, -2, -4, -6, -7, -8 or -9; 0 for a null
// pointer or record.
int CloseRawJob(RawJob** job) noexcept;

// A TCP connection to `address` (network byte order) at `port`, after the
// address answered an echo: 0; -2 no answer (no socket made); -4 the socket
// or the connection failed (a socket made is in *socket; the caller closes
// it).
int ConnectPrinterPort(win::SOCKET* socket, std::uint32_t address, std::uint16_t port) noexcept;

// ConnectPrinterPort to port 48000.
int ConnectPrinterSocket(win::SOCKET* socket, std::uint32_t address) noexcept;

// Sends the "YMP" resource `id` (or `name`) of the calling program's own
// module as a raw job on `queue`: 0 or the writer's codes; -1 no such
// resource, -3 an empty one. A job opened for a missing or empty resource is
// still closed (ended empty).
int SendResourceJob(const char16_t* queue, std::uint16_t id) noexcept;
int SendResourceJob(const char16_t* queue, const char16_t* name) noexcept;

}  // namespace QzBidi
