// The checks of single records: the job header's commands (C9), commands
// and their lengths (C10), bytes of a fixed value (C11), raster data (C12)
// and the output target (C13).
#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "checker.h"

namespace jobdump {
namespace jl = joblang;
namespace {

// The index of a header command in Checker::headerSeen_, or -1.
int HeaderIndex(std::uint16_t code) {
    // Finds the slot in headerSeen_ for a command code. Always-present commands take slots 0 to
    // kHeaderAlways.size()-1, and optional ones follow. So with three always-present commands, the
    // second optional command maps to slot 4. Any code that is not a header command gives -1.
    for (std::size_t i = 0; i < jl::kHeaderAlways.size(); ++i) {
        if (jl::CodeOf(jl::kHeaderAlways[i]) == code) return static_cast<int>(i);
    }
    for (std::size_t i = 0; i < jl::kHeaderOptional.size(); ++i) {
        if (jl::CodeOf(jl::kHeaderOptional[i]) == code) {
            return static_cast<int>(jl::kHeaderAlways.size() + i);
        }
    }
    return -1;
}

// Undoes HeaderIndex for a slot. The index must be below the combined size of both lists, because
// nothing here checks it.
jl::Command HeaderCommand(std::size_t index) {
    return index < jl::kHeaderAlways.size() ? jl::kHeaderAlways[index]
                                            : jl::kHeaderOptional[index - jl::kHeaderAlways.size()];
}

std::string NameOf(std::uint16_t code) {
    char text[48];
    std::snprintf(text, sizeof text, "%s command (0x%02x)", std::string(jl::CommandName(code)).c_str(),
                  static_cast<unsigned>(code));
    return text;
}

std::string ByteText(std::uint8_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02x", static_cast<unsigned>(value));
    return text;
}

// The first byte inside `spans` of `bytes` (from `base` on) that does not
// hold its fixed value, as its index in `bytes` and that value.
struct Mismatch {
    long at = -1;
    std::uint8_t fixed = 0;
};
// Each span's first and end are shifted by `base`, and bytes past the record's end are not
// checked, so a short record can only fail on bytes it has. Spans are tried in their listed order,
// so the mismatch reported is the first in span order, which need not be the lowest index. For
// example, a span with first 2 and end 4 at base 8 checks record bytes 10 and 11.
Mismatch FirstMismatch(std::span<const std::uint8_t> bytes, std::span<const jl::FixedBytes> spans,
                       std::size_t base = 0) {
    for (const jl::FixedBytes& f : spans) {
        for (std::size_t i = base + f.first; i < base + f.end && i < bytes.size(); ++i) {
            if (bytes[i] != f.value) return {static_cast<long>(i), f.value};
        }
    }
    return {};
}

}  // namespace

// Skips every non-sharp item and the empty command. The checks run in a fixed order: an unknown
// name, then an exact fixed size, then the raster prefix range, then the platen and job name
// bounds. A command of variable size that matches none of these passes, and each record gives at
// most one C10 failure.
void Checker::CheckCommand(const Item& item) {
    if (item.kind != ItemKind::kSharp || item.code == jl::CodeOf(jl::Command::kEmpty)) return;
    const std::uint16_t code = item.code;
    const std::uint32_t length = item.length;
    const auto fail = [&](const std::string& wanted) {
        Fail(item.offset, 10, NameOf(code) + " of " + std::to_string(length) + " payload bytes, " + wanted);
    };
    if (jl::CommandName(code) == "unknown") {
        Fail(item.offset, 10, NameOf(code) + ": the language has no such command");
    } else if (const long fixed = jl::FixedPayloadSize(code); fixed >= 0) {
        if (length != static_cast<std::uint32_t>(fixed)) fail("not " + std::to_string(fixed));
    } else if (jl::IsRasterCode(code)) {
        if (length < jl::kRasterPrefixSize) {
            fail("less than its " + std::to_string(jl::kRasterPrefixSize) + "-byte prefix");
        } else if (length > jl::kRasterPrefixSize + jl::kRasterDataMax) {
            fail("more than the " + std::to_string(jl::kRasterPrefixSize + jl::kRasterDataMax) +
                 " its 16 length bits hold");
        }
    } else if (code == jl::CodeOf(jl::Command::kPlatenName)) {
        if (length < jl::kPlatenNameMin || length > jl::kPlatenNameMax) {
            fail("not " + std::to_string(jl::kPlatenNameMin) + " to " + std::to_string(jl::kPlatenNameMax));
        }
    } else if (code == jl::CodeOf(jl::Command::kJobName)) {
        if (length < jl::kJobNameMin || length > jl::kJobNameMax) {
            fail("not " + std::to_string(jl::kJobNameMin) + " to " + std::to_string(jl::kJobNameMax));
        } else if (item.payload().back() != 0) {
            fail("without its closing NUL");
        }
    }
}

// Start and end spans count from the record's first byte. A sharp command's spans count from its
// payload, so `base` skips the sharp header and the reported position is relative to the payload
// again. At most one C11 failure is reported per record.
void Checker::CheckFixedBytes(const Item& item) {
    std::span<const jl::FixedBytes> spans;
    std::string what;
    std::size_t base = 0;  // where the spans count from, in the record
    switch (item.kind) {
    case ItemKind::kStart:
        spans = jl::kStartFixedBytes;
        what = "start command";
        break;
    case ItemKind::kEnd:
        spans = jl::kEndFixedBytes;
        what = "end command";
        break;
    case ItemKind::kSharp:
        spans = jl::PayloadFixedBytes(item.code);
        what = NameOf(item.code) + " payload";
        base = jl::kSharpHeaderSize;
        break;
    default:
        return;
    }
    Mismatch m = FirstMismatch(item.record, spans, base);
    // After the command's own spans match, each whole directory entry is checked against the entry
    // layout at its own offset. The loop stops at the first mismatch, and a trailing partial entry
    // is not checked.
    if (item.IsSharp(jl::CodeOf(jl::Command::kStreamDirectory))) {
        const std::size_t entries = item.payload().size() / jl::kDirectoryEntrySize;
        for (std::size_t e = 0; e < entries && m.at < 0; ++e) {
            m = FirstMismatch(item.record, jl::kDirEntryFixedBytes, base + e * jl::kDirectoryEntrySize);
        }
    }
    if (m.at < 0) return;
    const auto index = static_cast<std::size_t>(m.at);
    // Subtracting `base` turns a record index into a payload position: a mismatch at record index
    // 13 with base 8 is reported as byte 5.
    Fail(item.offset, 11,
         what + " byte " + std::to_string(index - base) + " is " + ByteText(item.record[index]) +
             ", where the language has " + ByteText(m.fixed));
}

// The failure fires only when the count reaches exactly 2, so a third or later copy adds no more
// failures. A header command after the first graphics block fails on every copy, whatever its
// count.
void Checker::ObserveHeaderCommand(const Item& item) {
    if (item.kind != ItemKind::kSharp) return;
    const int index = HeaderIndex(item.code);
    if (index < 0) return;
    unsigned& seen = headerSeen_[static_cast<std::size_t>(index)];
    if (++seen == 2) {
        Fail(item.offset, 9, "second " + NameOf(item.code) + " (the job header holds one)");
    }
    if (firstGraphicsStart_) {
        Fail(item.offset, 9, NameOf(item.code) + " after the first graphics block, outside the job header");
    }
}

// Only the always-present list is checked, so an optional command may be missing. Each missing
// command is reported at the start command's offset.
void Checker::FinishHeader() {
    for (std::size_t i = 0; i < jl::kHeaderAlways.size(); ++i) {
        if (headerSeen_[i] == 0) {
            Fail(startOffset_, 9, "no " + NameOf(jl::CodeOf(HeaderCommand(i))) + " in the job header");
        }
    }
}

// A graphics start clears the mode so that every block starts with none. A compress command first
// clears the mode, so a faulty one also replaces an earlier valid mode. Raster records outside a
// block, or shorter than the prefix, are skipped here and left to C3 and C10.
void Checker::ObserveCompression(const Item& item, const BlockTracker& blocks) {
    if (item.kind != ItemKind::kSharp) return;
    const auto p = item.payload();
    if (item.code == jl::CodeOf(jl::Command::kGraphicsStart)) {
        compression_.reset();
        compressionFaulty_ = false;
    } else if (item.code == jl::CodeOf(jl::Command::kCompress)) {
        compression_.reset();
        compressionFaulty_ = p.empty() || !jl::IsCompression(p[0]);
        if (compressionFaulty_) {
            Fail(item.offset, 12,
                 (p.empty() ? std::string("compress command without its mode")
                            : "compress mode " + std::to_string(p[0])) +
                     " names no compression of the language (0 raw, 1 PackBits, 2 deflate)");
        } else {
            compression_ = static_cast<jl::Compression>(p[0]);
        }
    } else if (jl::IsRasterCode(item.code) && blocks.inBlock() && p.size() >= jl::kRasterPrefixSize) {
        if (!compression_) {
            // A faulty compress command was reported once, for every record after it.
            if (!compressionFaulty_) {
                Fail(item.offset, 12, "raster command before any compress command of its block");
            }
            return;
        }
        const std::string fault = rasterData_.Fault(p.subspan(jl::kRasterPrefixSize), *compression_);
        if (!fault.empty()) {
            // Indexed by the mode value, which compression_ only holds after IsCompression
            // accepted the compress command's byte.
            static constexpr const char* kModes[] = {"raw", "PackBits", "deflate"};
            Fail(item.offset, 12,
                 std::string("raster data (") + kModes[static_cast<std::size_t>(*compression_)] + "): " + fault);
        }
    }
}

// The range check is made only at the start command at startOffset_, and it uses target_ as it
// stands then. An output target command's flag must be 1 exactly when target_ is the file-output
// target, and 0 for every other target.
void Checker::ObserveOutputTarget(const Item& item) {
    if (item.kind == ItemKind::kStart && item.offset == startOffset_) {
        if (target_ > jl::kOutputTargetMax) {
            Fail(item.offset, 13,
                 "output target " + std::to_string(target_) + ", not 0, 1 or 2 (none, file-output port, printer)");
        }
    } else if (item.IsSharp(jl::CodeOf(jl::Command::kOutputTarget)) && !item.payload().empty()) {
        const std::uint8_t flag = item.payload()[jl::kOtFileOutput];
        const bool fileOutput = target_ == static_cast<unsigned>(jl::OutputTarget::kFileOutput);
        if (flag != (fileOutput ? 1 : 0)) {
            Fail(item.offset, 13,
                 "output target command says " + std::to_string(flag) + " for output target " +
                     std::to_string(target_) + " (1 for the file-output port, else 0)");
        }
    }
}

}  // namespace jobdump
