/*
 * Splits a captured job byte stream into JobItem records so tests can check it: runs of zeros,
 * fixed-size escape commands, and length-prefixed sharp commands followed by their zero padding.
 * SplitJob walks the bytes once and picks each item's kind from its lead byte. It advances past
 * each item and its padding, and throws with the current offset on any byte it cannot place.
 * SharpCodes and the Be16/Be32 readers work on the resulting payloads and bytes, and Hex builds
 * expected byte vectors from spaced hex text.
 */
#include "job_records.h"

#include <stdexcept>

#include "joblang/joblang.h"

namespace rasterprep::testing {

// Reads big-endian with unchecked span indexing, so the caller must keep at + 3 inside the span;
// bytes 00 00 01 02 give 258.
std::uint32_t Be32(std::span<const std::uint8_t> b, std::size_t at) {
    return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) |
           (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}

std::uint16_t Be16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>((b[at] << 8) | b[at + 1]);
}

std::vector<JobItem> SplitJob(std::span<const std::uint8_t> job) {
    std::vector<JobItem> items;
    std::size_t at = 0;
    // The lambda captures at by reference, so the message reports the offset of the item being
    // parsed.
    const auto fail = [&](const char* what) {
        throw std::runtime_error(std::string(what) + " at " + std::to_string(at));
    };
    while (at < job.size()) {
        JobItem item;
        item.offset = at;
        const std::uint8_t b = job[at];
        // A zero run takes every consecutive zero, so two kZeros items never sit side by side;
        // padding after a sharp command is consumed by that command, not by a zero run.
        if (b == 0) {
            std::size_t end = at;
            while (end < job.size() && job[end] == 0) ++end;
            item.kind = JobItem::Kind::kZeros;
            item.size = end - at;
        } else if (b == joblang::kEsc) {
            // The command byte is at at + 4, so five bytes must remain before it is read; any
            // command byte other than the start byte is taken as an end command.
            if (at + 5 > job.size()) fail("cut escape command");
            const std::uint8_t command = job[at + 4];
            item.kind = command == joblang::kStartCommandByte ? JobItem::Kind::kStart
                                                               : JobItem::Kind::kEnd;
            item.size = command == joblang::kStartCommandByte ? joblang::kStartCommandSize
                                                               : joblang::kEndCommandSize;
            if (at + item.size > job.size()) fail("cut escape command");
        } else if (b == joblang::kSharp) {
            // A sharp header is two sharp bytes, a 16-bit code at +2 and a 32-bit payload length
            // at +4; the whole header must be present before the length is read.
            if (at + joblang::kSharpHeaderSize > job.size() || job[at + 1] != joblang::kSharp) {
                fail("bad sharp command");
            }
            item.kind = JobItem::Kind::kSharp;
            item.code = Be16(job, at + 2);
            const std::size_t length = Be32(job, at + 4);
            item.size = joblang::kSharpHeaderSize + length;
            if (at + item.size > job.size()) fail("cut sharp command");
            item.payload.assign(job.begin() + static_cast<std::ptrdiff_t>(at + 8),
                                job.begin() + static_cast<std::ptrdiff_t>(at + item.size));
            const std::size_t end = at + item.size;
            // Padding is derived from the absolute end offset within the job, not from the item
            // size, and every padding byte must exist and be zero.
            item.padding = joblang::PaddedSize(end) - end;
            for (std::size_t i = end; i < end + item.padding; ++i) {
                if (i >= job.size() || job[i] != 0) fail("missing padding");
            }
        } else {
            fail("unexpected byte");
        }
        // bytes excludes the padding, but at skips both, so each next item starts after the
        // padding.
        item.bytes.assign(job.begin() + static_cast<std::ptrdiff_t>(at),
                          job.begin() + static_cast<std::ptrdiff_t>(at + item.size));
        at += item.size + item.padding;
        items.push_back(std::move(item));
    }
    return items;
}

std::vector<std::uint16_t> SharpCodes(const std::vector<JobItem>& items) {
    std::vector<std::uint16_t> codes;
    for (const JobItem& item : items) {
        if (item.kind == JobItem::Kind::kSharp) codes.push_back(item.code);
    }
    return codes;
}

// Spaces are skipped and every other position consumes two characters as one hex byte, so "1B
// 7C31" gives 1B 7C 31; std::stoul throws on text that does not start with a hex digit.
std::vector<std::uint8_t> Hex(const std::string& text) {
    std::vector<std::uint8_t> out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        out.push_back(static_cast<std::uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return out;
}

}  // namespace rasterprep::testing
