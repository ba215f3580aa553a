// The wizard's shared procedure state and its only road to the printer.
//
// Every printer request of the maintenance program is one member here: it
// opens the selected printer by its queue name, makes exactly one call of the
// communication library's C interface, closes the printer and returns the
// result code (0, the library's 1000-1011 or -1, or the printer's own 1-999).
// Readers keep what they read, and only on success; the pages pick it up with
// the getters. In demo mode no member reaches a printer: each does its demo
// action and returns 0. The members show nothing; the sheet turns a code into
// a message (ShowRequestError).
//
// The state also holds the progress of the five head procedures: which head
// is being worked on and which heads are done.
//
// Members run on the user-interface thread, except DownloadLog, which the log
// worker calls while its page waits; it reads only the queue name.
//
// The sheet holds the facade; a page reaches it through its PageContext.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "bidi/qzbidi.h"
#include "maintenance/readers.h"

namespace servicetool {

using maintenance::HeadChoice;
using maintenance::kHeadChoiceCount;
using maintenance::kMaxCirculationEntries;
using maintenance::kWeekDays;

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

// The progress of one head procedure: the head being worked on and, by head,
// whether it is done (0 or 1).
struct ProcedureProgress {
    HeadChoice current = 0;
    std::array<int, kHeadChoiceCount> done{};
};

// The five head procedures.
enum class Procedure { Color, Fire, Pos, Same, VRating };

// Shows the message of a request's result code in a warning box under the
// program's caption, owned by its main window (the sheet): "text (code)".
// Nothing for 0.
void ShowRequestError(int code);

class RequestFacade {
public:
    // `isDemo` tells whether the program runs in demo mode; asked by every
    // request.
    explicit RequestFacade(std::function<bool()> isDemo);
    virtual ~RequestFacade() = default;
    RequestFacade(const RequestFacade&) = delete;
    RequestFacade& operator=(const RequestFacade&) = delete;

    // ---- State without a request -------------------------------------------------
    void SetPrinter(const std::u16string& name, std::uint32_t kindFlags);
    const std::u16string& GetPrinterName() const { return printerName_; }
    std::uint32_t GetPrinterFlags() const { return printerFlags_; }

    void SetLogFolder(const std::u16string& folder) { logFolder_ = folder; }
    const std::u16string& GetLogFolder() const { return logFolder_; }
    void SetLogFilePath(const std::u16string& path) { logFilePath_ = path; }
    const std::u16string& GetLogFilePath() const { return logFilePath_; }

    const std::u16string& GetHostName() const { return hostName_; }
    int GetIpMethod() const { return ipMethod_; }
    void GetNetworkSettings(std::uint32_t& ipAddress, std::uint32_t& subnetMask,
                            std::uint32_t& defaultGateway) const;

    // Copy the first `count` entries into the caller's arrays; the count.
    int GetCirculationSchedule(std::array<int, kMaxCirculationEntries>& times,
                               std::array<int, kMaxCirculationEntries>& longFlags) const;
    int GetHumidSchedule(std::array<int, kWeekDays>& starts, std::array<int, kWeekDays>& ends) const;
    int GetHumidStopOption() const { return humidStopOption_; }

    void SetPosBackground(int blackPaper) { posBackground_ = blackPaper; }
    int GetPosBackground() const { return posBackground_; }

    // The V-ratings by head, as the head-replacement procedure read them.
    void SetHeadVRatings(const std::array<int, kHeadChoiceCount>& ratings) { vRatings_ = ratings; }
    // The V-rating of the head-replacement procedure's head.
    int GetHeadVRating() const { return vRatings_[Slot(vRating_.current)]; }

    // ---- Progress ----------------------------------------------------------------
    // With FF heads (the QZK-8n model bit in the kind flags) there are six
    // heads, else four.
    bool HasFFHeads() const;
    int GetHeadPairCount() const { return HasFFHeads() ? 6 : 4; }
    // Every done flag 0, then colour and alignment done[4] := 1: those two
    // procedures offer no FF head of their own.
    void ResetProgress();

