// fwupdate's side of every conversation with the printer: the model check,
// the printer's firmware versions against the package's, the lists of what
// is updated and what is kept, the sending of the newer parts, and the
// tables that turn a request's code into the wizard's message.
//
// Every member that talks to the printer opens the chosen queue through the
// communication library's C interface, makes exactly one call, closes the
// printer and returns the error record's code: 0, a printer result code
// 1-999, or a library code (1000-1012, -1). In demo mode no member reaches a
// printer and fixed values stand in for its answers. Nothing here shows a
// message or throws; the wizard turns the codes into texts.
//
// UpdateSession holds the state of one wizard run (package, queue, versions,
// flags); the wizard's sheet derives from it or forwards to it. The pure
// steps are free functions beside it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include "firmware/vfx.h"

namespace firmware {

// ---- Codes and constants ----------------------------------------------------------

// A flagged part that the checked package cannot hold (offset + size past
// its end): nothing is sent. A code of this program's own, outside the
// printer's result codes (1-999) and the library's (1000-1012, -1), so that
// no request failure reads as a damaged package nor the other way round.
inline constexpr int kPartOutsidePackage = 2000;
// A document that does not parse, or a needed member of the wrong type or
// form.
inline constexpr int kInvalidDocument = 1006;

// The product code of the supported model: the printer's "digits_18_code"
// must begin with it (compared upper-cased).
inline constexpr char kSupportedProductCode[] = "KQZ8ANBJ2000052";
inline constexpr std::size_t kProductCodeLength = sizeof kSupportedProductCode - 1;
static_assert(kProductCodeLength == 15);

// Every printer version in demo mode: 0.01.0000.
inline constexpr FirmwareVersion kDemoPrinterVersion = 0x00010000;

// The printer version set: the 13 values of kPrinterVersionKeys (vfx.h), in
// that order.
using PrinterVersionSet = std::array<FirmwareVersion, kPrinterVersionCount>;
// One value per firmware component, in the components' order.
using ComponentVersions = std::array<FirmwareVersion, kComponentCount>;
using ComponentFlags = std::array<int, kComponentCount>;

// ---- Messages of a code -----------------------------------------------------------

// The string id of the warning that keeps the page (the user may try again),
// or 0: 155 for a busy printer (1, 14-18), 158 for a busy port (1009).
std::uint32_t GetRetryMessage(int code);
// An update the printer may hold unapplied (UpdateSession::UpdateMayBeHeld)
// and a code at one of three steps: the message that leads to the printer's
// restart in place of the code's own, or 0.
enum class HeldUpdateStep {
    kSent,       // the update request: 162 when it went unanswered
    kChosen,     // the printer page's requests: 164 for a busy printer (1, 14-18)
    kRestarted,  // the versions after the restart: 163 for a busy printer
};
std::uint32_t GetHeldUpdateMessage(HeldUpdateStep step, int code);

// The string id of the failure text that ends the pass on the finish page,
// or 0 for success and for the codes GetRetryMessage answers: 159 for 6, 160
// for 7, 161 for 1002, 1004, 1007, 1010, 147 (the text the package page
// shows for a damaged package) for kPartOutsidePackage, and 130 for any
// other code, negative codes included.
std::uint32_t GetFailMessage(int code);

// ---- Pure steps -------------------------------------------------------------------

// The version of member `key` of a firmware versions document (an object):
// kUnknownVersion when the member is missing; none when it is not a text of
// ten characters "hh.hh.hhhh" (hexadecimal digits). "01.02.0003" gives
// 0x01020003.
std::optional<FirmwareVersion> ParseVersionText(const nlohmann::json& document, std::string_view key);

// The 13 versions of a firmware versions document into `set`: 0, or
// kInvalidDocument (the text does not parse or is not an object, or a
// present member is malformed) with `set` unchanged.
int ParsePrinterVersions(std::string_view text, PrinterVersionSet& set);

// The product code, serial number and MAC address of a printer information
// document ("digits_18_code", "serial_number", "mac_address"): 0, or
// kInvalidDocument (no object, or a member missing or not a text) with the
// outputs unchanged.
int ParsePrinterInfo(std::string_view text, std::string& productCode, std::string& serialNumber,
                     std::string& macAddress);

// Whether the first 15 characters of a product code (all of it when
// shorter), upper-cased, are kSupportedProductCode.
bool IsSupportedProductCode(std::string_view productCode);

// A component's current version from the set: its one key's value, or the
// first of its keys when all of them are equal, else 0 (the actuator when
// actuators 1-3 differ, the head when its six values differ).
ComponentVersions CurrentVersionsOf(const PrinterVersionSet& set);

// Per component 1 when the package's version is above the current one,
// compared unsigned (so never for an unknown current version), else 0.
ComponentFlags CompareComponentVersions(const ComponentVersions& current, const ComponentVersions& package);

// One line per component that is listed: "    name\r\n" into `names` and
// "a.bb.cccc -> d.ee.ffff\r\n" (current -> package) into `versions`.
struct VersionLists {
    std::u16string names;
    std::u16string versions;
};

// The components whose flag equals `flagged` and whose current version is
// known, in order; `names` gives a component's display name by its string
// id (FirmwareComponent::nameId).
VersionLists MakeVersionLists(int flagged, const ComponentFlags& flags, const ComponentVersions& current,
                              const ComponentVersions& package,
                              const std::function<std::u16string(std::uint32_t)>& names);

// ---- One wizard run ---------------------------------------------------------------

// One part as it is sent: its part id and a view of its bytes in the checked
// package.
struct PartView {
    std::int32_t partId = 0;
    std::span<const std::uint8_t> data;
};

class UpdateSession {
public:
    // `isDemo` is asked by every member that would reach the printer (demo
    // mode can start in the middle of a run); `loadString` gives a text of the
    // program's string table in its language (empty when missing).
    UpdateSession(std::function<bool()> isDemo, std::function<std::u16string(std::uint32_t)> loadString);
    virtual ~UpdateSession() = default;
    UpdateSession(const UpdateSession&) = delete;
    UpdateSession& operator=(const UpdateSession&) = delete;

