// The top loop and the readers of the escape commands and the sharp commands
// other than the graphics block's.
#include <array>
#include <cstdio>
#include <ctime>

#include "reader_state.h"

namespace ympreader {

using joblang::Command;
using joblang::LoadBe16;
using joblang::LoadBe32;
using joblang::LoadLe32;

namespace {

// ReadText copies into a 128-byte stack buffer, so no keep value passed to it, this one included,
// may exceed 128.
constexpr std::size_t kCommentKeep = 128;

}  // namespace

// Copies the error text into the caller's detail string and hands back the code, so a reader can
// fail with a single return Fail(...).
int CYmpFile::State::Fail(const ParseError& e) const {
    detail->assign(e.text);
    return e.code;
}

int CYmpFile::State::FailAlloc(int code) const {
    detail->assign(kAllocText);
    return code;
}

// One error table serves every raster channel: the channel adds its suffix to the text and its
// offset to the code, so the result still says which channel failed.
int CYmpFile::State::FailRaster(const ParseError& e, const joblang::RasterChannel& ch) const {
    detail->assign(e.text);
    detail->append(ch.suffix);
    return e.code + ch.errorOffset;
}

// Reads one lead byte at a time and hands the rest of the command to a reader. It stops at the
// first negative result or once the end command sets ended.
int CYmpFile::State::ParseStream(bool takeColour, std::uint32_t& background) {
    int result = 0;
    while (result >= 0 && !ended) {
        std::uint8_t b = 0;
        if (!in->ReadByte(b)) {
            // Running out of input before any byte was read means a blank file. Running out later
            // means the end command never came.
            if (bytesTaken == 0) {
                result = kErrBlank;
            } else {
                result = Fail(kNoEnd);
            }
            break;
        }
        ++bytesTaken;
        // Zero bytes between commands are skipped but still counted in bytesTaken, so a file of
        // only zeros reports a missing end rather than a blank file.
        if (b == 0x00) continue;
        if (b == joblang::kEsc) {
            result = ReadEscape();
        } else if (b == joblang::kSharp) {
            result = ReadSharp();
        } else {
            char text[32];
            std::snprintf(text, sizeof text, "illegal command %02X", b);
            detail->assign(text);
            result = -21;
        }
    }
    // This runs whether or not the parse succeeded. The file's colour replaces the caller's
    // background only when driver byte 16 is nonzero and takeColour is set.
    if (settings.driver.byte16 != 0 && takeColour) background = settings.driver.background;
    // Reached on every exit, after an error as well as after the end command.
    line.Reset();
    return result;
}

// The top loop has already consumed the escape byte. The next three bytes must match the rest of
// the introducer, and the fourth picks the start or end command.
int CYmpFile::State::ReadEscape() {
    std::array<std::uint8_t, 4> head{};
    if (!in->ReadStreamBytes(head)) return Fail(kIncompleteEscape);
    if (head[0] != joblang::kEscapeIntroducer[1] || head[1] != joblang::kEscapeIntroducer[2] ||
        head[2] != joblang::kEscapeIntroducer[3]) {
        return Fail(kIllegalEscape);
    }
    if (head[3] == joblang::kStartCommandByte) return ReadStart();
    if (head[3] == joblang::kEndCommandByte) return ReadEnd();
    return Fail(kIllegalJobCommand);
}

// The checks run in a fixed order: start code, then job type, then a repeated start. A second
// start with a bad code therefore reports the code, not the repeat.
int CYmpFile::State::ReadStart() {
    // Bytes 5-15 of the command.
    std::array<std::uint8_t, 11> c{};
    if (!in->ReadStreamBytes(c)) return Fail(kIncompleteStart);
    // Maps a command offset to an array index. This works because the array begins at
    // kStartCodeOffset, which is byte 5.
    const auto at = [&](std::size_t offset) { return c[offset - joblang::kStartCodeOffset]; };
    if (at(joblang::kStartCodeOffset) != joblang::kStartCodePrint) return Fail(kIllegalStart);
    if (at(joblang::kJobTypeOffset) != static_cast<std::uint8_t>(joblang::JobType::kPrint)) {
        return Fail(kUndefinedStart);
    }
    if (started) return Fail(kDoubleStart);

    const std::uint8_t ink = at(joblang::kInkConfigOffset);
    settings.inkConfiguration = ink;
    // A zero low nibble means colour only, and any bit of 0x60 gives 8 channels. For example, ink
    // 0x21 gives colour mode 2 with 8 channels.
    settings.colourMode = (ink & 0x0F) == 0 ? 1 : 2;
    settings.channels = (ink & 0x60) != 0 ? 8 : 4;
    settings.blockCount = at(joblang::kBlockCountOffset);
    settings.announcedLayers = at(joblang::kLayerCountOffset);
    started = true;

    // started is already set when this fails, so the reservation error is what ends the parse.
    if (!Reserve(planeStores, static_cast<std::size_t>(settings.blockCount) + 2) ||
        !Reserve(layers, static_cast<std::size_t>(settings.announcedLayers) + 2)) {
        return Fail(kListMemory);
    }
    // Bytes 16-31 are not looked at.
    std::array<std::uint8_t, 16> rest{};
    in->ReadStreamBytes(rest);
    return 0;
}

// The end command is only accepted after a start. A block still open is closed first so that its
// data is finished before ended stops the top loop.
int CYmpFile::State::ReadEnd() {
    std::array<std::uint8_t, 11> c{};
    if (!in->ReadStreamBytes(c)) return Fail(kIncompleteEnd);
    if (!started) return Fail(kEndWithoutStart);
    if (blockOpen) GraphicsEnd();
    ended = true;
    return 0;
}

// A sharp command is two sharp bytes, then a big-endian 16-bit code and a big-endian 32-bit
// payload length.
int CYmpFile::State::ReadSharp() {
    if (!started) return Fail(kSharpWithoutStart);
    std::uint8_t second = 0;
    if (!in->ReadByte(second)) return Fail(kIncompleteSharp);
    if (second != joblang::kSharp) return Fail(kIllegalSharp);
    std::array<std::uint8_t, 6> head{};
    if (!in->ReadStreamBytes(head)) return Fail(kIncompleteSharp);
    const std::uint16_t code = LoadBe16(head.data());
    const std::uint32_t length = LoadBe32(head.data() + 2);

    // Raster records are matched before any fixed payload is read, because they consume their own
    // length.
    if (const joblang::RasterChannel* ch = joblang::FindRasterChannel(code)) {
        return RasterRecord(*ch, length);
    }
    // The buffer starts zeroed. Only commands that have both an error entry and a positive fixed
    // size are read into it, and variable-length commands read their bytes through length instead.
    std::array<std::uint8_t, joblang::kDriverSettingsPayload> payload{};
    const long fixed = joblang::FixedPayloadSize(code);
    if (FixedErrorsOf(code) != nullptr && fixed > 0) {
        const int r = ReadFixed(code, length, std::span(payload).first(static_cast<std::size_t>(fixed)));
        if (r < 0) return r;
    }
    const std::span<const std::uint8_t> p(payload);
    switch (static_cast<Command>(code)) {
    case Command::kPlaten:
        if (p[0] != 1) return Fail(kUndefinedPlaten);
        ApplyPlaten(p);
        return 0;
    case Command::kPrintCount: settings.printCount = LoadBe16(p.data()); return 0;
    case Command::kJobComment:
        return ReadText(length, settings.jobComment, kCommentKeep, kIncompleteJobComment);
    // Only the values 0 and 1 are accepted, and the value is not kept.
    case Command::kHeadMoveMode: return p[0] <= 1 ? 0 : Fail(kUndefinedHeadMove);
    case Command::kCompress:
        if (p[0] != 0 && p[0] != 1 && p[0] != 2 && p[0] != 16 && p[0] != 17) {
            return Fail(kUndefinedCompress);
        }
        // Stored only after passing the check against the values 0, 1, 2, 16 and 17.
        compression = p[0];
        return 0;
    case Command::kJobName:
        return ReadText(length, settings.jobName, joblang::kJobNameMax, kIncompleteJobName);
    case Command::kWithRoll: ApplyWithRoll(p); return 0;
    case Command::kDriverSettings2: ApplyDriverSettings2(p); return 0;
    case Command::kDriverSettings: ApplyDriverSettings(p); return 0;
    // Accepted without keeping anything.
    case Command::kDriverSettings3: return 0;
    case Command::kPlatenName: return ReadPlatenName(length);
    case Command::kGraphicsStart: return GraphicsStart(p.first(joblang::kGraphicsStartPayload));
    case Command::kGraphicsEnd:
        if (blockOpen) GraphicsEnd();
        return 0;
    case Command::kEmpty: return 0;  // its payload is left to the top loop
    // Sets the raster line from the big-endian 16-bit field at kLfLine.
    case Command::kLineFeed: rasterLine = LoadBe16(p.data() + joblang::kLfLine); return 0;
    case Command::kFastMode: settings.fastMode = p[0]; return 0;
    case Command::kPlatenHeight:
        settings.platenHeightSpecified = true;
        settings.platenHeightIndex = p[0];
        return 0;
    case Command::kDotCount: return ReadDotCount(length);
    case Command::kSpecialInkDotCount:
    // Both totals share one reader, which picks the field to fill by code.
    case Command::kExtraDotCount: return ReadDotTotal(code, length);
    // Commands with unknown codes are skipped by their length, so they do not stop the parse.
    default: return ReadUnknown(length);
    }
}

// The caller has already checked that an error entry exists. The declared length must equal the
// payload size exactly.
int CYmpFile::State::ReadFixed(std::uint16_t code, std::uint32_t length, std::span<std::uint8_t> payload) {
    const FixedCommandErrors* errors = FixedErrorsOf(code);
    if (length != payload.size()) return Fail(errors->illegal);
    if (!in->ReadStreamBytes(payload)) return Fail(errors->incomplete);
    return 0;
}

// Keeps at most keep bytes, skips the rest and cuts the text at the first NUL. For example, length
// 200 with keep 128 reads 128 bytes and skips 72, and the bytes "AB", NUL, "CD" give "AB".
int CYmpFile::State::ReadText(std::uint32_t length, std::string& text, std::size_t keep,
                              const ParseError& cut) {
    std::array<std::uint8_t, 128> kept{};
    const std::size_t n = length < keep ? length : keep;
    if (!in->ReadStreamBytes(std::span(kept).first(n))) return Fail(cut);
    if (!in->Skip(length - n)) return Fail(cut);
    std::size_t end = 0;
    while (end < n && kept[end] != 0) ++end;
    text.assign(reinterpret_cast<const char*>(kept.data()), end);
    return 0;
}

int CYmpFile::State::ReadPlatenName(std::uint32_t length) {
    // Names are raw ANSI bytes, except that a byte 0xFF counts as the end of
    // the data.
    std::string name;
    // Bytes past kPlatenNameMax are still read but dropped. The stored name is replaced only when
    // the whole payload was read.
    for (std::uint32_t i = 0; i < length; ++i) {
        std::uint8_t b = 0;
        if (!in->ReadByte(b) || b == 0xFF) return Fail(kIncompletePlatenName);
        if (i < joblang::kPlatenNameMax) name.push_back(static_cast<char>(b));
    }
    settings.platenName = std::move(name);
    return 0;
}

int CYmpFile::State::ReadUnknown(std::uint32_t length) {
    return in->Skip(length) ? 0 : Fail(kIncompleteUnknown);
}

void CYmpFile::State::ApplyPlaten(std::span<const std::uint8_t> p) {
    JobSettings& s = settings;
    const int w = LoadBe16(p.data() + 2);
    const int h = LoadBe16(p.data() + 4);
    const auto x = static_cast<std::int16_t>(LoadBe16(p.data() + 6));
    const auto y = static_cast<std::int16_t>(LoadBe16(p.data() + 8));
    // The integer division runs before the value becomes a double, so it truncates: 8700 gives 14,
    // and an offset of -700 gives -1.
    s.platenWidth = w / 600;
    s.platenHeight = h / 600;
    s.platenX = x / 600;
    s.platenY = y / 600;
    // The geometry of the planes is made at the first graphics start.
    if (!geometryFixed) {
        s.platenWidthUnits = w;
        s.platenHeightUnits = h;
    }
    s.platenXUnits = x;
    s.platenYUnits = y;
}

void CYmpFile::State::ApplyDriverSettings(std::span<const std::uint8_t> p) {
    DriverSettings& d = settings.driver;
    // The date is the only little-endian field in this command; the gain value at bytes 23-24 is
    // big-endian.
    const std::time_t t = static_cast<std::time_t>(LoadLe32(p.data() + 2));
    std::tm local{};
    if (localtime_r(&t, &local) != nullptr) {
        d.date = local;
    } else {
        d.date.reset();
    }
    d.byte6 = p[6];
    d.byte7 = p[7];
    d.byte8 = p[8];
    d.byte9Is1 = p[9] == 1;
    d.byte9Is2 = p[9] == 2;
    d.byte10 = p[10];
    d.byte11 = p[11];
    d.byte12Bit0 = (p[12] & 1) != 0;
    d.byte12Bit1 = (p[12] & 2) != 0;
    d.byte13 = p[13];
    d.byte14 = p[14];
    d.byte15 = p[15];
    d.byte16 = p[16];
    // Bytes 17, 18 and 19 fill the low, middle and high bytes. For example, 0x10, 0x20 and 0x30
    // give 0x302010.
    d.background = std::uint32_t{p[17]} | (std::uint32_t{p[18]} << 8) | (std::uint32_t{p[19]} << 16);
    d.byte20 = p[20];
    d.byte21 = p[21];
    d.byte22 = p[22];
    d.gainValue = LoadBe16(p.data() + 23);
    d.byte25 = static_cast<std::int8_t>(p[25]);
    d.byte26 = static_cast<std::int8_t>(p[26]);
    d.byte27 = static_cast<std::int8_t>(p[27]);
    d.byte28 = p[28];
    d.byte29 = p[29];
    d.byte30Bit0 = (p[30] & 1) != 0;
    d.byte30Bit1 = (p[30] & 2) != 0;
    d.byte30Bit2 = (p[30] & 4) != 0;
    d.byte31 = static_cast<std::int8_t>(p[31]);
}

void CYmpFile::State::ApplyDriverSettings2(std::span<const std::uint8_t> p) {
    DriverSettings2& d = settings.driver2;
    // A value of 254 means "not set" and is stored as 0.
    const auto notSet = [](std::uint8_t b) { return b == 254 ? std::uint8_t{0} : b; };
    d.byte6 = p[6];
    d.byte7 = static_cast<std::int8_t>(p[7]);
    d.byte8 = static_cast<std::int8_t>(p[8]);
    d.byte14 = p[14];
    d.byte15 = p[15];
    d.byte16 = p[16];
    d.byte18 = notSet(p[18]);
    d.byte19 = notSet(p[19]);
    d.byte20 = notSet(p[20]);
    d.byte21 = notSet(p[21]);
}

void CYmpFile::State::ApplyWithRoll(std::span<const std::uint8_t> p) {
    // Gives 2 when both bytes are nonzero, otherwise byte 0: bytes 1 and 3 give 2, while 0 and 5
    // give 0. Only a job with white (mode 2 or 3) moves to mode 3. A sharp command needs a started
    // job, so the start command has always set the mode by the time this runs.
    settings.rollValue = (p[0] != 0 && p[1] != 0) ? 2 : p[0];
    if (settings.rollValue != 0 && (settings.colourMode == 2 || settings.colourMode == 3)) {
        settings.colourMode = 3;
    }
}

}  // namespace ympreader