    void SetColorHead(HeadChoice head) { color_.current = head; }
    HeadChoice GetColorHead() const { return color_.current; }
    void MarkColorDone() { Mark(color_); }
    bool ColorHeadIsColor() const { return IsColorHead(color_.current); }
    bool IsColorDone() const;
    const std::array<int, kHeadChoiceCount>& ColorDone() const { return color_.done; }

    void SetFireHead(HeadChoice head) { fire_.current = head; }
    HeadChoice GetFireHead() const { return fire_.current; }
    void MarkFireDone() { Mark(fire_); }
    bool FireHeadIsA() const { return fire_.current % 2 == 0; }
    bool FireHeadIsColor() const { return IsColorHead(fire_.current); }
    bool FireHeadIsWhite() const { return IsWhiteHead(fire_.current); }
    bool IsFireDone() const;
    const std::array<int, kHeadChoiceCount>& FireDone() const { return fire_.done; }

    void SetPosHead(HeadChoice head) { pos_.current = head; }
    void MarkPosDone() { Mark(pos_); }
    bool PosHeadIsColor() const { return IsColorHead(pos_.current); }
    bool IsPosDone() const;
    const std::array<int, kHeadChoiceCount>& PosDone() const { return pos_.done; }

    void SetSameHead(HeadChoice head) { same_.current = head; }
    HeadChoice GetSameHead() const { return same_.current; }
    void MarkSameDone() { Mark(same_); }
    bool SameHeadIsColor() const { return IsColorHead(same_.current); }
    bool SameHeadIsWhite() const { return IsWhiteHead(same_.current); }
    bool IsSameDone() const;
    const std::array<int, kHeadChoiceCount>& SameDone() const { return same_.done; }

    void SetVRatingHead(HeadChoice head) { vRating_.current = head; }
    HeadChoice GetVRatingHead() const { return vRating_.current; }
    void MarkVRatingDone() { Mark(vRating_); }
    bool VRatingHeadIsColor() const { return IsColorHead(vRating_.current); }
    bool VRatingHeadIsWhite() const { return IsWhiteHead(vRating_.current); }
    // Every head of the printer (GetHeadPairCount) done.
    bool IsVRatingDone() const;
    const std::array<int, kHeadChoiceCount>& VRatingDone() const { return vRating_.done; }

    // For tests: one done flag of a procedure.
    void SetDoneForTesting(Procedure procedure, HeadChoice head, int done);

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
    // Run with a call that returns a text: on success the text (freed).
    int RunText(TextCall get, std::string& text) const;
    // Run reading a parameter block, then `read` with its data (freed after).
    int RunBlock(int blockId, const std::function<int(std::span<const std::uint8_t>)>& read) const;
    bool Demo() const { return isDemo_ && isDemo_(); }

    static bool IsColorHead(HeadChoice head) { return head == 0 || head == 1; }
    static bool IsWhiteHead(HeadChoice head) { return head == 2 || head == 3; }
    // The head as an index of the progress tables (out of range: the nearest head).
    static std::size_t Slot(HeadChoice head);
    static int GroupOf(HeadChoice head) { return maintenance::HeadGroupOf(static_cast<HeadChoice>(Slot(head))); }
    static void Mark(ProcedureProgress& progress) { progress.done[Slot(progress.current)] = 1; }
    static void Clear(ProcedureProgress& progress) { progress.done[Slot(progress.current)] = 0; }
    ProcedureProgress& ProgressOf(Procedure procedure);

    std::function<bool()> isDemo_;

    std::u16string printerName_;
    std::uint32_t printerFlags_ = 0x40000100;  // a local QZK-8n
    std::u16string logFolder_;
    std::u16string logFilePath_;
    int ipMethod_ = 0;
    std::u16string hostName_ = u"QZK-8n";
    maintenance::NetworkAddresses network_{0xC0A80000, 0xFFFFFF00, 0xC0A800FE};
    maintenance::CirculationSchedule circulation_;
    maintenance::HumidSchedule humid_;
    int humidStopOption_ = 1;
    std::array<int, kHeadChoiceCount> vRatings_{2, 2, 2, 2, 2, 2};
    int posBackground_ = 0;

    ProcedureProgress color_;
    ProcedureProgress fire_;
    ProcedureProgress pos_;
    ProcedureProgress same_;
    ProcedureProgress vRating_;
};

}  // namespace servicetool
