// The maintenance program's only road to the printer, on the procedure state.
//
// Every printer request of the maintenance program is one member here: it
// opens the selected printer by its queue name, makes exactly one call of the
// communication library's C interface, closes the printer and returns the
// result code (0, the library's 1000-1012 or -1, or the printer's own 1-999).
// Readers keep what they read, and only on success; the pages pick it up with
// the getters. In demo mode no member reaches a printer: each does its demo
// action and returns 0. The members show nothing; the sheet turns a code into
// a message (ShowRequestError).
//
// A write that reached the printer without an answer (QZBIDI_KIND_UNANSWERED)
// may have been carried out, now or when the printer wakes: the facade notes
// its setting until a read of it (or a write of it the printer answers)
// succeeds, so that the pages read it back before they show it as the
// printer's or send it again.
//
// The facade is also the procedure state (ProcedureState): the selected
// printer the requests go to and the heads they are about.
//
// Members run on the user-interface thread, except DownloadLog, which the log
// worker calls while its page waits; it reads only the queue name. A
// member's exchange with the printer runs on a thread of its own while the
// user-interface thread waits for it, repainting the windows and taking no
// input (ui::RunWhileRepainting); what it read is kept on the user-interface
// thread once it is back.
//
// The sheet holds the facade; a page reaches it through its PageContext.
#pragma once

#include <array>
#include <atomic>
#include <bitset>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "bidi/qzbidi.h"
#include "maintenance/readers.h"
#include "maintenance/requests/procedure_state.h"

namespace servicetool {

using maintenance::kMaxCirculationEntries;
using maintenance::kWeekDays;
using maintenance::Setting;

// The embedded test-print jobs ("YMP" resources of the program).
enum TestPrintId : std::uint16_t {
    FireColorA = 167,
    FireColorB = 168,
    FireWhiteA = 169,
    FireWhiteB = 170,
    FireFFA = 171,
    FireFFB = 172,
    ImpactPattern1 = 175,
    ImpactPattern2 = 176,
    SameColor = 179,
    SameWhite = 180,
    SameFF = 181,
    ColorColor = 515,
    ColorFF = 516,
    PosColorShirt = 520,
    PosColorPaper = 521,
    PosFFShirt = 522,
    PosFFPaper = 523,
};

// Shows the message of a request's result code in a warning box under the
// program's caption, owned by its main window (the sheet): "text (code)".
// Nothing for 0.
void ShowRequestError(int code);

class RequestFacade : public ProcedureState {
public:
    // `isDemo` tells whether the program runs in demo mode; asked by every
    // request.
    explicit RequestFacade(std::function<bool()> isDemo);
    ~RequestFacade() override = default;
    RequestFacade(const RequestFacade&) = delete;
    RequestFacade& operator=(const RequestFacade&) = delete;

    // ---- What the readers kept ------------------------------------------------------
    const std::u16string& GetHostName() const { return hostName_; }
    int GetIpMethod() const { return ipMethod_; }
    void GetNetworkSettings(std::uint32_t& ipAddress, std::uint32_t& subnetMask,
                            std::uint32_t& defaultGateway) const;

    // Copy the first `count` entries into the caller's arrays; the count.
    int GetCirculationSchedule(std::array<int, kMaxCirculationEntries>& times,
                               std::array<int, kMaxCirculationEntries>& longFlags) const;
    int GetHumidSchedule(std::array<int, kWeekDays>& starts, std::array<int, kWeekDays>& ends) const;
    int GetHumidStopOption() const { return humidStopOption_; }

    // ---- Writes the printer may have taken without answering ----------------------
    // The setting of the latest request when it was a write that got no
    // answer; none after any other request.
    std::optional<Setting> UnansweredWrite() const;
    // A write of `setting` got no answer and neither a read of it nor an
    // answered write has succeeded since: what the facade keeps for it may
    // not be what the printer holds.
    bool MayHaveChanged(Setting setting) const { return mayHaveChanged_[static_cast<std::size_t>(setting)]; }
    // The alignment adds to what the printer holds. After an alignment write
    // of the procedure's pair got no answer: whether the offsets just read
    // (ReadAlignment) differ from those it was sent on, that is whether the
    // printer has taken it. The write is forgotten either way; false when
    // there is none.
    bool EarlierAlignmentTaken(int first, int second);

