/*
 * Lists a transfer file and, when asked, checks it. DumpTransfer pulls items from a
 * TransferSplitter, hands each one to TransferChecks when checking is on, formats it with
 * FormatItem and writes it out. At the end of input it writes the stored check lines, a count of
 * any lines left out, and the verdict. TransferChecks carries state across records: the last LF
 * line, used for the ordering check, and the failure count. Its check lines are written only after
 * the "eof" line.
 */
#include "transfer_dump.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "bytes.h"
#include "formatter.h"
#include "imgproc/transfer_format.h"
#include "joblang/joblang.h"
#include "transfer_splitter.h"

namespace jobdump {
namespace tf = rasterprep::transfer;
namespace {

using Bytes = std::span<const std::uint8_t>;

// snprintf returns the length it would have written, so the min clips a longer result to the 199
// characters that fit. A negative return, which means an encoding error, appends nothing.
void Appendf(std::string& out, const char* format, auto... args) {
    char text[200];
    const int n = std::snprintf(text, sizeof text, format, args...);
    if (n > 0) out.append(text, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof text - 1));
}

// An empty span counts as all zero.
bool AllZero(Bytes bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
}

class TransferChecks {
public:
    // Only header, LF and mask items carry anything to check; the end and error items are passed
    // over.
    void Observe(const TransferItem& item) {
        switch (item.kind) {
        case TransferKind::kHeader: Header(item); break;
        case TransferKind::kLineFeed: LineFeed(item); break;
        case TransferKind::kMask: Mask(item); break;
        default: break;
        }
    }
    const std::vector<std::string>& lines() const { return lines_; }
    std::uint64_t failures() const { return failures_; }

private:
    // Every failure is counted, but text is kept for at most kMaxLines of them, so a badly broken
    // file cannot grow the list without bound.
    void Fail(std::uint64_t offset, int check, const std::string& text) {
        ++failures_;
        if (lines_.size() < kMaxLines) {
            std::string line;
            // Lines read "check OFFSET Tn text", where n is the check number.
            Appendf(line, "check %" PRIu64 " T%d ", offset, check);
            lines_.push_back(line + text);
        }
    }

    void Header(const TransferItem& item) {
        std::string text;
        if (item.length != tf::kHeaderPayload) {
            Appendf(text, "header length %" PRIu32 ", not %zu", item.length, tf::kHeaderPayload);
            Fail(item.offset, 1, text);
        }
        // Every byte after the platen byte, up to the end of the fixed-size header record, must be
        // zero.
        if (!AllZero(item.record.subspan(tf::kPlatenOffset + 1))) {
            Fail(item.offset, 1, "header bytes 12-15 are not zero");
        }
        const unsigned width = LoadBe16(&item.record[tf::kWidthOffset]);
        // A width of 0 fails, and so does any width above kMaxWidth.
        if (width < 1 || width > static_cast<unsigned>(tf::kMaxWidth)) {
            text.clear();
            Appendf(text, "width %u, the writer makes 1 to %d", width, tf::kMaxWidth);
            Fail(item.offset, 1, text);
        }
    }

    void LineFeed(const TransferItem& item) {
        if (item.length != joblang::kLineFeedPayload) {
            std::string text;
            Appendf(text, "LF length %" PRIu32 ", not %zu", item.length, joblang::kLineFeedPayload);
            Fail(item.offset, 2, text);
        }
        // Every byte after the two-byte line field must be zero.
        if (!AllZero(item.record.subspan(tf::kLineOffset + 2))) {
            Fail(item.offset, 2, "LF bytes 10-15 are not zero");
        }
        if (previousLine_ && item.line <= *previousLine_) {
            std::string text;
            Appendf(text, "line %" PRIu32 " after line %" PRIu32 ": the reader passes over it",
                    item.line, *previousLine_);
            Fail(item.offset, 3, text);
        }
        previousLine_ = item.line;
    }

