/*
 * Reads the printer's OUT stream and answers on its IN stream. Out adds each transfer to the
 * Parser's buffer and takes from it only what is complete: zeros, status requests (type 'D')
 * answered at once from the switches, command requests ('C') held until their tail zeros end and
 * then answered by the simulator, and print jobs ('P') recorded with their records. Everything
 * runs under `mutex_`, and breaches go to the simulator with stream-wide offsets. Answers the
 * simulator gives later reach the device through the shared door, whose pointer the destructor
 * clears, so an answer after destruction is dropped.
 */
#include "sim/usb_device.h"

#include <algorithm>
#include <cstring>

#include "joblang/joblang.h"
#include "sim/simulator.h"

namespace qzsim {

namespace {

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kStartIntroducer[] = {0x1B, 0x7C, 0x31, 0x30, 0x40};  // ESC "|10@"
constexpr std::uint8_t kEndIntroducer[] = {0x1B, 0x7C, 0x31, 0x30, 0x24};    // ESC "|10$"
// The job type is the last of these seven bytes, at index 6.
constexpr std::size_t kIntroducerAndType = 7;  // ESC "|10@", start code, job type
constexpr std::size_t kItemHeaderSize = 8;     // "##", BE16 code, BE32 length
// A record longer than this is taken as a corrupt length rather than waited for.
constexpr std::size_t kMaxRecordLength = std::size_t{256} << 20;

// The language monitor's status request: 26 bytes, the request byte at 12.
constexpr std::size_t kStatusRequestSize = 26;
// Every other byte of the 26 must match the layout below.
constexpr std::size_t kStatusRequestByteOffset = 12;
constexpr std::uint8_t kStatusRequestLayout[kStatusRequestSize] = {
    0x1B, 0x7C, 0x31, 0x30, 0x40, 0x00, 'D', 0x00,  // start envelope, start code 0, type 'D'
    '@',  0x1B, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00,  // the request byte at 12 is compared apart
    0x1B, 0x7C, 0x31, 0x30, 0x24, 0x00, 0x00, 0x00, 0x00, 0x00};

// False when fewer than `what.size()` bytes remain, so callers check the length first to tell
// "need more bytes" from "no match".
bool Matches(const std::vector<std::uint8_t>& buf, std::size_t at, std::span<const std::uint8_t> what) {
    return buf.size() - at >= what.size() && std::equal(what.begin(), what.end(), buf.begin() + static_cast<std::ptrdiff_t>(at));
}

// Big-endian: bytes 00 00 01 00 give 256.
std::uint32_t LoadBe32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

// The frames before the status frame when the prelude switch is on: every
// other '@' code (1-5, 7), the 'A' codes 6 and 8, and an 'A' frame with code
// 0, which is not a status frame.
std::vector<std::uint8_t> StatusPrelude() {
    // Each '@' frame is 6 bytes and each 'A' frame 7, so with the 13-byte last frame the prelude
    // is 6*6 + 2*7 + 13 = 63 bytes.
    std::vector<std::uint8_t> out;
    for (std::uint8_t code : {1, 2, 3, 4, 5, 7}) {
        const std::uint8_t frame[] = {'@', code, 0x00, 0x02, 0xEE, code};
        out.insert(out.end(), std::begin(frame), std::end(frame));
    }
    for (std::uint8_t code : {6, 8}) {
        const std::uint8_t frame[] = {'A', code, 0x00, 0x00, 0x00, 0x01, code};
        out.insert(out.end(), std::begin(frame), std::end(frame));
    }
    const std::uint8_t notStatus[] = {'A', 0x00, 0x00, 0x00, 0x00, 0x07, 9, 9, 9, 9, 9, 9, 9};
    out.insert(out.end(), std::begin(notStatus), std::end(notStatus));
    return out;
}

}  // namespace

// The OUT stream's reader. Bytes wait in `buf` until they can be taken as a
// whole: zeros between jobs, a job from its start command to its end
// command, a request's tail.
struct UsbPrinterDevice::Parser {
    std::vector<std::uint8_t> buf;
    // Taken bytes are erased from `buf`, so this adds back their count to give breach offsets from
    // the stream's start.
    std::size_t bufOffset = 0;  // stream offset of buf[0]
    std::size_t zeros = 0;      // zeros since the last job ended
    // True until the first job or status request; the first request then needs exactly the
    // lead-in.
    bool streamStart = true;
    // Set once a request's tail ends, so the next request's lead-in must also be exact.
    bool afterRequest = false;