    // ---- Requests: readers ---------------------------------------------------------
    int ReadPrinterInfo(std::u16string& code, std::u16string& serial, std::u16string& mac);
    int ReadHostName();
    int ReadIpMethod();
    int ReadNetworkSettings();
    int ReadHeadVRatings(std::array<int, kHeadChoiceCount>& ratings);
    // The alignment of the alignment procedure's head.
    int ReadAlignment(int& first, int& second);
    int ReadCirculationSchedule();
    int ReadHumidSchedule();
    int ReadHumidStopOption();

    // ---- Requests: writers ---------------------------------------------------------
    int WriteIpMethod(int method);
    int WriteIpAddress(std::uint32_t ipAddress, std::uint32_t subnetMask, std::uint32_t defaultGateway);
    int WriteHostName(const std::u16string& name);
    // Seconds since 1970-01-01 00:00 UTC.
    int SetPrinterClock(std::int64_t time);
    // The log arrives chunk by chunk through `callback`, on the calling thread.
    int DownloadLog(qzbidi_log_callback callback, void* context);
    // The program's own test-print job: 0, or the sender's negative code.
    int SendTestPrint(TestPrintId id);
    // Of the head-replacement procedure's head.
    int WriteHeadSerial(const std::u16string& serial);
    int WriteHeadVRating(int rating);
    // Of the colour adjustment's head.
    int WriteColorAdjust(std::int8_t a, std::int8_t b);
    int ResetColorAdjust();
    // Of the firing adjustment's head.
    int WriteFiring(int a, int b, int c, int d);
    int ResetFiring();
    // Of the alignment procedure's head.
    int WriteAlignment(int first, int second);
    int ResetAlignment();
    // Of the same-colour position procedure's head.
    int WriteSamePosition(int x);
    int ResetSamePosition();
    int ResetPlatenRolling();
    int WritePlatenRolling(std::int8_t a, std::int8_t b);
    int WritePlatenRollingFinal(std::int8_t first, std::int8_t second, std::int8_t third, std::int8_t fourth);
    // The first `count` entries (0 cancels the schedule); a count beyond the
    // entries given gives 1000 without a request.
    int WriteCirculationSchedule(int count, std::span<const int> times, std::span<const int> longFlags);
    int WriteHumidSchedule(int count, std::span<const int> starts, std::span<const int> ends);
    int WriteHumidStopOption(int option);

private:
    using Call = std::function<void(qzbidi_printer_tag*, qzbidi_error_tag*)>;

    using TextCall = char* (*)(qzbidi_printer_tag*, qzbidi_error_tag*);

    // Opens the selected printer, makes `call`, closes it: the record's code.
    int Run(const Call& call) const;
    // Run for a write of `setting`, noting whether the printer may have
    // taken it unanswered.
    int Write(Setting setting, const Call& call);
    // A read of `setting` ended with `code`: on success the setting is the
    // printer's again.
    int ReadBack(Setting setting, int code);
    // Run with a call that returns a text: on success the text (freed).
    int RunText(TextCall get, std::string& text) const;
    // Run reading a parameter block, then `read` with its data (freed after).
    int RunBlock(int blockId, const std::function<int(std::span<const std::uint8_t>)>& read) const;
    bool Demo() const { return isDemo_ && isDemo_(); }

    static int GroupOf(HeadChoice head) { return maintenance::HeadGroupOf(static_cast<HeadChoice>(Slot(head))); }
    static void Clear(ProcedureProgress& progress) { progress.done[Slot(progress.current)] = 0; }

    std::function<bool()> isDemo_;

    int ipMethod_ = 0;
    std::u16string hostName_ = u"QZK-8n";
    maintenance::NetworkAddresses network_{0xC0A80000, 0xFFFFFF00, 0xC0A800FE};
    maintenance::CirculationSchedule circulation_;
    maintenance::HumidSchedule humid_;
    int humidStopOption_ = 1;

    // The latest request's unanswered write (a Setting), or -1. Atomic: the
    // log worker's request clears it too.
    mutable std::atomic<int> unanswered_{-1};
    std::bitset<maintenance::kSettingCount> mayHaveChanged_;
    // The offsets of one pair as read, and those an unanswered write was
    // sent on.
    struct AlignmentOffsets {
        bool colourPair = true;
        int first = 0;
        int second = 0;
    };
    std::optional<AlignmentOffsets> alignmentRead_;
    std::optional<AlignmentOffsets> alignmentUnanswered_;
};

}  // namespace servicetool
