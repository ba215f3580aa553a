// The USB connector and stream.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include "bidi/device_id.h"
#include "bidi/error.h"
#include "bidi/limits.h"
#include "bidi/usb_discovery.h"
#include "bidi/usb_transport.h"
#include "platform/clock.h"
#include "platform/spooler.h"

namespace QzBidi::communications::win {

namespace {

constexpr char kReadTimedOut[] = "UsbPort::Read: timed out while reading from USB port";
constexpr char kJobNotCompleted[] = "Timeout: job was not completed";
constexpr ::win::DWORD kAllJobs = 0xFFFFFFFFu;

// The instance id of the queue's USB device; the printer is closed again.
std::u16string QueueInstanceId(const std::u16string& queueName) {
    SpoolerHandle printer;
    OpenSpoolerHandle(queueName, printer);
    return GetPrinterUsbInstanceId(printer.get());
}

// The Win32 error a request job in error stands for: a device gone when the
// spooler marked the job offline, else a device failure.
::win::DWORD JobError(::win::DWORD status) {
    return status & ::win::JOB_STATUS_OFFLINE ? ::win::ERROR_DEVICE_NOT_CONNECTED : ::win::ERROR_IO_DEVICE;
}

bool QueueIsBusy(::win::HANDLE printer) {
    std::vector<::win::JOB_INFO_2W> jobs;
    if (!::win::EnumJobsW(printer, 0, kAllJobs, 2, &jobs)) throw ErrorFromWin32(::win::GetLastError());
    for (const ::win::JOB_INFO_2W& job : jobs) {
        if (job.Status & kBusyJobStatus) return true;
    }
    return false;
}

// The spooler delivers the request job inside EndDocPrinter, waiting on the
// printer for as long as it lives. For a request that wait ends once the
// delivery has moved no byte for the exchange's bound: the watchdog deletes
// the job then from its own thread, and the delivery stops within one of its
// steps. The job is paused first, so a job still waiting for its port never
// starts and its status tells whether it had started.
class RequestWatchdog {
public:
    enum class Cut {
        kNone,        // the delivery ended in time
        kUnsent,      // deleted while it waited for its port: nothing went
        kMaybeTaken,  // deleted while it was sent: the printer may hold it
    };

    RequestWatchdog(::win::HANDLE printer, ::win::DWORD jobId, std::chrono::milliseconds bound)
        : thread_([this, printer, jobId, bound] { Watch(printer, jobId, bound); }) {}
    ~RequestWatchdog() { Stop(); }
    RequestWatchdog(const RequestWatchdog&) = delete;
    RequestWatchdog& operator=(const RequestWatchdog&) = delete;

