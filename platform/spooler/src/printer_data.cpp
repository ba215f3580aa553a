// Printer data: typed values the printer stores; any other name is a
// question for the driver's language monitor.
#include <cstring>

#include "common.h"
#include "handles.h"
#include "monitors.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "port_sessions.h"

namespace qz::spooler {

namespace {

// Null for an unknown handle or one of another kind, such as an Xcv handle; callers answer
// ERROR_INVALID_HANDLE.
std::shared_ptr<HandleData> PrinterHandle(win::HANDLE printer) {
    auto data = FindHandle(printer);
    if (data == nullptr || data->kind != HandleData::Kind::Printer) return nullptr;
    return data;
}

// Asks the printer's language monitor for `name`: its answer in `data`
// (type REG_BINARY), or the error it set; 2 when the driver names none.
win::DWORD AskLanguageMonitor(const State& state, const PrinterRecord& printer,
                              std::u16string_view name, win::DWORD* type, std::uint8_t* data,
                              win::DWORD size, win::DWORD* needed) {
    // No break: when several drivers match case-insensitively, the last one wins. The same holds
    // for the monitor search.
    const DriverRecord* driver = nullptr;
    for (const auto& d : state.drivers) {
        if (qz::EqualsNoCase(d.name, printer.driver)) driver = &d;
    }
    if (driver == nullptr || driver->monitor.empty()) return win::ERROR_FILE_NOT_FOUND;
    const MonitorRecord* record = nullptr;
    for (const auto& m : state.monitors) {
        if (qz::EqualsNoCase(m.name, driver->monitor)) record = &m;
    }
    if (record == nullptr) return win::ERROR_FILE_NOT_FOUND;
    MonitorTable lm = TableOf(*record);
    if (lm.table == nullptr) return lm.error;
    // A monitor that is not a language monitor, or lacks GetPrinterDataFromPort, is treated as no
    // monitor at all.
    if (!IsLanguageMonitor(*lm.table) || lm.table->pfnGetPrinterDataFromPort == nullptr) {
        return win::ERROR_FILE_NOT_FOUND;
    }
    MonitorTable pm = PortMonitorTable(state, printer.port);
    if (pm.table == nullptr) return pm.error;
    // Opens or shares the port through the language monitor, with the port monitor passed to
    // OpenPortEx. The port is released when `use` goes out of scope on every return below.
    PortUse use(printer.port, printer.name, pm.table, lm.table);
    if (!use.ok()) return use.error();
    std::u16string valueName(name);
    win::DWORD returned = 0;
    win::SetLastError(0);
    // Control code 0 and no input buffer; the caller's byte buffer is the output, `size` bytes
    // long, and `returned` becomes the count reported in needed.
    win::BOOL ok = lm.table->pfnGetPrinterDataFromPort(
        use.session().handle, 0, valueName.data(), nullptr, 0,
        reinterpret_cast<char16_t*>(data), size, &returned);
    if (!ok) return win::GetLastError() != 0 ? win::GetLastError() : win::ERROR_GEN_FAILURE;
    if (type != nullptr) *type = win::REG_BINARY;
    *needed = returned;
    return 0;
}

}  // namespace

}  // namespace qz::spooler

namespace win {

using namespace qz::spooler;

// Needs a handle opened with administer rights. A value whose name matches case-insensitively is
// replaced, and otherwise a new one is added.
DWORD SetPrinterDataW(HANDLE printer, const char16_t* name, DWORD type, const std::uint8_t* data,
                      DWORD size) {
    return Guarded<DWORD>(ERROR_BADDB, [&]() -> DWORD {
        auto handle = PrinterHandle(printer);
        if (handle == nullptr) return ERROR_INVALID_HANDLE;
        if (name == nullptr || *name == 0 || (data == nullptr && size > 0)) {
            return ERROR_INVALID_PARAMETER;
        }
        if ((handle->access & PRINTER_ACCESS_ADMINISTER) == 0) return ERROR_ACCESS_DENIED;
        DWORD error = 0;
        // Errors leave the callback through `error`, which the outer lambda returns.
        Update([&](State& state) {
            PrinterRecord* p = state.FindPrinter(handle->printer);
            if (p == nullptr) {
                error = ERROR_INVALID_PRINTER_NAME;
                return false;
            }
            std::vector<std::uint8_t> bytes(data, data + size);
            for (auto& v : p->data) {
                // On a match only type and bytes change, so the stored spelling stays: setting
                // "Foo" over "foo" keeps the name "foo".
                if (qz::EqualsNoCase(v.name, name)) {
                    v.type = type;
                    v.bytes = std::move(bytes);
                    return true;
                }
            }
            p->data.push_back({name, type, std::move(bytes)});
            return true;
        });
        return error;
    });
}

// Stored values take precedence; only names the printer does not hold go to its language monitor.
DWORD GetPrinterDataW(HANDLE printer, const char16_t* name, DWORD* type, std::uint8_t* data,
                      DWORD size, DWORD* needed) {
    return Guarded<DWORD>(ERROR_BADDB, [&]() -> DWORD {
        auto handle = PrinterHandle(printer);
        if (handle == nullptr) return ERROR_INVALID_HANDLE;
        if (name == nullptr || needed == nullptr || (data == nullptr && size > 0)) {
            return ERROR_INVALID_PARAMETER;
        }
        *needed = 0;
        // A copy of the state, so `p` stays valid while the language monitor is asked.
        State state = Snapshot();
        const PrinterRecord* p = state.FindPrinter(handle->printer);
        if (p == nullptr) return ERROR_INVALID_PRINTER_NAME;
        for (const auto& v : p->data) {
            if (!qz::EqualsNoCase(v.name, name)) continue;
            if (type != nullptr) *type = v.type;
            *needed = static_cast<DWORD>(v.bytes.size());
            // The caller learns the size it needs: a 12-byte value with size 8 sets needed to 12
            // and copies nothing.
            if (size < v.bytes.size()) return ERROR_MORE_DATA;
            // Skipped for empty values, so a null buffer with size 0 is never handed to memcpy.
            if (!v.bytes.empty()) std::memcpy(data, v.bytes.data(), v.bytes.size());
            return 0;
        }
        return AskLanguageMonitor(state, *p, name, type, data, size, needed);
    });
}

}  // namespace win
