// The reader's failure codes with their detail texts, and the marking of a
// raster error with its channel.
#pragma once

#include <cstdint>
#include <string_view>

namespace ympreader {

// A negative failure code with its detail text. The text is a view, so it must refer to storage
// that outlives the error, as the string literals here do.
struct ParseError {
    int code;
    std::string_view text;
};

// These bare codes carry no fixed text. The raster header code goes to FailRaster with an empty
// text.
inline constexpr int kErrEmptyPath = -501;
inline constexpr int kErrOpen = -20;
inline constexpr int kErrBlank = -97;
inline constexpr int kErrNoEnd = -96;
inline constexpr int kErrRasterHeader = -32;

inline constexpr ParseError kIncompleteEscape{-22, "incomplete escape command"};
inline constexpr ParseError kIllegalEscape{-23, "illegal escape command"};
inline constexpr ParseError kIllegalJobCommand{-24, "illegal job command"};
inline constexpr ParseError kIncompleteStart{-25, "incomplete start command"};
inline constexpr ParseError kIllegalStart{-26, "illegal start command"};
inline constexpr ParseError kUndefinedStart{-27, "undefine start command"};
inline constexpr ParseError kDoubleStart{-28, "double start command"};
inline constexpr ParseError kEndWithoutStart{-29, "end command without start command"};
inline constexpr ParseError kSharpWithoutStart{-30, "sharp command without start command"};
inline constexpr ParseError kIncompleteSharp{-31, "incomplete sharp command"};
inline constexpr ParseError kListMemory{-33, "alloc DIB list memory"};
inline constexpr ParseError kIncompleteEnd{-34, "incomplete end command"};
inline constexpr ParseError kIllegalSharp{-54, "illegal sharp command"};
inline constexpr ParseError kUndefinedPlaten{-39, "undefine platen command"};
inline constexpr ParseError kUndefinedHeadMove{-45, "undefine head move mode command"};
inline constexpr ParseError kUndefinedCompress{-51, "undefined compress command"};
inline constexpr ParseError kIncompletePlatenName{-94, "incomplete platen name"};
inline constexpr ParseError kIncompleteJobComment{-42, "incomplete job comment"};
inline constexpr ParseError kIncompleteJobName{-88, "incomplete job name"};
inline constexpr ParseError kIncompleteUnknown{-95, "incomplete undefine command"};
// This shares -44 with the incomplete head move error in FixedErrorsOf, so only the text tells
// them apart.
inline constexpr ParseError kIllegalDirection{-44, "illegal raster direction command"};
// This reuses kErrNoEnd, so the bare code and this error report the same number.
inline constexpr ParseError kNoEnd{kErrNoEnd, "nothing job end command"};

// The text that goes with each of the four allocation codes below: GraphicsStart passes the line
// buffer, preview, colour plane or white plane code to FailAlloc.
inline constexpr std::string_view kAllocText = "alloc DIB memory";
inline constexpr int kErrLineBuffer = -61;
inline constexpr int kErrWhitePlane = -62;
inline constexpr int kErrPreviewImage = -70;
inline constexpr int kErrColourPlane = -71;

// Failures of raster decoding. Unlike the other texts, these texts end in a full stop and a space.
inline constexpr ParseError kOverflowRaw{-79, "overflow raw raster. "};
inline constexpr ParseError kIncompleteRaw{-80, "incomplete raw raster. "};
inline constexpr ParseError kIncompleteCompress{-81, "incomplete compress raster. "};
inline constexpr ParseError kIncompleteRepeat{-82, "incomplete compress repeat raster. "};
inline constexpr ParseError kOverflowRepeat{-83, "overflow compress repeat raster. "};
inline constexpr ParseError kOverflowLiteral{-84, "overflow compress raw raster. "};
inline constexpr ParseError kIncompleteLiteral{-85, "incomplete compress raw raster. "};

// The illegal-length and cut-short errors of a fixed-length command.
struct FixedCommandErrors {
    // The error for a length other than the command's fixed one.
    ParseError illegal;
    // The error for input that ends before the fixed length is read.
    ParseError incomplete;
};

// The errors of the fixed-length commands, by code; null for other codes.
const FixedCommandErrors* FixedErrorsOf(std::uint16_t code);

}  // namespace ympreader
