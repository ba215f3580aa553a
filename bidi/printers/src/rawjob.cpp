// The raw job writer: spooler mode (RAW document, 2048-byte pieces) and
// network mode (whole job in memory, one frame to TCP port 48000).
#include "bidi/rawjob.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "bidi/printers.h"
#include "bidi/request_bytes.h"
#include "joblang/joblang.h"

namespace QzBidi {

namespace {

// Also used when OpenRawJobNamed gets a null document name.
constexpr char16_t kDefaultDocument[] = u"resource";
constexpr char16_t kRawDatatype[] = u"RAW";
// One send call takes at most an int's worth of bytes.
constexpr std::uint32_t kSendChunk = 1u << 30;

// WSACleanup runs only when this record's own WSAStartup succeeded, so each start is paired with
// one cleanup.
void FreeRecord(RawJob* job) {
    std::free(job->buffer);
    if (job->winsockStarted) win::WSACleanup();
    delete job;
}

// Capacity is set first so the open still allocates a 2048-byte buffer after a failure here. On
// failure the handle and the started flags are left as far as they got, and CloseSpooler undoes
// exactly those. The queue is opened with default access, not the full access the probe used.
int OpenSpooler(RawJob& job, const char16_t* name, const char16_t* documentName) {
    job.mode = RawJob::Mode::Spooler;
    job.capacity = kSpoolerPieceSize;
    if (!win::OpenPrinterW(name, &job.printer, nullptr)) {
        job.printer = nullptr;
        return kRawJobNoTarget;
    }
    // Copied into strings because DOC_INFO_1W takes non-const pointers.
    std::u16string document = documentName != nullptr ? documentName : kDefaultDocument;
    std::u16string datatype = kRawDatatype;
    win::DOC_INFO_1W info{document.data(), nullptr, datatype.data()};
    job.jobId = win::StartDocPrinterW(job.printer, 1, &info);
    if (job.jobId == 0) return kRawJobNoDocument;
    job.docStarted = true;
    if (!win::StartPagePrinter(job.printer)) return kRawJobNoPage;
    job.pageStarted = true;
    return 0;
}

// Hands the waiting bytes to the spooler: 0, -6 or -7. The buffer is empty
// afterwards whatever the outcome.
int FlushToSpooler(RawJob& job) {
    win::DWORD written = 0;
    const bool ok = win::WritePrinter(job.printer, job.buffer, job.length, &written) != 0;
    const std::uint32_t asked = job.length;
    job.length = 0;
    if (!ok) return kRawJobWriteFailed;
    return written < asked ? kRawJobShortWrite : 0;
}

int WriteSpooler(RawJob& job, const std::uint8_t* data, unsigned length) {
    while (length > 0) {
        // For example, 3000 bytes into an empty buffer: 2048 are copied and flushed, then 952 wait
        // for the next write or the close.
        const std::uint32_t take = std::min<std::uint32_t>(length, job.capacity - job.length);
        std::memcpy(job.buffer + job.length, data, take);
        job.length += take;
        data += take;
        length -= take;
        if (job.length == job.capacity) {
            if (const int result = FlushToSpooler(job); result != 0) return result;
        }
    }
    return 0;
}

int WriteNetwork(RawJob& job, const std::uint8_t* data, unsigned length) {
    // The frame's length field is 32 bits: the job can never pass 4 GiB - 1.
    const std::uint64_t needed = std::uint64_t{job.length} + length;
    // Fails without touching the buffer, so the bytes already collected stay intact.
    if (needed > std::numeric_limits<std::uint32_t>::max()) return kRawJobWriteFailed;
    if (needed > job.capacity) {
        std::uint64_t grown = job.capacity;
        while (grown < needed) grown += kNetworkBufferStep;
        // Enough steps can pass 4 GiB - 1, so the size is capped at what the 32-bit capacity
        // holds.
        grown = std::min<std::uint64_t>(grown, std::numeric_limits<std::uint32_t>::max());
        auto* bigger = static_cast<std::uint8_t*>(std::realloc(job.buffer, grown));
        // realloc keeps the old buffer on failure, and the record still owns it.
        if (bigger == nullptr) return kRawJobWriteFailed;
        job.buffer = bigger;
        job.capacity = static_cast<std::uint32_t>(grown);
    }
    if (length > 0) std::memcpy(job.buffer + job.length, data, length);
    job.length = static_cast<std::uint32_t>(needed);
    return 0;
}

// Sends all `size` bytes, going on after a send that a signal cut short:
// 0, -6 (socket error) or -7 (no progress).
int SendAll(win::SOCKET socket, const std::uint8_t* data, std::uint64_t size) {
    while (size > 0) {
        // The cap of 2^30 keeps the count within int.
        const int chunk = static_cast<int>(std::min<std::uint64_t>(size, kSendChunk));
        const int sent = win::send(socket, reinterpret_cast<const char*>(data), chunk, 0);
        if (sent == win::SOCKET_ERROR) return kRawJobWriteFailed;
        // A send that takes nothing ends the loop instead of repeating forever.
        if (sent == 0) return kRawJobShortWrite;
        data += sent;
        size -= static_cast<std::uint64_t>(sent);
    }
    return 0;
}

// Connects (after an echo), sends the header carrying job.length, then the job itself; the result
// is the first failure. The socket is closed on every path, including a connect that failed after
// the socket was made.
int CloseNetwork(RawJob& job) {
    win::SOCKET socket = win::INVALID_SOCKET;
    int result = ConnectPrinterSocket(&socket, job.address);
    if (result == 0) {
        std::uint8_t header[joblang::kFrameHeaderSize];
        detail::PutFrameHeader(header, job.length);
        result = SendAll(socket, header, sizeof header);
        if (result == 0) result = SendAll(socket, job.buffer, job.length);
    }
    if (socket != win::INVALID_SOCKET) win::closesocket(socket);
    return result;
}

// A job whose data did not all reach the spooler is deleted before its
// document ends, so the spooler never prints it cut short.
void AbandonSpoolerJob(RawJob& job) {
    // Deleted while the document is still open, before the page and document ends below.
    if (job.docStarted && job.jobId != 0) {
        win::SetJobW(job.printer, job.jobId, 0, nullptr, win::JOB_CONTROL_DELETE);
    }
    if (job.pageStarted) win::EndPagePrinter(job.printer);
    if (job.docStarted) win::EndDocPrinter(job.printer);
}

int CloseSpooler(RawJob& job) {
    // A null handle means the queue never opened, so there is nothing to end.
    if (job.printer == nullptr) return 0;
    int result = 0;
    // The rest of the buffer is flushed only when no earlier write failed.
    if (job.failure == 0 && job.length > 0) result = FlushToSpooler(job);
    if (job.failure != 0 || result != 0) {
        AbandonSpoolerJob(job);
    } else {
        // Both ends are always tried; a failed document end is reported ahead of a failed page
        // end.
        const bool pageEnded = !job.pageStarted || win::EndPagePrinter(job.printer) != 0;
        const bool docEnded = !job.docStarted || win::EndDocPrinter(job.printer) != 0;
        result = !docEnded ? kRawJobDocEndFailed : !pageEnded ? kRawJobPageEndFailed : 0;
    }
    win::ClosePrinter(job.printer);
    job.printer = nullptr;
    return result;
}

}  // namespace

// A probe with full access picks the mode: it is closed at once and OpenSpooler reopens the queue.
// A null name, or a queue that refuses full access, goes to network mode. The buffer is allocated
// whatever the mode's open gave, and a missing buffer changes the result only when it was 0; later
// writes then fail with -6.
int OpenRawJobNamed(RawJob** out, const char16_t* name, const char16_t* documentName) noexcept {
    if (out == nullptr) return kRawJobNoTarget;
    *out = nullptr;
    auto* job = new (std::nothrow) RawJob;
    if (job == nullptr) return kRawJobNoTarget;
    win::WSADATA data;
    // Winsock is needed for the echo and the connection at close; a failed start is not an error
    // here.
    job->winsockStarted = win::WSAStartup(win::MAKEWORD(2, 0), &data) == 0;

    int result = 0;
    win::PRINTER_DEFAULTSW defaults;
    defaults.DesiredAccess = win::PRINTER_ALL_ACCESS;
    win::HANDLE probe = nullptr;
    if (name != nullptr && win::OpenPrinterW(name, &probe, &defaults)) {
        win::ClosePrinter(probe);
        try {
            result = OpenSpooler(*job, name, documentName);
        } catch (...) {
            result = kRawJobNoTarget;
        }
    } else {
        job->mode = RawJob::Mode::Network;
        job->capacity = kNetworkBufferStep;
        job->address = GetPrinterIPv4(name);
        // The record stays in network mode without an address, so its close sends nothing.
        if (job->address == 0) result = kRawJobNoTarget;
    }
    job->length = 0;
    job->buffer = static_cast<std::uint8_t*>(std::malloc(job->capacity));
    if (job->buffer == nullptr) {
        job->capacity = 0;
        if (result == 0) result = kRawJobNoTarget;
    }
    *out = job;
    return result;
}

int OpenRawJob(RawJob** out, const char16_t* name) noexcept {
    return OpenRawJobNamed(out, name, kDefaultDocument);
}

int WriteRawJob(RawJob* job, const char* data, unsigned length) noexcept {
    if (job == nullptr) return 0;
    // A failure is sticky: later writes return it unchanged.
    if (job->failure != 0) return job->failure;
    if (length == 0) return 0;
    if (data == nullptr || job->buffer == nullptr) {
        job->failure = kRawJobWriteFailed;
        return job->failure;
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
    const int result = job->mode == RawJob::Mode::Network ? WriteNetwork(*job, bytes, length)
                                                          : WriteSpooler(*job, bytes, length);
    // Success stores 0, so `failure` stays 0 until a write fails.
    job->failure = result;
    return result;
}

int CloseRawJob(RawJob** jobPointer) noexcept {
    if (jobPointer == nullptr || *jobPointer == nullptr) return 0;
    RawJob* job = *jobPointer;
    *jobPointer = nullptr;
    int result = 0;
    if (job->mode == RawJob::Mode::Network) {
        // A job without an address (its open failed) has nowhere to go.
        if (job->address != 0 && job->failure == 0) result = CloseNetwork(*job);
    } else {
        result = CloseSpooler(*job);
    }
    FreeRecord(job);
    return result;
}

int ConnectPrinterPort(win::SOCKET* socket, std::uint32_t address, std::uint16_t port) noexcept {
    // A null out-pointer returns -4 with nothing done.
    if (socket == nullptr) return kRawJobNoPage;
    *socket = win::INVALID_SOCKET;
    if (!PingIPv4(address)) return kRawJobNoTarget;
    *socket = win::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (*socket == win::INVALID_SOCKET) return kRawJobNoPage;
    sockaddr_in target{};
    target.sin_family = AF_INET;
    // Only the port needs converting; the address already arrives in network byte order.
    target.sin_port = htons(port);
    target.sin_addr.s_addr = address;
    if (win::connect(*socket, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) {
        return kRawJobNoPage;
    }
    return 0;
}

int ConnectPrinterSocket(win::SOCKET* socket, std::uint32_t address) noexcept {
    return ConnectPrinterPort(socket, address, kPrinterTcpPort);
}

}  // namespace QzBidi
