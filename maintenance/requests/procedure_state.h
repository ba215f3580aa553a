// ProcedureState: the printer the main page selected and what the
// procedures chose and finished: the head each of the five head procedures
// works on and, by head, whether it is done; the alignment's background, the
// log's folder and file, the V-ratings the head replacement read. No member
// reaches a printer; the request facade reads the selection and the heads.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "maintenance/readers.h"

namespace servicetool {

using maintenance::HeadChoice;
using maintenance::kHeadChoiceCount;

// The progress of one head procedure: the head being worked on and, by head,
// whether it is done (0 or 1).
struct ProcedureProgress {
    HeadChoice current = 0;
    std::array<int, kHeadChoiceCount> done{};
};

// The five head procedures.
enum class Procedure { Color, Fire, Pos, Same, VRating };

class ProcedureState {
public:
    ProcedureState() = default;
    virtual ~ProcedureState() = default;
    ProcedureState(const ProcedureState&) = delete;
    ProcedureState& operator=(const ProcedureState&) = delete;

    // ---- The selected printer and what the procedures chose -----------------------
    void SetPrinter(const std::u16string& name, std::uint32_t kindFlags);
    const std::u16string& GetPrinterName() const { return printerName_; }
    std::uint32_t GetPrinterFlags() const { return printerFlags_; }

    void SetLogFolder(const std::u16string& folder) { logFolder_ = folder; }
    const std::u16string& GetLogFolder() const { return logFolder_; }
    void SetLogFilePath(const std::u16string& path) { logFilePath_ = path; }
    const std::u16string& GetLogFilePath() const { return logFilePath_; }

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

protected:
    static bool IsColorHead(HeadChoice head) { return head == 0 || head == 1; }
    static bool IsWhiteHead(HeadChoice head) { return head == 2 || head == 3; }
    // The head as an index of the progress tables (out of range: the nearest head).
    static std::size_t Slot(HeadChoice head);
    static void Mark(ProcedureProgress& progress) { progress.done[Slot(progress.current)] = 1; }

    std::u16string printerName_;
    ProcedureProgress color_;
    ProcedureProgress fire_;
    ProcedureProgress pos_;
    ProcedureProgress same_;
    ProcedureProgress vRating_;

private:
    ProcedureProgress& ProgressOf(Procedure procedure);

    std::uint32_t printerFlags_ = 0x40000100;  // a local QZK-8n
    std::u16string logFolder_;
    std::u16string logFilePath_;
    std::array<int, kHeadChoiceCount> vRatings_{2, 2, 2, 2, 2, 2};
    int posBackground_ = 0;
};

}  // namespace servicetool