    void Mask(const TransferItem& item) {
        // The padding ran short only when the input ended inside it.
        if (item.pad < item.padWanted) {
            std::string text;
            Appendf(text, "the file ends inside the padding: %" PRIu32 " of %" PRIu32 " bytes",
                    item.pad, item.padWanted);
            Fail(item.offset, 2, text);
        }
        if (!item.padZero) Fail(item.offset, 2, "padding bytes are not zero");
        // With no span there are no first or last bytes to test, so the trim checks are skipped.
        if (item.span <= 0) {
            Fail(item.offset, 4, "no span: left + right cover the whole width");
            return;
        }
        // The span's first and last bytes, from the data as it stands or as
        // it decodes.
        const Bytes data = item.data();
        std::optional<std::uint8_t> first, last;
        // The splitter rejects n > span, so an unpacked mask has n == span and its data bytes are
        // the span itself. A packed mask takes its first and last bytes from the PackBits scan,
        // and only when that scan decoded something.
        if (!item.packed && !data.empty()) {
            first = data.front();
            last = data.back();
        } else if (item.packed && item.scan.decoded > 0) {
            first = item.scan.first;
            last = item.scan.last;
        }
        // Comparing an empty optional with a value gives false, so a span with no known first or
        // last byte fails neither check.
        if (first == tf::kKeep) Fail(item.offset, 4, "the span begins with 255: left is too small");
        if (last == tf::kKeep) Fail(item.offset, 4, "the span ends with 255: right is too small");
    }

    static constexpr std::size_t kMaxLines = 10000;
    std::vector<std::string> lines_;
    std::uint64_t failures_ = 0;
    std::optional<std::uint32_t> previousLine_;
};

void FormatItem(const TransferItem& item, const DumpOptions& options, std::string& out) {
    // The offset is right-aligned in ten columns so the records line up.
    Appendf(out, "%10" PRIu64 " ", item.offset);
    // For a mask, this also holds the mask fields that follow the sharp header, not only the data.
    const Bytes payload = item.record.subspan(joblang::kSharpHeaderSize);
    switch (item.kind) {
    case TransferKind::kHeader:
        Appendf(out, "#0x%04x transfer len=%" PRIu32 " width=%u resolution=%u platen=%u\n",
                tf::kHeaderCode, item.length, LoadBe16(&item.record[tf::kWidthOffset]),
                item.record[tf::kResolutionOffset], item.record[tf::kPlatenOffset]);
        break;
    case TransferKind::kLineFeed:
        Appendf(out, "#0x%04x LF len=%" PRIu32 " line=%" PRIu32 "\n", tf::kLineFeedCode,
                item.length, item.line);
        break;
    case TransferKind::kMask:
        Appendf(out,
                "#0x%04x mask len=%" PRIu32 " pad=%" PRIu32 " line=%" PRIu32 " left=%" PRIu32
                " right=%" PRIu32 " span=%" PRId64 " n=%" PRIu32 " %s decoded=%" PRIu64 "\n",
                tf::kMaskCode, item.length, item.pad, item.line, item.left, item.right, item.span,
                item.n, item.packed ? "packbits" : "raw",
                item.packed ? item.scan.decoded : std::uint64_t{item.n});
        break;
    // DumpTransfer returns before formatting kEof or kError, so nothing is written for them here.
    default:
        return;
    }
    if (options.hex) AppendPayloadHex(out, payload);
}

}  // namespace

DumpStatus DumpTransfer(ByteSource& source, std::ostream& out, const DumpOptions& options) {
    TransferSplitter splitter(source);
    TransferChecks checks;
    std::string text;
    for (;;) {
        const TransferItem& item = splitter.Next();
        // A stream failure is tested before the item's kind, so it reports kUnreadable even when
        // the splitter has turned it into an error or an end.
        if (splitter.readFailed()) return DumpStatus::kUnreadable;
        if (item.kind == TransferKind::kError) {
            out << "error " << item.offset << ' ' << item.error << '\n';
            return DumpStatus::kFramingError;
        }
        if (item.kind == TransferKind::kEof) {
            out << "eof size=" << item.size << '\n';
            if (!options.check) return DumpStatus::kOk;
            for (const std::string& line : checks.lines()) out << line << '\n';
            // Fewer stored lines than failures happens only once kMaxLines is reached.
            if (checks.lines().size() < checks.failures()) {
                out << "check (" << checks.failures() - checks.lines().size()
                    << " more failures not listed)\n";
            }
            if (checks.failures() == 0) {
                out << "check ok\n";
                return DumpStatus::kOk;
            }
            out << "check failed " << checks.failures() << '\n';
            return DumpStatus::kCheckFailed;
        }
        // Checks see each item before it is formatted, but their lines are written only at the
        // end.
        if (options.check) checks.Observe(item);
        text.clear();
        FormatItem(item, options, text);
        out << text;
    }
}

}  // namespace jobdump
