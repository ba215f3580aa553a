/*
 * Maps a command code to the pair of errors reported when a fixed-length command has the wrong
 * length or ends before that length is read. The thirteen listed commands each get a static table,
 * so the returned pointer stays valid for the program's life. Any other code gets null.
 */
#include "parse_error.h"

#include "joblang/joblang.h"

namespace ympreader {

using joblang::Command;

const FixedCommandErrors* FixedErrorsOf(std::uint16_t code) {
    static constexpr FixedCommandErrors kPlaten{{-37, "illegal platen command"},
                                                {-38, "incomplete platen command"}};
    static constexpr FixedCommandErrors kPrintCount{{-40, "illegal print count command"},
                                                    {-41, "incomplete print count command"}};
    static constexpr FixedCommandErrors kHeadMove{{-43, "illegal head move mode command"},
                                                  {-44, "incomplete head move mode command"}};
    static constexpr FixedCommandErrors kCompress{{-49, "illegal compress command"},
                                                  {-50, "incomplete compress command"}};
    static constexpr FixedCommandErrors kWithRoll{{-102, "illegal with roll command"},
                                                  {-103, "incomplete with roll command"}};
    // The two driver settings entries share codes -92 and -93, so only their texts differ. The
    // third settings command has the same texts as the first under codes -100 and -101.
    static constexpr FixedCommandErrors kSettings2{{-92, "illegal driver settings2 command"},
                                                   {-93, "incomplete driver settings2 command"}};
    static constexpr FixedCommandErrors kSettings{{-92, "illegal driver settings command"},
                                                  {-93, "incomplete driver settings command"}};
    static constexpr FixedCommandErrors kSettings3{{-100, "illegal driver settings command"},
                                                   {-101, "incomplete driver settings command"}};
    // The incomplete code here is -48, not a neighbour of -89.
    static constexpr FixedCommandErrors kGraphicsStart{{-89, "illegal graphics start command"},
                                                       {-48, "incomplete graphics start command"}};
    static constexpr FixedCommandErrors kGraphicsEnd{{-52, "illegal graphics end command"},
                                                     {-53, "incomplete graphics end command"}};
    static constexpr FixedCommandErrors kLineFeed{{-46, "illegal LF command"},
                                                  {-47, "incomplete LF command"}};
    static constexpr FixedCommandErrors kFastMode{{-98, "illegal FastMode command"},
                                                  {-99, "incomplete FastMode command"}};
    static constexpr FixedCommandErrors kPlatenHeight{{-55, "illegal platen height command"},
                                                      {-56, "incomplete platen height command"}};
    // A code that matches no listed enumerator falls to the default and gives null.
    switch (static_cast<Command>(code)) {
    case Command::kPlaten: return &kPlaten;
    case Command::kPrintCount: return &kPrintCount;
    case Command::kHeadMoveMode: return &kHeadMove;
    case Command::kCompress: return &kCompress;
    case Command::kWithRoll: return &kWithRoll;
    case Command::kDriverSettings2: return &kSettings2;
    case Command::kDriverSettings: return &kSettings;
    case Command::kDriverSettings3: return &kSettings3;
    case Command::kGraphicsStart: return &kGraphicsStart;
    case Command::kGraphicsEnd: return &kGraphicsEnd;
    case Command::kLineFeed: return &kLineFeed;
    case Command::kFastMode: return &kFastMode;
    case Command::kPlatenHeight: return &kPlatenHeight;
    default: return nullptr;
    }
}

}  // namespace ympreader
