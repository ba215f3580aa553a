// Host printer handles: a printer and a port name of the host's choosing, a
// sink for the documents, a log of the calls and rules that fail the n-th
// call of a function.
#include "host_printer.h"

#include <mutex>
#include <string>
#include <vector>

#include "common.h"
#include "platform/text.h"

namespace qz::spooler {

// Owned jointly by the HostPrinter (state_) and the handle's HandleData (host), so the host object
// and the entry points share one log, one set of rules and one job counter, whichever of the two
// is released first.
struct HostPrinterState {
    std::shared_ptr<HostPrinter::Sink> sink;

    // A fault rule: the nth call of `function`, counted from 1 by Count, returns `error`. Rules
    // for different counts of the same function may coexist; the first match wins.
    struct Rule {
        std::string function;
        std::uint32_t nth = 0;
        std::uint32_t error = 0;
    };

    // Log and rules; the calls themselves are serialised by the handle's mutex.
    mutable std::mutex mutex;
    std::vector<HostPrinter::Call> calls;
    std::vector<Rule> rules;
    // Calls per function name, searched linearly; a name is appended only when not yet present.
    std::vector<std::pair<std::string, std::uint32_t>> counts;

    // Job numbers start at 1 and only rise, which keeps 0 free to mean no open document.
    std::uint32_t nextJob = 1;
    std::uint32_t openJob = 0;  // the open document's number; 0: none

    // Counts one call of `function`: the error a rule gives it, or 0.
    std::uint32_t Count(std::string_view function) {
        // Taken while the caller holds the handle's mutex, so the order is handle mutex, then this
        // one; FailCall and Calls take only this one and can run during a call.
        std::lock_guard lock(mutex);
        std::uint32_t* count = nullptr;
        for (auto& [name, n] : counts)
            if (name == function) count = &n;
        if (count == nullptr) count = &counts.emplace_back(std::string(function), 0).second;
        ++*count;
        // Example: with a rule {"WritePrinter", 3, E}, the third counted WritePrinter call returns
        // E and the rest return 0.
        for (const Rule& r : rules)
            if (r.function == function && r.nth == *count) return r.error;
        return 0;
    }

