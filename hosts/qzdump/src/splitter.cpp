/*
 * Splits a job file into items one at a time. Next peeks the first byte to choose between a zero
 * run, an escape command, a sharp command, the end of input or a framing error. Escape and sharp
 * records are read into held_, and item_.record points into it, so a record is valid only until
 * the next call clears held_. Fail and the end of input set done_; from then on Next returns the
 * stored item_ and reads nothing more.
 */
#include "splitter.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "bytes.h"
#include "joblang/joblang.h"

namespace jobdump {
namespace jl = joblang;

std::span<const std::uint8_t> Item::payload() const {
    // Empty for items other than sharp commands and for a record shorter than the sharp header. An
    // empty command's record is only its header, so its payload is empty too.
    if (kind != ItemKind::kSharp || record.size() < jl::kSharpHeaderSize) return {};
    return record.subspan(jl::kSharpHeaderSize);
}

const Item& Splitter::Fail(std::uint64_t offset, std::string text) {
    item_ = Item{};
    item_.kind = ItemKind::kError;
    item_.offset = offset;
    item_.error = std::move(text);
    done_ = true;
    return item_;
}

const Item& Splitter::Next() {
    // Callers loop until kEof or kError, so a further call must not read past the point where
    // splitting stopped.
    if (done_) return item_;
    // Cleared so fields from the previous item, such as code, pad or error, do not carry over.
    item_ = Item{};
    const std::uint64_t offset = source_.offset();
    const int first = source_.Peek();
    if (first < 0) {
        item_.kind = ItemKind::kEof;
        // Everything before this point has been consumed, so the offset is the input size.
        item_.count = offset;
        done_ = true;
        return item_;
    }
    if (first == 0) {
        item_.kind = ItemKind::kZeros;
        item_.offset = offset;
        // With no limit the run ends at the first non-zero byte or at the end of input; the next
        // call then peeks that byte.
        item_.count = source_.SkipZeros(std::numeric_limits<std::uint64_t>::max());
        return item_;
    }
    if (first == jl::kEsc) return ReadEscape(offset);
    if (first == jl::kSharp) return ReadSharp(offset);
    char text[48];
    // For example, a 0x41 after four zeros fails at offset 4 with "illegal command byte 0x41".
    std::snprintf(text, sizeof text, "illegal command byte 0x%02x", first);
    return Fail(offset, text);
}

const Item& Splitter::ReadEscape(std::uint64_t offset) {
    held_.clear();
    // The introducer and the command byte decide the length of the rest.
    if (source_.ReadAppend(jl::kEscapeIntroducer.size() + 1, held_) <
        jl::kEscapeIntroducer.size() + 1) {
        return Fail(offset, "escape command cut short");
    }
    if (!std::equal(jl::kEscapeIntroducer.begin(), jl::kEscapeIntroducer.end(), held_.begin())) {
        return Fail(offset, "escape command without \"|10\"");
    }
    const std::uint8_t command = held_[jl::kEscapeIntroducer.size()];
    std::size_t size = 0;
    if (command == jl::kStartCommandByte) {
        size = jl::kStartCommandSize;
        item_.kind = ItemKind::kStart;
    } else if (command == jl::kEndCommandByte) {
        size = jl::kEndCommandSize;
        item_.kind = ItemKind::kEnd;
    } else {
        char text[48];
        std::snprintf(text, sizeof text, "unknown escape command 0x%02x", command);
        return Fail(offset, text);
    }
    // held_ already holds the introducer and the command byte, so only the remainder of the fixed
    // size is read.
    const std::size_t rest = size - held_.size();
    if (source_.ReadAppend(rest, held_) < rest) {
        return Fail(offset, item_.kind == ItemKind::kStart ? "start command cut short"
                                                           : "end command cut short");
    }
    item_.offset = offset;
    // A view of held_, not a copy.
    item_.record = held_;
    return item_;
}

const Item& Splitter::ReadSharp(std::uint64_t offset) {
    held_.clear();
    if (source_.ReadAppend(jl::kSharpHeaderSize, held_) < jl::kSharpHeaderSize) {
        return Fail(offset, "sharp command header cut short");
    }
    // The first byte is already known to be '#' from the peek in Next, so only the second byte is
    // tested.
    if (held_[1] != jl::kSharp) return Fail(offset, "sharp command without its second '#'");
    const std::uint16_t code = LoadBe16(&held_[jl::kSharpCodeOffset]);
    const std::uint32_t length = LoadBe32(&held_[jl::kSharpLengthOffset]);
    // The empty command carries no payload whatever its length field says:
    // readers take the bytes after its header as top-level bytes.
    if (code != jl::CodeOf(jl::Command::kEmpty)) {
        if (source_.ReadAppend(length, held_) < length) {
            char text[80];
            std::snprintf(text, sizeof text, "sharp command 0x%04x cut short (payload length %u)",
                          code, length);
            return Fail(offset, text);
        }
    }
    item_.kind = ItemKind::kSharp;
    item_.offset = offset;
    item_.code = code;
    item_.length = length;
    item_.record = held_;
    // The record's padding: zero bytes up to the next multiple of 4.
    const std::uint64_t end = source_.offset();
    // For example, a record that ends at offset 10 wants 2 pad bytes to reach 12.
    const std::uint64_t wanted = jl::PaddedSize(end) - end;
    // SkipZeros stops at a non-zero byte or at the end of input, so pad can be smaller than
    // wanted. The padding is never part of record.
    item_.pad = static_cast<std::uint32_t>(source_.SkipZeros(wanted));
    return item_;
}

}  // namespace jobdump
