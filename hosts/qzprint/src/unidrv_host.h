// UnidrvHost: plays the universal printer driver around a rendering plug-in.
// It binds the plug-in through its class factory, answers the plug-in's
// calls into the driver (IPrintOemDriverUni), dispatches the graphics
// functions (the plug-in's hook where its table names the function, else the
// host's own), and drives one document: device mode, PDEV, document, pages of
// bands, end. Every call into the plug-in is logged.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "description.h"
#include "drvcommon/oemdev.h"
#include "platform/com.h"
#include "platform/spooler.h"
#include "win/printoem.h"

namespace qzprint {

class UnidrvHost;

// The host's PDEV: its first member is the device object the plug-in sees.
struct HostPdev {
    win::DEVOBJ devobj;
    UnidrvHost* host = nullptr;
    win::SURFOBJ surface;
};

// The driver object the plug-in publishes against.
class DriverObject final : public win::IPrintOemDriverUni {
public:
    explicit DriverObject(UnidrvHost& host) : host_(host) {}
    win::HRESULT QueryInterface(win::REFIID iid, void** object) override;
    win::ULONG AddRef() override { return static_cast<win::ULONG>(++refs_); }
    win::ULONG Release() override { return static_cast<win::ULONG>(--refs_); }
    win::HRESULT DrvWriteSpoolBuf(win::PDEVOBJ pdevobj, void* buffer, win::DWORD size, win::DWORD* written) override;
    win::HRESULT DrvGetStandardVariable(win::PDEVOBJ pdevobj, win::DWORD index, void* buffer, win::DWORD size,
                                        win::DWORD* needed) override;
    long refs() const { return refs_; }

private:
    UnidrvHost& host_;
    long refs_ = 1;  // the host's own
};

// Where a failed step leaves the run: the exit code and the message.
struct HostError {
    int exitCode;
    std::string message;
};

// One band of the page as the host hands it over.
struct Band {
    std::int32_t top = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> rows;  // top row first, R G B, 3 x width bytes a row
    bool blank = false;
};

class UnidrvHost {
public:
    UnidrvHost(DriverDescription description, win::DWORD copies);
    ~UnidrvHost();
    UnidrvHost(const UnidrvHost&) = delete;
    UnidrvHost& operator=(const UnidrvHost&) = delete;

    // The printer the run prints on, opened before the plug-in is bound: the
    // device-mode calls pass it to the plug-in. EnablePdev sets it too.
    void SetPrinter(win::HANDLE printer) { printer_ = printer; }

    // ---- The road, step by step. Each returns nullopt or the failure. --------------
    // Loads the plug-in, makes its object, checks the signature, publishes the
    // driver object, asks for the methods it may call, enables the driver.
    std::optional<HostError> Bind(const std::filesystem::path& plugin);
    // Sizes, defaults and merges the private device mode (`stored`: a
    // private block to merge, or empty), then applies "FIELD=VALUE" settings.
    std::optional<HostError> MakeDevMode(const std::vector<std::uint8_t>& stored,
                                         const std::vector<std::string>& settings);
    // Enables the PDEV on `printer` (a spooler printer handle).
    std::optional<HostError> EnablePdev(win::HANDLE printer);
    // StartDocPrinterW, then the document start through the dispatcher.
    std::optional<HostError> StartDoc(const std::u16string& document);
    // One page: start, banding, each band through ImageProcessing, send.
    std::optional<HostError> PrintPage(const std::function<std::optional<Band>(std::string& error)>& nextBand);
    // The document end (which ends the spooler document), then DisablePDEV.
    std::optional<HostError> EndDoc();
    // DisablePDEV, DisableDriver, Release, DllCanUnloadNow, unload.
    std::optional<HostError> Unbind();

    // ---- Script calls for tests --------------------------------------------------------
    win::HRESULT FireCallback(win::DWORD id);
    // Bytes of the driver's own through the spool path.
    win::HRESULT WriteOwnBytes(const std::vector<std::uint8_t>& bytes);
    win::HRESULT FilterGraphics(const std::vector<std::uint8_t>& bytes);
    // Moves the open page to a new PDEV (ResetPDEV) and disables the old one.
    std::optional<HostError> ResetPdev();
    void FailCopies(bool fail) { failCopies_ = fail; }

    // ---- State --------------------------------------------------------------------
    const std::vector<std::string>& log() const { return log_; }
    void Log(std::string line) { log_.push_back(std::move(line)); }
    const DriverObject& driverObject() const { return driver_; }
    DriverObject& driverObject() { return driver_; }
    const OEMDEV& devMode() const { return devMode_; }
    std::uint64_t spoolWrites() const { return spoolWrites_; }
    std::uint64_t spoolBytes() const { return spoolBytes_; }
    std::int32_t bands() const { return bands_; }
    win::DWORD job() const { return job_; }  // the spooler's id of the document; 0 before
    HostPdev* pdev() { return pdev_.get(); }

    // Called by the host's graphics functions and the driver object.
    const DriverDescription& description() const { return description_; }
    win::DWORD copies() const { return copies_; }
    bool failCopies() const { return failCopies_; }
    win::IPrintOemUni2* plugin() const { return plugin_; }
    bool pluginWritesPrinter() const { return pluginWritesPrinter_; }
    void CountSpoolWrite(win::DWORD bytes) {
        ++spoolWrites_;
        spoolBytes_ += bytes;
    }
    bool EndSpoolDocument();
    // The function for a graphics-engine index: the plug-in's hook when its
    // table names it, else the host's.
    win::PFN Dispatch(win::ULONG index) const;

private:
    std::unique_ptr<HostPdev> NewPdev(win::HANDLE printer, std::optional<HostError>& error);
    void DisablePdev(std::unique_ptr<HostPdev>& pdev);

    DriverDescription description_;
    win::DWORD copies_;
    bool failCopies_ = false;
    std::vector<std::string> log_;
    qz::com::Server server_;
    DriverObject driver_{*this};
    win::IPrintOemUni2* plugin_ = nullptr;
    bool pluginWritesPrinter_ = false;
    bool driverEnabled_ = false;
    win::DRVENABLEDATA pluginHooks_{};
    OEMDEV devMode_;
    std::unique_ptr<HostPdev> pdev_;
    win::HANDLE printer_ = nullptr;
    bool docOpen_ = false;
    win::DWORD job_ = 0;
    // The plug-in failed a page or job end: its job lost spool output and
    // was deleted.
    bool jobFailed_ = false;
    std::uint64_t spoolWrites_ = 0;
    std::uint64_t spoolBytes_ = 0;
    std::int32_t bands_ = 0;
};

}  // namespace qzprint