    // Every counted call is logged, failed ones too, with its byte count (0 for all but
    // WritePrinter).
    void Log(std::string_view function, std::uint32_t bytes, std::uint32_t error) {
        std::lock_guard lock(mutex);
        calls.push_back({std::string(function), bytes, error});
    }
};

namespace {

// Logs the call's outcome and, on failure, sets the last error.
win::BOOL Outcome(HostPrinterState& state, std::string_view function, std::uint32_t bytes,
                  std::uint32_t error) {
    // The call is logged before the last error is set, so Calls shows rule failures as well.
    state.Log(function, bytes, error);
    return error == 0 ? 1 : Fail(error);
}

}  // namespace

// The returned shared_ptr keeps the data alive even if another thread takes the handle meanwhile.
std::shared_ptr<HandleData> HostHandle(win::HANDLE handle) {
    auto data = FindHandle(handle);
    if (data == nullptr || data->kind != HandleData::Kind::Host) return nullptr;
    return data;
}

win::DWORD HostStartDoc(HandleData& data, win::DWORD level, const win::DOC_INFO_1W* info) {
    return Guarded<win::DWORD>(0, [&]() -> win::DWORD {
        constexpr std::string_view kName = "StartDocPrinterW";
        // Parameter errors return before Count, so they neither advance the call count nor appear
        // in the log.
        if (level != 1) return Fail(win::ERROR_INVALID_LEVEL);
        if (info == nullptr) return Fail(win::ERROR_INVALID_PARAMETER);
        std::lock_guard lock(data.mutex);
        HostPrinterState& state = *data.host;
        std::uint32_t error = state.Count(kName);
        // The first nonzero error wins: rule, already-open document, datatype, then the sink, so
        // the sink is asked only when all else passed. An empty or null datatype is accepted;
        // "raw" matches regardless of case.
        if (error == 0 && state.openJob != 0) error = win::ERROR_INVALID_PRINTER_STATE;
        if (error == 0 && info->pDatatype != nullptr && *info->pDatatype != 0 &&
            !qz::EqualsNoCase(info->pDatatype, u"RAW")) {
            error = win::ERROR_INVALID_DATATYPE;
        }
        if (error == 0 && state.sink != nullptr) error = state.sink->StartDoc(Text(info->pDocName));
        // nextJob advances only after success: if the first StartDoc fails by rule, the next
        // successful one still returns 1.
        if (!Outcome(state, kName, 0, error)) return 0;
        state.openJob = state.nextJob++;
        return state.openJob;
    });
}

win::BOOL HostWrite(HandleData& data, const void* bytes, win::DWORD size, win::DWORD* written) {
    return Guarded<win::BOOL>(0, [&]() -> win::BOOL {
        constexpr std::string_view kName = "WritePrinter";
        // A null buffer is accepted only with size 0; *written is zeroed first, so every later
        // failure reports 0 bytes.
        if (written == nullptr || (bytes == nullptr && size > 0)) {
            return Fail(win::ERROR_INVALID_PARAMETER);
        }
        *written = 0;
        std::lock_guard lock(data.mutex);
        HostPrinterState& state = *data.host;
        std::uint32_t error = state.Count(kName);
        if (error == 0 && state.openJob == 0) error = win::ERROR_SPL_NO_STARTDOC;
        if (error == 0 && state.sink != nullptr) {
            // The sink gets the whole buffer; a nonzero answer fails the call with nothing
            // reported written.
            error = state.sink->Write(static_cast<const std::uint8_t*>(bytes), size);
        }
        if (!Outcome(state, kName, size, error)) return 0;
        *written = size;
        return 1;
    });
}

win::BOOL HostEndDoc(HandleData& data) {
    return Guarded<win::BOOL>(0, [&]() -> win::BOOL {
        constexpr std::string_view kName = "EndDocPrinter";
        std::lock_guard lock(data.mutex);
        HostPrinterState& state = *data.host;
        std::uint32_t error = state.Count(kName);
        if (error == 0 && state.openJob == 0) error = win::ERROR_SPL_NO_STARTDOC;
        // A rule failure or missing StartDoc leaves openJob untouched, so a document stays open
        // after a rule-failed EndDoc.
        if (error != 0) return Outcome(state, kName, 0, error);
        // The document ends whatever the sink answers.
        state.openJob = 0;
        // A sink error is still reported, but since openJob is already 0, a retry gets
        // ERROR_SPL_NO_STARTDOC.
        if (state.sink != nullptr) error = state.sink->EndDoc();
        return Outcome(state, kName, 0, error);
    });
}

win::BOOL HostClose(win::HANDLE handle, HandleData& data) {
    return Guarded<win::BOOL>(0, [&]() -> win::BOOL {
        constexpr std::string_view kName = "ClosePrinter";
        std::lock_guard lock(data.mutex);
        HostPrinterState& state = *data.host;
        // A rule failure returns before TakeHandle, so the handle stays open and may be closed
        // again.
        if (std::uint32_t error = state.Count(kName); error != 0) {
            return Outcome(state, kName, 0, error);
        }
        // Another thread closed it first.
        if (TakeHandle(handle) == nullptr) {
            return Outcome(state, kName, 0, win::ERROR_INVALID_HANDLE);
        }
        const bool open = state.openJob != 0;
        state.openJob = 0;
        // `open` tells the sink whether a document was abandoned by the close.
        if (state.sink != nullptr) state.sink->Close(open);
        return Outcome(state, kName, 0, 0);
    });
}

win::BOOL HostGetPrinter(const HandleData& data, win::DWORD level, win::PRINTER_INFO_2W* info) {
    // These checks and the body never reach Count or Log, so rules never apply to GetPrinter
    // calls.
    if (level != 2) return Fail(win::ERROR_INVALID_LEVEL);
    if (info == nullptr) return Fail(win::ERROR_INVALID_PARAMETER);
    return Guarded<win::BOOL>(0, [&]() -> win::BOOL {
        *info = win::PRINTER_INFO_2W{};
        info->pPrinterName = data.printer;
        info->pPortName = data.port;
        info->pDatatype = u"RAW";
        return 1;
    });
}

win::BOOL HostGetPrinter(const HandleData& data, win::DWORD level, win::PRINTER_INFO_5W* info) {
    if (level != 5) return Fail(win::ERROR_INVALID_LEVEL);
    if (info == nullptr) return Fail(win::ERROR_INVALID_PARAMETER);
    return Guarded<win::BOOL>(0, [&]() -> win::BOOL {
        *info = win::PRINTER_INFO_5W{data.printer, data.port, 0, 15000, 45000};
        return 1;
    });
}

// ---- The host's object ------------------------------------------------------------

HostPrinter::HostPrinter(std::u16string_view printer, std::u16string_view port,
                         std::shared_ptr<Sink> sink)
    : state_(std::make_shared<HostPrinterState>()) {
    // The sink is set before the handle is added, so no entry point can see the handle without it.
    state_->sink = std::move(sink);
    auto data = std::make_shared<HandleData>();
    data->kind = HandleData::Kind::Host;
    data->printer = printer;
    data->port = port;
    data->host = state_;
    handle_ = AddHandle(std::move(data));
}

HostPrinter::~HostPrinter() {
    // Whoever takes the handle first, this or HostClose, closes the sink; the other finds null and
    // does nothing, so the sink's Close runs once.
    auto data = TakeHandle(handle_);
    if (data == nullptr) return;
    // Waits for any call running on the handle to finish.
    std::lock_guard lock(data->mutex);
    const bool open = state_->openJob != 0;
    state_->openJob = 0;
    if (state_->sink != nullptr) state_->sink->Close(open);
}

// Counts run from construction, not from when a rule is added: after two WritePrinter calls, a
// rule for the 2nd never fires.
void HostPrinter::FailCall(std::string_view function, std::uint32_t nth, std::uint32_t error) {
    std::lock_guard lock(state_->mutex);
    state_->rules.push_back({std::string(function), nth, error});
}

std::vector<HostPrinter::Call> HostPrinter::Calls() const {
    std::lock_guard lock(state_->mutex);
    return state_->calls;
}

// Only successful writes, i.e. the sizes the sink accepted, in call order.
std::vector<std::uint32_t> HostPrinter::WriteSizes() const {
    std::lock_guard lock(state_->mutex);
    std::vector<std::uint32_t> sizes;
    for (const Call& c : state_->calls)
        if (c.function == "WritePrinter" && c.error == 0) sizes.push_back(c.bytes);
    return sizes;
}

}  // namespace qz::spooler