    // Ends the watch once the delivery has returned; what the watchdog did.
    Cut Stop() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        changed_.notify_all();
        if (thread_.joinable()) thread_.join();
        return cut_;
    }

private:
    void Watch(::win::HANDLE printer, ::win::DWORD jobId, std::chrono::milliseconds bound) {
        using Clock = std::chrono::steady_clock;
        const auto look = std::min<std::chrono::milliseconds>(bound, std::chrono::milliseconds(250));
        std::uint64_t delivered = 0;
        auto moved = Clock::now();
        {
            std::unique_lock lock(mutex_);
            while (Clock::now() - moved < bound) {
                if (changed_.wait_for(lock, look, [this] { return done_; })) return;
                if (const std::uint64_t now = qz::spooler::DeliveredBytes(jobId); now != delivered) {
                    delivered = now;
                    moved = Clock::now();
                }
            }
        }
        // A job that is gone already was delivered.
        if (!::win::SetJobW(printer, jobId, 0, nullptr, ::win::JOB_CONTROL_PAUSE)) return;
        ::win::JOB_INFO_2W job;
        if (!::win::GetJobW(printer, jobId, 2, &job)) return;
        ::win::SetJobW(printer, jobId, 0, nullptr, ::win::JOB_CONTROL_DELETE);
        cut_ = (job.Status & ::win::JOB_STATUS_PRINTING) != 0 ? Cut::kMaybeTaken : Cut::kUnsent;
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    bool done_ = false;
    Cut cut_ = Cut::kNone;  // written by the watch, read after the join
    std::thread thread_;
};

}  // namespace

std::u16string UsbMutexName(const std::u16string& instanceId) {
    std::u16string name = kUsbMutexPrefix;
    for (char16_t c : instanceId) name.push_back(c == u'\\' ? u'_' : c);
    return name;
}

UsbPort::MutexHandle::~MutexHandle() {
    if (handle != nullptr) ::win::CloseHandle(handle);
}

UsbPort::UsbPort(const std::u16string& queueName) {
    OpenSpoolerHandle(queueName, printer_);
    device_ = OpenUsbPrintDevice(printer_.get());
    const std::u16string name = UsbMutexName(QueueInstanceId(queueName));
    mutex_.handle = ::win::CreateMutexW(nullptr, 0, name.c_str());
    if (mutex_.handle == nullptr) {
        throw std::system_error(static_cast<int>(::win::GetLastError()), std::system_category(),
                                "CreateMutexW");
    }
    const ::win::DWORD wait = ::win::WaitForSingleObject(mutex_.handle, kMutexWaitMs);
    owned_ = wait == ::win::WAIT_OBJECT_0;
    // A holder that ended without releasing hands the mutex over as
    // abandoned: give it back at once, so the device is not held by this
    // thread for the rest of its life, and report busy as for any wait that
    // did not succeed.
    if (wait == ::win::WAIT_ABANDONED) ::win::ReleaseMutex(mutex_.handle);
    if (!owned_) {
        std::cerr << "Mutex already locked" << std::endl;
        throw UsbPortBusyException();
    }
}

UsbPort::~UsbPort() {
    if (owned_) ::win::ReleaseMutex(mutex_.handle);
    ::win::CloseHandle(mutex_.handle);
    mutex_.handle = nullptr;
    device_.reset();
    // printer_ closes itself.
}

bool UsbPort::Write(const void* data, std::uint32_t length) {
    const ::win::HANDLE printer = printer_.get();
    if (QueueIsBusy(printer)) throw UsbPortBusyException();

    std::u16string documentName = kRequestDocumentName;
    std::u16string dataType = kRequestDataType;
    const ::win::DOC_INFO_1W document{documentName.data(), nullptr, dataType.data()};
    const ::win::DWORD jobId = ::win::StartDocPrinterW(printer, 1, &document);
    if (jobId == 0) {
        ::win::EndDocPrinter(printer);
        return false;
    }
    if (!::win::StartPagePrinter(printer)) {
        ::win::EndPagePrinter(printer);
        ::win::EndDocPrinter(printer);
        return false;
    }
    ::win::DWORD written = 0;
    if (!::win::WritePrinter(printer, data, length, &written) || written != length) {
        // A request cut short must not reach the printer: drop the job.
        ::win::SetJobW(printer, jobId, 0, nullptr, ::win::JOB_CONTROL_DELETE);
        ::win::EndPagePrinter(printer);
        ::win::EndDocPrinter(printer);
        return false;
    }
    ::win::EndPagePrinter(printer);
    RequestWatchdog watchdog(printer, jobId, CurrentExchangeLimits().progressTimeout);
    ::win::EndDocPrinter(printer);
    switch (watchdog.Stop()) {
        case RequestWatchdog::Cut::kNone: break;
        // Reported as the request job that was not completed: the printer
        // may have taken the request.
        case RequestWatchdog::Cut::kMaybeTaken: throw TimeoutException(kJobNotCompleted);
        // The printer was busy with another job all that time.
        case RequestWatchdog::Cut::kUnsent: throw UsbPortBusyException();
    }

    qz::Clock& clock = qz::CurrentClock();
    const std::uint64_t start = clock.tick_count();
    for (;;) {
        ::win::JOB_INFO_2W job;
        if (!::win::GetJobW(printer, jobId, 2, &job) &&
            ::win::GetLastError() != ::win::ERROR_INSUFFICIENT_BUFFER) {
            return true;  // the job has left the queue
        }
        if (job.Status & ::win::JOB_STATUS_ERROR) {
            // The spooler gave up on it: nothing reaches the printer by
            // waiting, and a request sent again later would be stale.
            ::win::SetJobW(printer, jobId, 0, nullptr, ::win::JOB_CONTROL_DELETE);
            throw ErrorFromWin32(JobError(job.Status));
        }
        if (clock.tick_count() - start > kRequestJobLimitMs) {
            ::win::SetJobW(printer, jobId, 0, nullptr, ::win::JOB_CONTROL_DELETE);
            throw TimeoutException(kJobNotCompleted);
        }
        clock.sleep_for(std::chrono::milliseconds(kJobPollMs));
    }
}

std::size_t UsbPort::Read(std::uint8_t* first, std::uint8_t* last, bool& received) {
    const qz::usb::DeviceFile::Result result =
        device_->Read({first, static_cast<std::size_t>(last - first)}, kUsbReadTimeoutMs);
    if (result.error == ::win::WAIT_TIMEOUT) throw Error::Timeout(kReadTimedOut);
    if (result.error != 0) throw Error::Io();
    received = true;
    return result.count;
}

std::string UsbConnector::GetDeviceId() {
    if (!IsConnected()) throw Error::Offline();
    return GetDeviceIdByBidi(queueName_);
}

std::unique_ptr<Stream> UsbConnector::OpenUsbStream() { return std::make_unique<UsbStream>(queueName_); }

std::unique_ptr<Stream> UsbConnector::OpenNetworkStream(std::uint16_t) {
    throw std::logic_error("attempted to open network for USB printer");
}

bool UsbConnector::IsConnected() { return IsUsbDevicePresent(QueueInstanceId(queueName_)); }

std::size_t UsbConnector::GetReadBufferSize() { return GetUsbReadPacketSize(QueueInstanceId(queueName_)); }

}  // namespace QzBidi::communications::win