    // ---- Package (the checked copy of VfxPackage) ---------------------------------
    // `path` is UTF-8.
    bool CheckVfxFile(const std::string& path) { return package_.CheckVfxFile(path); }
    FirmwareVersion GetPackageMainVersion() const { return package_.GetPackageMainVersion(); }
    std::uint32_t ReadVfxWord(std::uint64_t index) const { return package_.ReadVfxWord(index); }
    const VfxPackage& Package() const { return package_; }

    // ---- Printer ------------------------------------------------------------------
    void SetPrinter(const std::u16string& queue) { queue_ = queue; }

    // Demo: the product code becomes kSupportedProductCode, the other two
    // are left as they are, 0. Otherwise the printer information request;
    // its code, or kInvalidDocument for a document without the three texts.
    int ReadPrinterInfo(std::string& productCode, std::string& serialNumber, std::string& macAddress);
    // supported := 0, then 1 when the information was read and its product
    // code is the supported model's; the request's code.
    int CheckModel(int& supported);
    // Demo: 0 with `set` unchanged. Otherwise the firmware versions request
    // and ParsePrinterVersions; its code. A table read ends what
    // UpdateMayBeHeld says of the printer.
    int ReadPrinterVersions(PrinterVersionSet& set);
    // needs := 0 and every flag 0; reads the printer's versions (demo: all
    // kDemoPrinterVersion); on success the current versions follow from them
    // (on failure they keep their values); a negative code is returned at
    // once; else the package versions are read, each flag is package >
    // current (unsigned), needs := any flag; the code.
    int CompareVersions(int& needs);

    // The components to update / to keep, with their versions.
    void MakeUpdateList(std::u16string& names, std::u16string& versions) const;
    void MakeKeepList(std::u16string& names, std::u16string& versions) const;

    // Not in demo: the printer status request, whose non-zero code returns at
    // once. Then every flagged part as a view of the checked package, each
    // range checked first: a part the package cannot hold gives
    // kPartOutsidePackage and nothing is sent. Then SendParts with the
    // package's main version.
    int SendFirmware();
    // Demo: 0. Otherwise one update request carrying every part (part id,
    // flag 0, `version`, size, data) in the given order; its code. An update
    // the printer took or did not answer is noted (UpdateMayBeHeld).
    int SendParts(std::span<const PartView> parts, FirmwareVersion version);

    // Whether the chosen printer may hold an update it has not applied: one
    // it took, or one it did not answer, sent by this program in this run
    // or an earlier one (the user's settings keep it), with no version
    // table read from the printer since. Never in demo mode.
    bool UpdateMayBeHeld() const;

    const ComponentVersions& GetCurrentVersions() const { return current_; }
    const ComponentVersions& GetPackageVersions() const { return packageVersions_; }
    const ComponentFlags& GetNeedsUpdateFlags() const { return flags_; }

private:
    bool Demo() const { return isDemo_ && isDemo_(); }

    std::function<bool()> isDemo_;
    std::function<std::u16string(std::uint32_t)> loadString_;
    VfxPackage package_;
    std::u16string queue_;
    ComponentVersions current_{};
    ComponentVersions packageVersions_{};
    ComponentFlags flags_{};
    // The queues sent an update in this run that they may hold, also when
    // the settings cannot keep it.
    std::set<std::u16string> held_;
};

}  // namespace firmware
