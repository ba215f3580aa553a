// PropsHost: plays Unidrv's user-interface side and the common
// property-sheet library around drvui.dll. It loads the plug-in, publishes
// its driver-UI service, builds the device mode the way qzprint does, runs
// the document or printer sheet and stores the device mode on OK / Apply.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/com.h"
#include "platform/spooler.h"
#include "win/printoem.h"

namespace qzprops {

// What the driver-UI service was asked.
struct SettingUpdate {
    win::BYTE dmPubId;
    win::LONG_PTR sel;
    win::DWORD previous;
    win::DWORD mode;
};

class DriverUIService final : public win::IPrintOemDriverUI {
public:
    win::HRESULT QueryInterface(win::REFIID iid, void** object) override;
    win::ULONG AddRef() override { return static_cast<win::ULONG>(++refs_); }
    win::ULONG Release() override { return static_cast<win::ULONG>(--refs_); }
    win::HRESULT DrvUpdateUISetting(void* poemuiobj, win::OPTITEM* item, win::DWORD previous, win::DWORD mode) override;
    std::vector<SettingUpdate> updates;

private:
    long refs_ = 1;  // the host's own
};

// The host's heap for the plug-in's texts.
class Heap final : public win::OEMHEAP {
public:
    Heap();
    std::vector<std::unique_ptr<unsigned char[]>> blocks;
};

struct Options {
    bool document = true;            // doc / printer
    std::optional<std::u16string> printer;
    std::optional<std::filesystem::path> devmodeFile;
    bool userDefault = false;
    std::optional<std::filesystem::path> plugin;  // tests: this file instead of the search
};

// A document run on a printer with --user-default keeps the device mode as
// the user's own for that printer, not as the printer's defaults.
inline bool KeepsUserDefault(const Options& o) { return o.document && o.userDefault && !o.devmodeFile; }

struct Outcome {
    int exitCode = 2;                // 0 OK, 1 Cancel, 2 error
    std::string message;             // the error
};

class PropsHost {
public:
    PropsHost();
    ~PropsHost();
    PropsHost(const PropsHost&) = delete;
    PropsHost& operator=(const PropsHost&) = delete;

    Outcome Run(const Options& options);

    // For tests: what the run saw.
    const DriverUIService& service() const { return service_; }
    const std::vector<win::LPARAM>& headerMessages() const { return headerMessages_; }
    const std::vector<std::string>& log() const { return log_; }
    const std::vector<std::uint8_t>& storedDevMode() const { return stored_; }

    // The common property-sheet library's entry for the plug-in.
    static win::LONG_PTR ComPropSheet(win::HANDLE sheet, win::UINT function, win::LPARAM l1, win::LPARAM l2);

private:
    std::optional<std::string> Load(const Options& options);
    std::optional<std::string> MakeDevMode(const std::vector<std::uint8_t>& stored);
    std::optional<std::string> Store(const Options& options);
    int RunDocumentSheet(const Options& options);
    int RunPrinterSheet(const Options& options);
    void CommonUIProp(win::DWORD mode);

    qz::com::Server server_;
    win::IPrintOemUI* plugin_ = nullptr;
    DriverUIService service_;
    Heap heap_;
    win::HANDLE printer_ = nullptr;
    std::u16string printerName_;
    win::DEVMODEW public_{};
    std::vector<std::uint8_t> private_;
    std::vector<win::OPTITEM> unidrvItems_;
    std::vector<std::u16string> unidrvNames_;
    std::vector<win::OPTITEM> pluginItems_;
    win::OEMCUIPPARAM cui_{};
    win::OEMUIPSPARAM sheetParam_{};
    std::map<win::LPARAM, std::vector<win::BYTE>> blocks_;
    struct Added {
        win::COMPROPSHEETUI sheet;
        std::vector<win::DLGPAGE> pages;
    };
    std::vector<Added> added_;
    win::LPARAM startPage_ = 0;
    std::vector<win::LPARAM> headerMessages_;
    std::vector<std::string> log_;
    std::string storeFailure_;  // why the last store failed
    std::vector<std::uint8_t> stored_;
};

}  // namespace qzprops
