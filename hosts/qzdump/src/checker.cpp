/*
 * Checker is handed each item in input order, along with the block tracker and the sum of the
 * record before it when there is one, and records failures of the numbered checks; Finish runs the
 * checks that need the whole job. Observe does the placement checks and routes start, end and
 * other records to their own observers; once a print start is seen, the per-record checks follow.
 * A first start of request or status type marks another kind of job, so the checks are skipped.
 * Every failure is counted, but only the first kMaxLines are kept as text.
 */
#include "checker.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "bytes.h"
#include "joblang/joblang.h"

namespace jobdump {
namespace jl = joblang;
namespace {

constexpr std::uint16_t Code(jl::Command c) { return jl::CodeOf(c); }

// Text longer than the 200-byte buffer is cut by snprintf.
std::string Format(const char* format, auto... args) {
    char text[200];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

std::string HexOf(std::span<const std::uint8_t> bytes) {
    std::string s;
    AppendHex(s, bytes);
    return s;
}

}  // namespace

void Checker::Fail(std::uint64_t offset, int check, const std::string& text) {
    ++failureCount_;
    // failureCount_ rises even when the line is dropped.
    if (lines_.size() < kMaxLines) {
        lines_.push_back(Format("check %" PRIu64 " C%d ", offset, check) + text);
    }
}

bool Checker::skipped() const { return otherJob_; }

void Checker::Observe(const Item& item, const BlockTracker& blocks,
                      std::optional<std::uint32_t> previousSum) {
    if (!item.IsRecord()) return;
    const bool first = !anyRecord_;
    anyRecord_ = true;

    // The job type is read only from a start command; any other record leaves 0.
    const std::uint8_t jobType = item.kind == ItemKind::kStart ? item.record[jl::kJobTypeOffset] : 0;
    const bool isPrintStart = jobType == static_cast<std::uint8_t>(jl::JobType::kPrint);
    // The first record decides. A request or status start marks another kind of job, another start
    // type fails C1, and any other first record that is not a print start fails C1.
    if (first && item.kind == ItemKind::kStart && !isPrintStart) {
        if (jobType == static_cast<std::uint8_t>(jl::JobType::kRequest) ||
            jobType == static_cast<std::uint8_t>(jl::JobType::kStatus)) {
            otherJob_ = true;
        } else {
            Fail(item.offset, 1, Format("start command of job type 0x%02x, not a print job's 0x%02x", jobType,
                                        static_cast<unsigned>(jl::JobType::kPrint)));
        }
    } else if (first && !isPrintStart) {
        Fail(item.offset, 1, "record before the start command");
    }
    // A print start must sit at offset kLeadInZeros, that is, after exactly that many zero bytes.
    if (first && isPrintStart && item.offset != jl::kLeadInZeros) {
        Fail(item.offset, 1,
             Format("start command after %" PRIu64 " zero bytes, not %zu", item.offset,
                    jl::kLeadInZeros));
    }

    if (item.offset % jl::kRecordAlignment != 0) {
        Fail(item.offset, 2, "record not at a multiple of 4 (the record before it is not padded)");
    }
    // Any record after the end command fails C6, a second end command included.
    if (endOffset_) Fail(item.offset, 6, "record after the end command");

    switch (item.kind) {
    case ItemKind::kStart:
        if (isPrintStart) ObserveStart(item);
        break;
    case ItemKind::kEnd:
        ObserveEnd(item, blocks);
        break;
    default:
        ObserveSharp(item, blocks, previousSum);
        break;
    }
    // For the start record itself, ObserveStart has just set printStart_, so these checks see it
    // too.
    if (printStart_) {
        ObserveChecksumOrder(item, blocks);
        CheckCommand(item);
        CheckFixedBytes(item);
        ObserveHeaderCommand(item);
        ObserveCompression(item, blocks);
        ObserveOutputTarget(item);
    }

    // Checksum records leave lastCode_ alone, so a preview followed by its checksum still counts
    // as the record before the end.
    if (!endOffset_ && item.kind == ItemKind::kSharp &&
        item.code != Code(jl::Command::kChecksum)) {
        lastWasSharp_ = true;
        lastCode_ = item.code;
    } else if (item.kind != ItemKind::kSharp) {
        lastWasSharp_ = false;
    }
}

void Checker::ObserveStart(const Item& item) {
    // A second print start fails and changes none of the values kept from the first.
    if (printStart_) {
        Fail(item.offset, 1, "second start command");
        return;
    }
    printStart_ = true;
    startOffset_ = item.offset;
    if (item.record[jl::kStartCodeOffset] != jl::kStartCodePrint) {
        Fail(item.offset, 1, Format("start command code 0x%02x, not a print job's 0x%02x",
                                    item.record[jl::kStartCodeOffset], static_cast<unsigned>(jl::kStartCodePrint)));
    }
    // The stamp, the declared block and layer counts and the output target are kept for the end
    // command and for Finish.
    std::copy_n(&item.record[jl::kStartStampOffset], 4, stamp_.begin());
    declaredBlocks_ = item.record[jl::kBlockCountOffset];
    declaredLayers_ = item.record[jl::kLayerCountOffset];
    target_ = item.record[jl::kOutputTargetOffset];
}

void Checker::ObserveSharp(const Item& item, const BlockTracker& blocks,
                           std::optional<std::uint32_t> previousSum) {
    using C = jl::Command;
    const auto p = item.payload();
    const std::uint16_t code = item.code;
    const bool inBlock = blocks.inBlock();
    const std::string name(jl::CommandName(code));

    if (code == Code(C::kGraphicsStart)) {
        // blocks must not yet have taken this item, so at a graphics start inBlock tells of an
        // earlier block left open.
        if (inBlock) {
            Fail(item.offset, 3,
                 Format("graphics start inside the block started at %" PRIu64,
                        blocks.last().offset));
        }
        if (!firstGraphicsStart_) firstGraphicsStart_ = item.offset;
        // Only the first block after the directory is reported.
        if (directoryOffset_ && !blockAfterDirectory_) {
            blockAfterDirectory_ = true;
            Fail(item.offset, 4, "graphics block after the stream directory");
        }
    } else if (code == Code(C::kGraphicsEnd)) {
        if (!inBlock) {
            Fail(item.offset, 3, "graphics end outside a block");
        } else if (p.size() >= jl::kGeFirstLine + 2) {
            const unsigned first = LoadBe16(&p[jl::kGeFirstLine]);
            if (first != blocks.last().firstLine()) {
                Fail(item.offset, 4,
                     Format("graphics end first=%u, the block's first line is %" PRIu32, first,
                            blocks.last().firstLine()));
            }
        }
    } else if (code == Code(C::kLineFeed) || code == Code(C::kCompress) ||
               jl::IsRasterCode(code)) {
        if (!inBlock) Fail(item.offset, 3, name + " outside a block");
    } else if (code == Code(C::kStreamDirectory)) {
        // Only the first stream directory is kept; later ones only fail.
        if (directoryOffset_) {
            Fail(item.offset, 4, "second stream directory");
        } else {
            directoryOffset_ = item.offset;
            directory_.assign(p.begin(), p.end());
            if (inBlock) Fail(item.offset, 4, "stream directory inside a block");
            if (p.size() % jl::kDirectoryEntrySize != 0) {
                Fail(item.offset, 4,
                     Format("stream directory length %zu is not a multiple of %zu", p.size(),
                            jl::kDirectoryEntrySize));
            }
        }
    } else if (code == Code(C::kPreview)) {
        // Counts every preview but keeps only the offset of the first.
        if (previews_++ == 0) firstPreview_ = item.offset;
    } else if (code == Code(C::kChecksum)) {
        if (p.size() < jl::kChecksumPayload) {
            Fail(item.offset, 8, Format("checksum command of %zu bytes", p.size()));
        } else if (!previousSum) {
            Fail(item.offset, 8, "checksum command without a record before it");
        } else if (LoadBe32(&p[jl::kChecksumSum]) != *previousSum) {
            Fail(item.offset, 8,
                 Format("checksum sum 0x%08" PRIx32 ", the record before it sums to 0x%08" PRIx32,
                        LoadBe32(&p[jl::kChecksumSum]), *previousSum));
        }
    }
}

void Checker::ObserveChecksumOrder(const Item& item, const BlockTracker& blocks) {
    if (item.kind == ItemKind::kStart) {
        // The print start is the first record that awaits a checksum.
        if (item.offset == startOffset_) awaitingChecksum_ = item.offset;
        return;
    }
    const bool checksum = item.IsSharp(Code(jl::Command::kChecksum));
    // The first record after the start sets the mode for the whole job: a checksum there turns
    // verify mode on, and anything else turns it off.
    if (!verify_) verify_ = checksum;
    if (checksum) {
        // Outside verify mode every checksum fails. In verify mode a checksum fails when the
        // record before it takes none or already had one.
        if (!*verify_ || !awaitingChecksum_) {
            Fail(item.offset, 8,
                 *verify_ ? "checksum command after a record that takes none"
                          : "checksum command in a job without them (none after its start command)");
            return;
        }
        awaitingChecksum_.reset();
        // Stream 0 and the current block's stream number their checksums separately; expected is
        // this checksum's number on its own stream.
        std::uint32_t& count = awaitingOnStream0_ ? stream0Checksums_ : blockChecksums_;
        const std::uint32_t expected = ++count;
        const auto p = item.payload();
        if (p.size() >= jl::kChecksumNumber + 4 && LoadBe32(&p[jl::kChecksumNumber]) != expected) {
            // A wrong number restarts the count from it: if 3 is expected but 5 is read, the check
            // fails once and 6 is expected next.
            count = LoadBe32(&p[jl::kChecksumNumber]);  // one fault for one gap
            Fail(item.offset, 8,
                 Format("checksum number %" PRIu32 ", but it is checksum %" PRIu32 " of its stream", count,
                        expected));
        }
        return;
    }
    // A record that needed a checksum and got none is reported at that record's offset.
    if (awaitingChecksum_ && *verify_) {
        Fail(*awaitingChecksum_, 8, "no checksum command after this record, in verify mode");
    }
    awaitingChecksum_.reset();
    // The stream the record was written on: a block's own, or stream 0 with
    // the header where the first block shares it.
    bool onStream0 = true;
    if (item.IsSharp(Code(jl::Command::kGraphicsStart))) {
        // Only the first block may share stream 0, and only when the output target is not file
        // output; any other block restarts the block count at 0.
        blockOnStream0_ = blocks.blocks().empty() && target_ != static_cast<unsigned>(jl::OutputTarget::kFileOutput);
        if (!blockOnStream0_) blockChecksums_ = 0;
        onStream0 = blockOnStream0_;
    } else if (blocks.inBlock()) {
        onStream0 = blockOnStream0_;
    }
    // Only sharp records outside the uncounted set await a checksum.
    if (item.kind == ItemKind::kSharp && !jl::IsUncountedCommand(item.code)) {
        awaitingChecksum_ = item.offset;
        awaitingOnStream0_ = onStream0;
    }
}

void Checker::ObserveEnd(const Item& item, const BlockTracker& blocks) {
    if (endOffset_) return;  // a second end command is a record after the end
    endOffset_ = item.offset;
    // Remembers whether the last sharp record before the end was the preview, for FinishPreview at
    // output target 2.
    lastBeforeEndIsPreview_ = lastWasSharp_ && lastCode_ == Code(jl::Command::kPreview);
    if (blocks.inBlock()) {
        Fail(blocks.last().offset, 3, "block without a graphics end");
    }
    // The four stamp bytes of the end command must equal those of the start; the message shows
    // both read little-endian.
    if (printStart_ &&
        !std::equal(stamp_.begin(), stamp_.end(), &item.record[jl::kEndStampOffset])) {
        Fail(item.offset, 5,
             Format("end stamp %" PRIu32 ", start stamp %" PRIu32,
                    LoadLe32(&item.record[jl::kEndStampOffset]), LoadLe32(stamp_.data())));
    }
    if (directoryOffset_) {
        // The trailer must equal the end command's distance from the directory: a directory at
        // 4096 and an end at 4160 need 64.
        const unsigned trailer = LoadBe16(&item.record[jl::kEndTrailerOffset]);
        const std::uint64_t distance = item.offset - *directoryOffset_;
        if (trailer != distance) {
            Fail(item.offset, 5,
                 Format("trailer %u, the stream directory is %" PRIu64
                        " bytes before the end command",
                        trailer, distance));
        }
    }
}

void Checker::FinishDirectory(const BlockTracker& blocks) {
    const auto& list = blocks.blocks();
    if (!directoryOffset_) {
        // Without a directory, a job with blocks fails; a job without blocks needs no directory.
        if (!list.empty()) Fail(endOffset_.value_or(0), 4, "no stream directory");
        return;
    }
    const std::size_t entries = directory_.size() / jl::kDirectoryEntrySize;
    if (entries != list.size()) {
        Fail(*directoryOffset_, 4,
             Format("%zu directory entries for %zu graphics blocks", entries, list.size()));
    }
    // A count that differs fails once, and only the first min(entries, blocks) pairs are compared.
    for (std::size_t i = 0; i < std::min(entries, list.size()); ++i) {
        const std::uint8_t* e = &directory_[i * jl::kDirectoryEntrySize];
        const BlockTally& b = list[i];
        // Each entry must repeat its block's graphics start payload, byte count, first line and LF
        // count.
        if (!std::equal(b.header.begin(), b.header.end(), e + jl::kDirHeader)) {
            Fail(*directoryOffset_, 4,
                 Format("entry %zu header=%s, block %zu starts with %s", i,
                        HexOf({e + jl::kDirHeader, jl::kGraphicsStartPayload}).c_str(), i,
                        HexOf(b.header).c_str()));
        }
        if (LoadBe32(e + jl::kDirBytes) != b.bytes) {
            Fail(*directoryOffset_, 4,
                 Format("entry %zu bytes=%" PRIu32 ", block %zu has %" PRIu64, i,
                        LoadBe32(e + jl::kDirBytes), i, b.bytes));
        }
        if (LoadBe16(e + jl::kDirFirstLine) != b.firstLine()) {
            Fail(*directoryOffset_, 4,
                 Format("entry %zu first=%u, block %zu starts at line %" PRIu32, i,
                        LoadBe16(e + jl::kDirFirstLine), i, b.firstLine()));
        }
        if (LoadBe32(e + jl::kDirLfCount) != b.lfCount) {
            Fail(*directoryOffset_, 4,
                 Format("entry %zu lf=%" PRIu32 ", block %zu has %" PRIu32, i,
                        LoadBe32(e + jl::kDirLfCount), i, b.lfCount));
        }
    }
}

void Checker::FinishPreview(bool headerAlone) {
    // Only output targets 1 and 2 carry preview rules.
    if (target_ != 1 && target_ != 2) return;
    if (previews_ == 0) {
        // The preview comes with the blocks: the job header alone has none.
        if (!headerAlone) {
            Fail(endOffset_.value_or(0), 7, Format("no preview command for output target %u", target_));
        }
        return;
    }
    if (previews_ > 1) Fail(firstPreview_, 7, Format("%u preview commands", previews_));
    // At target 1 the preview must come before the first graphics start; at target 2 it must be
    // the last record before the end command.
    if (target_ == 1 && firstGraphicsStart_ && firstPreview_ > *firstGraphicsStart_) {
        Fail(firstPreview_, 7,
             Format("preview after the first graphics start (%" PRIu64 ") at output target 1",
                    *firstGraphicsStart_));
    }
    if (target_ == 2 && endOffset_ && !lastBeforeEndIsPreview_) {
        Fail(*endOffset_, 7, "the record before the end command is not the preview at output target 2");
    }
}

bool Checker::HeaderAlone(const BlockTracker& blocks) const {
    // A job header alone means target 1, no declared or seen blocks and no end command; Finish and
    // FinishPreview excuse its missing end and preview.
    return target_ == 1 && declaredBlocks_ == 0 && blocks.blocks().empty() && !endOffset_;
}

void Checker::Finish(std::uint64_t size, const BlockTracker& blocks) {
    // Without a print start nothing more is checked; only an input with no record at all fails
    // here.
    if (!printStart_) {
        if (!anyRecord_) Fail(0, 1, "no start command");
        return;
    }
    const auto& list = blocks.blocks();
    if (blocks.inBlock() && !endOffset_) {
        Fail(blocks.last().offset, 3, "block without a graphics end");
    }
    if (list.size() != declaredBlocks_) {
        Fail(startOffset_, 3,
             Format("%zu graphics blocks, the start command says %u", list.size(),
                    declaredBlocks_));
    }
    unsigned layers = 0;
    // Each block's layer repeat byte is added up and compared with the layers the start declared.
    for (const BlockTally& b : list) layers += b.header[jl::kGsLayerRepeats];
    if (layers != declaredLayers_) {
        Fail(startOffset_, 3,
             Format("graphics starts sum to %u layers, the start command says %u", layers,
                    declaredLayers_));
    }
    FinishDirectory(blocks);
    FinishHeader();
    // The last record may still be awaiting its checksum when the input ends.
    if (awaitingChecksum_ && verify_.value_or(false)) {
        Fail(*awaitingChecksum_, 8, "no checksum command after this record, in verify mode");
    }
    const bool headerAlone = HeaderAlone(blocks);
    if (!endOffset_) {
        if (!headerAlone) Fail(size, 5, "no end command");
    } else {
        // The job (up to the end of the end command) is padded to a multiple
        // of 2048 bytes, then 2048 more zero bytes follow.
        const std::uint64_t t = *endOffset_ + jl::kEndCommandSize;
        // Worked example: t = 5100 rounds up to 6144, plus 2048 gives 8192; t = 6144 also needs
        // 8192.
        const std::uint64_t expected =
            (t + jl::kJobAlignment - 1) / jl::kJobAlignment * jl::kJobAlignment + jl::kJobAlignment;
        if (size != expected) {
            Fail(size, 6,
                 Format("size %" PRIu64 ", expected %" PRIu64 " for %" PRIu64
                        " bytes up to the end command",
                        size, expected, t));
        }
    }
    FinishPreview(headerAlone);
}

}  // namespace jobdump
