// The dump loop: one pass over the input, each item listed as it is split
// off and shown to the block tracker and the checker.
#include <optional>
#include <ostream>
#include <string>

#include "block_tracker.h"
#include "byte_source.h"
#include "bytes.h"
#include "checker.h"
#include "formatter.h"
#include "jobdump/jobdump.h"
#include "joblang/joblang.h"
#include "splitter.h"
#include "transfer_dump.h"
#include "transfer_splitter.h"

namespace jobdump {

// A transfer file is recognised first and handed over whole, so none of the splitting, tracking or
// checking below runs for it.
DumpStatus DumpJob(std::istream& in, std::ostream& out, const DumpOptions& options) {
    ByteSource source(in);
    if (StartsTransferFile(source)) return DumpTransfer(source, out, options);
    Splitter splitter(source);
    BlockTracker blocks;
    Checker checker;
    std::optional<std::uint32_t> previousSum;
    std::string text;

    for (;;) {
        const Item& item = splitter.Next();
        text.clear();
        // A read failure outranks everything else. A framing error is listed and then returned
        // before any check is finished, and without the check option the final line is the last
        // output.
        if (item.kind == ItemKind::kEof || item.kind == ItemKind::kError) {
            if (splitter.readFailed()) return DumpStatus::kUnreadable;
            FormatItem(item, ListingContext{previousSum, blocks}, options, text);
            out << text;
            if (item.kind == ItemKind::kError) return DumpStatus::kFramingError;
            if (!options.check) return DumpStatus::kOk;
            checker.Finish(item.count, blocks);
            if (checker.skipped()) {
                out << "check skipped\n";
                return DumpStatus::kOk;
            }
            for (const std::string& line : checker.lines()) out << line << '\n';
            // lines() keeps at most kMaxLines entries, while failureCount() counts every failure,
            // so the difference is reported as a count.
            if (checker.lines().size() < checker.failureCount()) {
                out << "check (" << checker.failureCount() - checker.lines().size()
                    << " more failures not listed)\n";
            }
            if (checker.failureCount() == 0) {
                out << "check ok\n";
                return DumpStatus::kOk;
            }
            out << "check failed " << checker.failureCount() << '\n';
            return DumpStatus::kCheckFailed;
        }
        // With previewFound given, only the first preview command is captured. Without it, each
        // later preview command overwrites the one before.
        if (options.preview && item.IsSharp(joblang::CodeOf(joblang::Command::kPreview)) &&
            !(options.previewFound && *options.previewFound)) {
            const std::span<const std::uint8_t> payload = item.payload();
            options.preview->assign(payload.begin(), payload.end());
            if (options.previewFound) *options.previewFound = true;
        }
        // The brief test and the checker both run before blocks.Observe, so they see the block
        // state from before this item, as Checker::Observe requires.
        const bool hidden = options.brief && HiddenWhenBrief(item, blocks.inBlock());
        if (options.check) checker.Observe(item, blocks, previousSum);
        blocks.Observe(item);
        if (!hidden) {
            FormatItem(item, ListingContext{previousSum, blocks}, options, text);
            out << text;
        }
        // The sum is updated after listing, so a checksum record is compared against the record
        // before it. Items that are not records, such as zero runs, keep the previous sum.
        if (item.IsRecord()) previousSum = WordSum(item.record);
    }
}

}  // namespace jobdump
