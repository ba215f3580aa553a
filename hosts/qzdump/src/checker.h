// The checks of a print job, C1-C13, made while its records go by:
//   C1 2432 zero bytes, then the start command of a print job (code 0x0c,
//      job type 'P')
//   C2 every record at a multiple of 4 (so every record padded with zeros)
//   C3 blocks balanced; LF, raster and compress only inside blocks; block
//      and layer counts as the start command says
//   C4 one stream directory after the last block, its entries matching the
//      blocks; each graphics end naming its block's first line
//   C5 end stamp = start stamp; trailer = end offset - directory offset
//   C6 only zeros after the end command; the job padded to 2048 and 2048 more
//   C7 the preview where the output target puts it
//   C8 in verify mode (a checksum after the start command) a checksum after
//      every record the writer counts, numbered from 1 on each stream,
//      carrying the record's word sum; none after any other record
//   C9 the job header: each command every header holds once, the others at
//      most once, all ahead of the first graphics block
//   C10 every command one of the language, at its size: fixed sizes whole,
//      raster commands at least their prefix, names within their bounds
//   C11 every byte the language fixes at its value: zero where a command
//      holds nothing, and the constants of the layouts
//   C12 every raster command's data decoding in the compression its block's
//      last compress command names (0 raw, 1 PackBits, 2 deflate)
//   C13 the output target 0, 1 or 2, as the output target command says
// A page whose print mode leaves no graphics block is, at output target 1,
// the job header alone: a start command of no blocks, then neither a block,
// an end command, padding nor a preview. Such a job ends after its header.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "block_tracker.h"
#include "joblang/joblang.h"
#include "raster_data.h"
#include "splitter.h"

namespace jobdump {

class Checker {
public:
    // Call for every item before `blocks` observes it; `previousSum` is the
    // word sum of the record before this one.
    void Observe(const Item& item, const BlockTracker& blocks,
                 std::optional<std::uint32_t> previousSum);
    // The end of the input, `size` bytes long.
    void Finish(std::uint64_t size, const BlockTracker& blocks);

    // True for a file that is another kind of job: its first record is the
    // start command of a request or a status request (job type 'C' or 'D').
    // Its failures mean nothing. Any other file without a print job's start
    // command fails C1.
    bool skipped() const;
    std::uint64_t failureCount() const { return failureCount_; }
    // "check OFFSET Cn text" lines, at most kMaxLines of them.
    const std::vector<std::string>& lines() const { return lines_; }

    static constexpr std::size_t kMaxLines = 10000;

private:
    void Fail(std::uint64_t offset, int check, const std::string& text);
    void ObserveStart(const Item& item);
    void ObserveSharp(const Item& item, const BlockTracker& blocks,
                      std::optional<std::uint32_t> previousSum);
    void ObserveEnd(const Item& item, const BlockTracker& blocks);
    void FinishDirectory(const BlockTracker& blocks);
    // The job header alone: a print job at output target 1 whose start
    // command and records have no graphics block, and no end command.
    bool HeaderAlone(const BlockTracker& blocks) const;
    void FinishPreview(bool headerAlone);
    // The rules of single records (checker_records.cpp).
    void CheckCommand(const Item& item);                                      // C10
    void CheckFixedBytes(const Item& item);                                   // C11
    void ObserveHeaderCommand(const Item& item);                              // C9
    void ObserveCompression(const Item& item, const BlockTracker& blocks);    // C12
    void ObserveOutputTarget(const Item& item);                               // C13
    void FinishHeader();                                                      // C9
    void ObserveChecksumOrder(const Item& item, const BlockTracker& blocks);  // C8

    std::vector<std::string> lines_;
    std::uint64_t failureCount_ = 0;

    bool anyRecord_ = false;
    bool printStart_ = false;
    bool otherJob_ = false;  // the first record starts a request or status request
    std::uint64_t startOffset_ = 0;
    std::array<std::uint8_t, 4> stamp_{};
    unsigned declaredBlocks_ = 0;
    unsigned declaredLayers_ = 0;
    unsigned target_ = 0;

    std::optional<std::uint64_t> firstGraphicsStart_;
    bool blockAfterDirectory_ = false;

    std::optional<std::uint64_t> directoryOffset_;
    std::vector<std::uint8_t> directory_;

    unsigned previews_ = 0;
    std::uint64_t firstPreview_ = 0;
    // The last record other than a checksum, before the end command.
    std::uint16_t lastCode_ = 0;
    bool lastWasSharp_ = false;

    std::optional<std::uint64_t> endOffset_;
    bool lastBeforeEndIsPreview_ = false;

    // Verify mode: known at the record after the start command.
    std::optional<bool> verify_;
    // The record that takes the next checksum command, and whether it was
    // written on stream 0 (the header, the preview, and at an output target
    // other than 1 the first block) or on the open block's own stream.
    std::optional<std::uint64_t> awaitingChecksum_;
    bool awaitingOnStream0_ = true;
    bool blockOnStream0_ = false;
    // Checksum commands so far on stream 0 and on the open block's stream.
    std::uint32_t stream0Checksums_ = 0;
    std::uint32_t blockChecksums_ = 0;

    // How often each header command was seen, in the order of
    // kHeaderAlways, then kHeaderOptional.
    std::array<unsigned, joblang::kHeaderAlways.size() + joblang::kHeaderOptional.size()> headerSeen_{};
    // The compression the block's last compress command named; none before
    // its first, or after one that names no compression of the language.
    std::optional<joblang::Compression> compression_;
    bool compressionFaulty_ = false;  // the last compress command named none
    RasterDataCheck rasterData_;
};

}  // namespace jobdump