    // A request waiting for its tail zeros.
    bool awaitingTail = false;
    std::vector<std::uint8_t> request;  // start command to end command
    std::size_t requestOffset = 0;
    // Zeros still owed after the request; a nonzero byte ends the tail early.
    std::size_t tailWanted = 0;
    std::size_t tailGot = 0;
    std::vector<Violation> requestViolations;

    // While set, zeros after a print job count into that job's `trailZeros`.
    bool countPrintTrail = false;

    // Where the job starting at `at` ends (after its end command); 0 while
    // more bytes are needed. Records of a print job go to `records`.
    std::size_t FindJobEnd(std::size_t at, std::vector<Item>* records, std::vector<Violation>& violations) const {
        const std::size_t start = at;
        if (buf.size() - at < joblang::kStartCommandSize) return 0;
        at += joblang::kStartCommandSize;
        while (at < buf.size()) {
            const std::uint8_t b = buf[at];
            if (b == '#') {
                // A '#' near the end waits for a whole header before it is told apart from a stray
                // '#'.
                if (buf.size() - at < kItemHeaderSize) return 0;
                if (buf[at + 1] != '#') {
                    ++at;
                    continue;
                }
                const std::size_t length = LoadBe32(&buf[at + 4]);
                // A length over 256 MiB ends the job just after this header, so parsing goes on
                // instead of waiting for that many bytes.
                if (length > kMaxRecordLength) {
                    violations.push_back({rule::kUsbRecordLength, bufOffset + at});
                    return at + kItemHeaderSize;
                }
                // The record's data is not all here yet, so the job waits.
                if (buf.size() - at - kItemHeaderSize < length) return 0;
                if (records) {
                    Item item;
                    item.code = static_cast<std::uint16_t>(buf[at + 2] << 8 | buf[at + 3]);
                    item.data.assign(buf.begin() + static_cast<std::ptrdiff_t>(at + kItemHeaderSize),
                                     buf.begin() + static_cast<std::ptrdiff_t>(at + kItemHeaderSize + length));
                    // Offset from the job's start command, not from the stream.
                    item.offset = at - start;
                    records->push_back(std::move(item));
                }
                at += kItemHeaderSize + length;
            } else if (b == kEsc) {
                if (buf.size() - at < joblang::kEndCommandSize) return 0;
                if (Matches(buf, at, kEndIntroducer)) return at + joblang::kEndCommandSize;
                ++at;
            } else {
                ++at;  // zeros between records, or a stray byte the job check reports
            }
        }
        return 0;
    }
};

UsbPrinterDevice::UsbPrinterDevice(Simulator& sim, std::filesystem::path socketPath, std::string deviceId)
    : sim_(sim), deviceId_(std::move(deviceId)), parser_(std::make_unique<Parser>()) {
    // Held until the endpoint is in place: a transfer that arrives at once waits.
    std::lock_guard lock(mutex_);
    // Endpoint construction runs while `mutex_` is held, so an early Out blocks on that lock until
    // this constructor returns.
    endpoint_ = std::make_unique<qz::usb::EndpointServer>(std::move(socketPath), *this);
    door_->device = this;
}

UsbPrinterDevice::~UsbPrinterDevice() {
    {
        // Under the door's mutex, a later answer already being delivered finishes first; any after
        // this sees null and is dropped.
        std::lock_guard lock(door_->mutex);
        door_->device = nullptr;
    }
    endpoint_.reset();
}

void UsbPrinterDevice::AnswerLater(std::vector<std::uint8_t> answer) {
    std::lock_guard lock(mutex_);
    // `dropAnswers` is read when the answer arrives, not when the request was made.
    if (!switches_.dropAnswers) endpoint_->QueueIn(answer);
}

void UsbPrinterDevice::SetSwitches(const UsbSwitches& switches) {
    std::lock_guard lock(mutex_);
    switches_ = switches;
}

void UsbPrinterDevice::SetDeviceId(std::string id) {
    std::lock_guard lock(mutex_);
    deviceId_ = std::move(id);
}

void UsbPrinterDevice::Stall(std::size_t replyBytes) { endpoint_->Stall(replyBytes); }

void UsbPrinterDevice::QueueIn(std::span<const std::uint8_t> bytes) { endpoint_->QueueIn(bytes); }

std::size_t UsbPrinterDevice::QueuedIn() const { return endpoint_->QueuedIn(); }

std::vector<std::uint32_t> UsbPrinterDevice::ReadSizes() const {
    std::lock_guard lock(mutex_);
    // Copies, so callers hold a snapshot that later transfers do not change.
    return {readSizes_.begin(), readSizes_.end()};
}

std::vector<UsbStatusRequest> UsbPrinterDevice::StatusRequests() const {
    std::lock_guard lock(mutex_);
    return {statusRequests_.begin(), statusRequests_.end()};
}

std::vector<UsbPrintJob> UsbPrinterDevice::PrintJobs() const {
    std::lock_guard lock(mutex_);
    return {printJobs_.begin(), printJobs_.end()};
}

std::size_t UsbPrinterDevice::OutBytes() const {
    std::lock_guard lock(mutex_);
    // Total OUT bytes so far: those already taken plus those still buffered.
    return parser_->bufOffset + parser_->buf.size();
}

std::string UsbPrinterDevice::DeviceId() {
    std::lock_guard lock(mutex_);
    return deviceId_;
}

qz::usb::EndpointServer::Device::ReadPolicy UsbPrinterDevice::OnRead(std::uint32_t max) {
    std::lock_guard lock(mutex_);
    // Each read's requested size is kept, trimmed to the simulator's history.
    readSizes_.push_back(max);
    KeepLatest(readSizes_, sim_.History());
    ReadPolicy policy;
    policy.cap = switches_.readCap;
    policy.zeroLengthWhenEmpty = switches_.emptyRead == UsbSwitches::EmptyRead::Zlp;
    policy.fail = switches_.readError;
    return policy;
}

qz::usb::EndpointServer::Device::OutResult UsbPrinterDevice::Out(std::span<const std::uint8_t> data) {
    std::lock_guard lock(mutex_);
    Parser& p = *parser_;
    p.buf.insert(p.buf.end(), data.begin(), data.end());
    std::size_t at = 0;

    auto finishRequest = [&] {
        // The raw job is rebuilt with exactly the lead-in zeros, whatever number came, plus the
        // tail zeros actually counted.
        std::vector<std::uint8_t> raw(joblang::kLeadInZeros, 0);
        raw.insert(raw.end(), p.request.begin(), p.request.end());
        raw.resize(raw.size() + p.tailGot, 0);
        DecodedJob decoded = DecodeJob(raw);
        RecordedJob job;
        job.transport = "usb";
        job.raw = SharedBytes(std::move(raw));
        job.type = decoded.type;
        job.id = decoded.id;
        job.items = std::move(decoded.items);
        job.violations = std::move(p.requestViolations);
        // The stream-level breaches come first, then those the decoder found.
        job.violations.insert(job.violations.end(), decoded.violations.begin(), decoded.violations.end());
        const std::vector<std::uint8_t> answer =
            sim_.AnswerRequest(std::move(job), [door = door_](std::vector<std::uint8_t> later) {
                std::lock_guard lock(door->mutex);
                if (door->device != nullptr) door->device->AnswerLater(std::move(later));
            });
        if (!switches_.dropAnswers) endpoint_->QueueIn(answer);
        p.awaitingTail = false;
        p.request.clear();
        p.requestViolations.clear();
        p.afterRequest = true;
        p.zeros = 0;
    };

    for (;;) {
        if (p.awaitingTail) {
            while (at < p.buf.size() && p.tailGot < p.tailWanted && p.buf[at] == 0) {
                ++at;
                ++p.tailGot;
            }
            // The request is answered when the tail is complete or a nonzero byte cuts it short;
            // with the buffer used up mid-tail it waits.
            if (p.tailGot == p.tailWanted || at < p.buf.size()) {
                finishRequest();
                continue;
            }
            break;
        }
        while (at < p.buf.size() && p.buf[at] == 0) {
            ++at;
            ++p.zeros;
            // After a print job, zeros count both as lead-in for the next job and as that job's
            // trail.
            if (p.countPrintTrail && !printJobs_.empty()) ++printJobs_.back().trailZeros;
        }
        if (at == p.buf.size()) break;
        if (p.buf[at] != kEsc) {
            sim_.AddViolation({rule::kUsbStray, p.bufOffset + at});
            ++at;
            continue;
        }
        // Fewer than seven bytes cannot yet be told from a start command, so they wait.
        if (p.buf.size() - at < kIntroducerAndType) break;
        // An ESC that starts no job is one stray byte; scanning resumes at the next byte.
        if (!Matches(p.buf, at, kStartIntroducer)) {
            sim_.AddViolation({rule::kUsbStray, p.bufOffset + at});
            ++at;
            continue;
        }
        const std::uint8_t type = p.buf[at + kIntroducerAndType - 1];
        const std::size_t jobOffset = p.bufOffset + at;
        if (type == 'D') {
            // A status request waits for all 26 bytes.
            if (p.buf.size() - at < kStatusRequestSize) break;
            UsbStatusRequest request{p.buf[at + kStatusRequestByteOffset], jobOffset};
            for (std::size_t i = 0; i < kStatusRequestSize; ++i) {
                if (i != kStatusRequestByteOffset && p.buf[at + i] != kStatusRequestLayout[i]) {
                    sim_.AddViolation({rule::kStatusRequest, jobOffset + i});
                    // Only the first mismatching byte is reported, at its own offset.
                    break;
                }
            }
            statusRequests_.push_back(request);
            KeepLatest(statusRequests_, sim_.History());
            std::vector<std::uint8_t> answer = switches_.statusPrelude ? StatusPrelude() : std::vector<std::uint8_t>();
            const std::uint8_t header[] = {'@', 0x00, 0x00, 0x07};
            answer.insert(answer.end(), std::begin(header), std::end(header));
            answer.insert(answer.end(), switches_.statusBytes.begin(), switches_.statusBytes.end());
            endpoint_->QueueIn(answer);
            at += kStatusRequestSize;
            p.zeros = 0;
            // After a status request the next request needs at least the lead-in, not exactly.
            p.streamStart = p.afterRequest = p.countPrintTrail = false;
            continue;
        }
        if (type != 'C' && type != 'P') {
            // An unknown type is reported at the type byte, and its seven bytes are skipped.
            sim_.AddViolation({rule::kUsbJobType, jobOffset + kIntroducerAndType - 1});
            at += kIntroducerAndType;
            continue;
        }
        std::vector<Item> records;
        std::vector<Violation> violations;
        const std::size_t end = p.FindJobEnd(at, type == 'P' ? &records : nullptr, violations);
        // End not yet in the buffer: stop and keep the bytes from `at` for the next transfer.
        if (end == 0) break;
        std::vector<std::uint8_t> job(p.buf.begin() + static_cast<std::ptrdiff_t>(at),
                                      p.buf.begin() + static_cast<std::ptrdiff_t>(end));
        if (type == 'C') {
            // A request starts the stream, or follows a request's tail, after
            // exactly the lead-in; after anything else at least the lead-in.
            const bool exact = p.streamStart || p.afterRequest;
            // E.g. with 10 zeros more than the lead-in, a request after a print job passes but the
            // stream's first request is a breach.
            if (exact ? p.zeros != joblang::kLeadInZeros : p.zeros < joblang::kLeadInZeros) {
                violations.push_back({rule::kUsbLeadIn, jobOffset});
            }
            // The tail: 2048 zeros and padding of 1 to 10240 bytes, so that
            // lead-in, job and tail fill whole 10240-byte units.
            const std::size_t length = joblang::kLeadInZeros + job.size() + joblang::kRequestTailZeros;
            // If lead-in, job and 2048 come to 12000, 12000 % 10240 = 1760, so the tail is 2048 +
            // 8480 = 10528 and the total is 20480, two units; an exact multiple adds a whole
            // 10240.
            p.tailWanted = joblang::kRequestTailZeros + (joblang::kRequestAlignment - length % joblang::kRequestAlignment);
            p.tailGot = 0;
            p.request = std::move(job);
            p.requestOffset = jobOffset;
            p.requestViolations = std::move(violations);
            p.awaitingTail = true;
            p.countPrintTrail = false;
        } else {
            // A print job's breaches go straight to the simulator, while a request's wait to join
            // its recorded job.
            for (const Violation& v : violations) sim_.AddViolation(v);
            // With no history the print job is not kept here, but it is still recorded below.
            if (sim_.History() > 0) {
                printJobs_.push_back(UsbPrintJob{job, records, p.zeros, 0});
                KeepLatest(printJobs_, sim_.History());
            }
            RecordedJob recorded;
            recorded.transport = "usb";
            recorded.raw = SharedBytes(std::move(job));
            recorded.type = type;
            recorded.items = std::move(records);
            sim_.RecordJob(std::move(recorded));
            p.countPrintTrail = true;
            p.afterRequest = false;
            p.zeros = 0;
        }
        p.streamStart = false;
        at = end;
    }
    // Only what was taken is dropped; a partial job stays at the front of `buf`.
    p.buf.erase(p.buf.begin(), p.buf.begin() + static_cast<std::ptrdiff_t>(at));
    p.bufOffset += at;
    // The whole transfer is always accepted; incomplete parts are held, not refused.
    return {qz::usb::kStatusOk, static_cast<std::uint32_t>(data.size())};
}

}  // namespace qzsim
