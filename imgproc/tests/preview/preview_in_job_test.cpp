// The production preview inside whole jobs run through the exports: the
// stand-in stages write real job-language records, the production preview
// supplies the image. Where its record lands for each output target, its
// framing and padding, its share of the end command's trailer, the empty
// record when there is no image, and the image itself once decoded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "imgproc/rasterprep.h"
#include "joblang/joblang.h"
#include "jobdump/jobdump.h"
#include "kit/capture_host.h"
#include "kit/record_presets.h"
#include "kit/stand_ins.h"
#include "kit/test_machine.h"
#include "preview/png_decode.h"
#include "preview/ym_preview.h"
#include "stages/stage_table.h"

namespace rasterprep::testing {
namespace {

constexpr std::int32_t kWidth = 240;
constexpr std::int32_t kBandLines = 16;
constexpr std::int32_t kBands = 4;  // the third one blank

// Sharp-command codes that IndicesOf compares with Item::code; the tests judge record order and
// counts by these values alone.
constexpr std::uint16_t kPreviewCode = 0x65;
constexpr std::uint16_t kGraphicsStart = 0x50;
constexpr std::uint16_t kDirectory = 0x54;
constexpr std::uint16_t kDotCount = 0x53;
constexpr std::uint16_t kSpecialDotCount = 0xA6;
constexpr std::uint16_t kExtraDotCount = 0xA7;

// One command of the spool; zero runs are skipped.
struct Item {
    // kStart and kEnd come from escape commands, told apart by the byte four places in; kSharp is
    // any command beginning with two sharp bytes.
    enum class Kind { kStart, kEnd, kSharp };
    Kind kind = Kind::kSharp;
    std::size_t offset = 0;
    std::size_t size = 0;     // padding excluded
    std::size_t padding = 0;  // zeros after a sharp command up to a multiple of 4
    std::uint16_t code = 0;
    std::vector<std::uint8_t> payload;
};

// Walks the spool front to back and cuts it into escape and sharp commands. Zero bytes between
// commands are stepped over one at a time. Any other byte that starts neither kind, a truncated
// command or non-zero padding throws, so a malformed spool fails whichever test splits it.
std::vector<Item> Split(const std::vector<std::uint8_t>& job) {
    std::vector<Item> items;
    std::size_t at = 0;
    while (at < job.size()) {
        if (job[at] == 0) {
            ++at;
            continue;
        }
        Item item;
        item.offset = at;
        // Escape commands carry no length field, so their size is one of two fixed sizes, picked
        // by whether byte at + 4 is the start-command byte; any other value there counts as an end
        // command.
        if (job[at] == joblang::kEsc) {
            if (at + 5 > job.size()) throw std::runtime_error("cut escape command");
            const bool start = job[at + 4] == joblang::kStartCommandByte;
            item.kind = start ? Item::Kind::kStart : Item::Kind::kEnd;
            item.size = start ? joblang::kStartCommandSize : joblang::kEndCommandSize;
        } else if (job[at] == joblang::kSharp && at + joblang::kSharpHeaderSize <= job.size() &&
                   job[at + 1] == joblang::kSharp) {
            // Code and length are big-endian, and the length leaves out the header, so a record
            // with no payload has size kSharpHeaderSize alone.
            item.code = joblang::LoadBe16(&job[at + joblang::kSharpCodeOffset]);
            item.size = joblang::kSharpHeaderSize +
                        joblang::LoadBe32(&job[at + joblang::kSharpLengthOffset]);
            if (at + item.size > job.size()) throw std::runtime_error("cut sharp command");
            // The payload begins 8 bytes in, after the two sharp bytes, the two code bytes and the
            // four length bytes.
            item.payload.assign(job.begin() + static_cast<std::ptrdiff_t>(at + 8),
                                job.begin() + static_cast<std::ptrdiff_t>(at + item.size));
            const std::size_t end = at + item.size;
            // Going by the padding field's rule of a multiple of 4: a record at offset 0 with 5
            // payload bytes ends at 13, so the padding is 3 and the next command is sought at 16.
            item.padding = joblang::PaddedSize(end) - end;
            for (std::size_t i = end; i < end + item.padding; ++i) {
                if (i >= job.size() || job[i] != 0) throw std::runtime_error("missing padding");
            }
        } else {
            throw std::runtime_error("unexpected byte at " + std::to_string(at));
        }
        if (at + item.size > job.size()) throw std::runtime_error("cut command");
        // Stepping over the padding together with the command means those zeros are accounted for
        // by the check above, not by the zero skipping at the top of the loop.
        at += item.size + item.padding;
        items.push_back(std::move(item));
    }
    return items;
}

// Returns indices into items, not byte offsets, in spool order; escape commands never match,
// whatever their code field holds.
std::vector<std::size_t> IndicesOf(const std::vector<Item>& items, std::uint16_t code) {
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].kind == Item::Kind::kSharp && items[i].code == code) found.push_back(i);
    }
    return found;
}

// The checker's last line: "check ok" or the failures.
std::string Check(const std::vector<std::uint8_t>& job, std::string& listing) {
    // The dump reads from a stream, so the spool bytes are copied into a string first; brief
    // output with checking on puts the verdict on the last line.
    std::istringstream in(std::string(job.begin(), job.end()));
    std::ostringstream out;
    jobdump::DumpOptions options;
    options.brief = true;
    options.check = true;
    jobdump::DumpJob(in, out, options);
    listing = out.str();
    std::string text = listing;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    // Trailing newlines were dropped so that rfind finds the start of the last non-empty line; a
    // listing of a single line is returned whole.
    const std::size_t last = text.rfind('\n');
    return last == std::string::npos ? text : text.substr(last + 1);
}

// The band rows: a gradient that differs across pixels and lines.
std::vector<std::uint8_t> BandRows(std::int32_t band) {
    // Three bytes per pixel for 240 x 16 pixels, laid out line after line.
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(kWidth) * kBandLines * 3);
    for (std::int32_t line = 0; line < kBandLines; ++line) {
        for (std::int32_t x = 0; x < kWidth; ++x) {
            const std::size_t k = (static_cast<std::size_t>(line) * kWidth + x) * 3;
            rows[k] = static_cast<std::uint8_t>(x);
            rows[k + 1] = static_cast<std::uint8_t>(40 + band * 50 + line * 3);
            rows[k + 2] = static_cast<std::uint8_t>(200 - x / 2);
        }
    }
    return rows;
}

// Band 2 is sent with a null row pointer in RunJob and skipped in ReferenceRender, so the job and
// the reference preview see the same three bands.
bool BandIsBlank(std::int32_t band) { return band == 2; }

class PreviewInJobTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The preview entry of the stage table points at the production factory; a test may
        // replace it through stages.Edit before running a job.
        stages.WriteJobLanguage();
        stages.Edit([](StageTable& t) { t.preview = &YMPreview::Open; });
    }

    // Open (keeping the spool as it stands then: the job header), the
    // bands, page end, close. Every export must succeed.
    void RunJob() {
        std::int32_t error = 0;
        // ASSERT_NE returns from RunJob alone, so each caller checks HasFailure before it uses
        // header or items.
        const YMHandle handle = OpenYMImgProcessParam(&records.job, &records.print, kWidth,
                                                      host.user(), host.callback(), &error);
        ASSERT_NE(handle, -1) << "open failed with " << error;
        // A snapshot of the spool right after open. Target-one tests require the final spool to
        // begin with exactly these bytes and the preview record to start where they end.
        header = host.spool();
        BITMAPINFOHEADER bitmap{};
        bitmap.biSize = sizeof bitmap;
        bitmap.biWidth = kWidth;
        bitmap.biHeight = kBandLines;
        for (std::int32_t b = 0; b < kBands; ++b) {
            const std::vector<std::uint8_t> rows = BandRows(b);
            EXPECT_EQ(YMImgProcess(handle, BandIsBlank(b) ? nullptr : rows.data(), &bitmap,
                                   kBandLines * b, 0, 0),
                      0);
        }
        EXPECT_EQ(YMEndPage(handle, 0), 0);
        EXPECT_EQ(CloseYMImgProcessParam(handle), 0);
        // Split throws on a malformed spool, which fails the test before the checker runs.
        items = Split(host.spool());
        std::string listing;
        EXPECT_EQ(Check(host.spool(), listing), "check ok") << listing;
    }

    // Colour and white with two-layer white: three graphics blocks.
    void SetThreeBlocks() {
        kit::SetColourWhite(records);
        records.print.resolution = {3, 4};
        records.print.twoLayerWhite = 1;
        records.print.twoLayerWhiteSpan = 5;
        records.print.white.maxWhite = 900;
    }

    // The one preview record: "##", 00 65, a BE32 length, the payload, zeros
    // to a multiple of 4. Its index in `items`.
    std::optional<std::size_t> PreviewRecord() const {
        // Exactly one preview record is expected. With none or several, a failure is recorded and
        // nullopt is returned, so callers stop at their ASSERT_TRUE.
        const auto found = IndicesOf(items, kPreviewCode);
        EXPECT_EQ(found.size(), 1u);
        if (found.size() != 1) return std::nullopt;
        const Item& item = items[found[0]];
        const std::vector<std::uint8_t>& spool = host.spool();
        EXPECT_EQ(spool[item.offset], '#');
        EXPECT_EQ(spool[item.offset + 1], '#');
        EXPECT_EQ(spool[item.offset + 2], 0x00);
        EXPECT_EQ(spool[item.offset + 3], 0x65);
        // The stored length must equal the payload Split cut out, and the padded end must fall on
        // a 4-byte boundary after fewer than 4 zeros.
        EXPECT_EQ(joblang::LoadBe32(&spool[item.offset + 4]), item.payload.size());
        EXPECT_EQ((item.offset + item.size + item.padding) % 4, 0u);
        EXPECT_LT(item.padding, 4u);
        return found[0];
    }

    // The end command's trailer: from the stream directory to the end
    // command, and the field written in the command.
    void ExpectTrailerCovers(std::size_t previewIndex) const {
        // The trailer is measured from the stream-directory record, so exactly one such record
        // must exist.
        const auto directories = IndicesOf(items, kDirectory);
        ASSERT_EQ(directories.size(), 1u);
        ASSERT_LT(previewIndex + 1, items.size());
        const Item& preview = items[previewIndex];
        const Item& end = items[previewIndex + 1];
        ASSERT_EQ(end.kind, Item::Kind::kEnd);
        // Nothing between the padded preview record and the end command.
        EXPECT_EQ(preview.offset + preview.size + preview.padding, end.offset);
        // A big-endian 16-bit field at kEndTrailerOffset inside the end command; it must equal the
        // byte distance from the directory record to the end command.
        const std::size_t trailer =
            joblang::LoadBe16(&host.spool()[end.offset + joblang::kEndTrailerOffset]);
        EXPECT_EQ(trailer, end.offset - items[directories[0]].offset);
        // The preview's share is its padded size.
        EXPECT_EQ(trailer - (preview.offset - items[directories[0]].offset),
                  joblang::PaddedSize(joblang::kSharpHeaderSize + preview.payload.size()));
    }

    // The preview a test feeds the same bands directly, rendered.
    std::vector<std::uint8_t> ReferenceRender(std::int32_t& width, std::int32_t& height) const {
        // A separate preview built from the same records and band width is fed only the non-blank
        // bands, with no mask or ink, so its render is what the job's payload should decode to.
        YMPreview* reference = CreateYMPreview(&records.job, &records.print, kWidth);
        EXPECT_NE(reference, nullptr);
        if (reference == nullptr) return {};
        for (std::int32_t b = 0; b < kBands; ++b) {
            if (BandIsBlank(b)) continue;
            const std::vector<std::uint8_t> rows = BandRows(b);
            EXPECT_EQ(AccumulateYMPreview(reference, rows.data(), nullptr, nullptr, kBandLines * b,
                                          kBandLines),
                      0);
        }
        std::vector<std::uint8_t> rgb;
        EXPECT_EQ(RenderYMPreview(reference, rgb), 0);
        // The thumbnail size is read before FreeYMPreview releases the object.
        width = reference->thumbWidth;
        height = reference->thumbHeight;
        FreeYMPreview(reference);
        return rgb;
    }

    kit::TestMachine machine;
    kit::StandIns stages;
    kit::CaptureHost host;
    // The looping tests reset this for each case; otherwise fields set by one case would carry
    // into the next.
    kit::Records records = kit::HostPreset();
    std::vector<std::uint8_t> header;
    std::vector<Item> items;
};

// One job setup: the extraInk value written into the job record and whether SetThreeBlocks is
// applied.
struct JobCase {
    std::int32_t extraInk;
    bool threeBlocks;
};

// extraInk runs from 0 to 4, with and without three blocks. For 3 the tests also call
// SetFluid(records, 2) first.
const JobCase kJobCases[] = {{0, false}, {0, true}, {1, false}, {2, true},
                             {3, false}, {3, true}, {4, false}};

TEST_F(PreviewInJobTest, OutputTargetOneLandsRightAfterTheJobHeader) {
    for (const JobCase& c : kJobCases) {
        SCOPED_TRACE(::testing::Message() << "extraInk " << c.extraInk << " three blocks "
                                          << c.threeBlocks);
        // A fresh capture host, so the spool starts empty for this case.
        host = kit::CaptureHost();
        records = kit::HostPreset();
        if (c.threeBlocks) SetThreeBlocks();
        if (c.extraInk == 3) kit::SetFluid(records, 2);
        records.job.extraInk = c.extraInk;
        records.print.outputTarget = 1;
        RunJob();
        // Stops at the first failing case, since header and items may then be stale or partial.
        if (HasFailure()) return;

        const auto index = PreviewRecord();
        ASSERT_TRUE(index.has_value());
        const Item& preview = items[*index];
        // The spool is the header as open left it, then the preview.
        ASSERT_GE(host.spool().size(), header.size());
        EXPECT_TRUE(std::equal(header.begin(), header.end(), host.spool().begin()));
        // The preview's offset equals the header's length, so no command lies between them.
        EXPECT_EQ(preview.offset, header.size());
        // Before the first graphics block.
        ASSERT_LT(*index + 1, items.size());
        // At target one, the record right after the preview must be the graphics-start command.
        EXPECT_EQ(items[*index + 1].kind, Item::Kind::kSharp);
        EXPECT_EQ(items[*index + 1].code, kGraphicsStart);
        EXPECT_FALSE(preview.payload.empty());
        // Not counted in the trailer at this target.
        const auto directories = IndicesOf(items, kDirectory);
        ASSERT_EQ(directories.size(), 1u);
        const Item& end = items.back();
        ASSERT_EQ(end.kind, Item::Kind::kEnd);
        // Only the full span from the directory to the end command is checked here; unlike target
        // two, no preview share is compared.
        EXPECT_EQ(joblang::LoadBe16(&host.spool()[end.offset + joblang::kEndTrailerOffset]),
                  end.offset - items[directories[0]].offset);
    }
}

TEST_F(PreviewInJobTest, OutputTargetTwoFollowsTheDotCountsAndCountsInTheTrailer) {
    for (const JobCase& c : kJobCases) {
        SCOPED_TRACE(::testing::Message() << "extraInk " << c.extraInk << " three blocks "
                                          << c.threeBlocks);
        host = kit::CaptureHost();
        records = kit::HostPreset();
        if (c.threeBlocks) SetThreeBlocks();
        if (c.extraInk == 3) kit::SetFluid(records, 2);
        records.job.extraInk = c.extraInk;
        records.print.outputTarget = 2;
        RunJob();
        if (HasFailure()) return;

        const auto index = PreviewRecord();
        ASSERT_TRUE(index.has_value());
        EXPECT_FALSE(items[*index].payload.empty());
        // Every dot-count record comes before it, the last right before it.
        ASSERT_GT(*index, 0u);
        // The record right before the preview may carry any of the three dot-count codes.
        const std::uint16_t before = items[*index - 1].code;
        EXPECT_TRUE(before == kDotCount || before == kSpecialDotCount || before == kExtraDotCount)
            << before;
        // Any dot-count or directory record placed after the preview fails, and its code is
        // printed.
        for (std::uint16_t code : {kDotCount, kSpecialDotCount, kExtraDotCount, kDirectory}) {
            for (std::size_t i : IndicesOf(items, code)) EXPECT_LT(i, *index) << code;
        }
        EXPECT_EQ(IndicesOf(items, kDotCount).size(), 1u);
        ExpectTrailerCovers(*index);
    }
}

TEST_F(PreviewInJobTest, PlatenWithoutGridGivesTheEmptyRecord) {
    for (std::int32_t target : {1, 2}) {
        SCOPED_TRACE(::testing::Message() << "target " << target);
        host = kit::CaptureHost();
        records = kit::HostPreset();
        // A platen 50 units wide gives a preview with no cells, as the geometry tests show, so its
        // record is written with no payload.
        records.job.platen.width = 50;
        records.print.outputTarget = target;
        RunJob();
        if (HasFailure()) return;

        const auto index = PreviewRecord();
        ASSERT_TRUE(index.has_value());
        const Item& preview = items[*index];
        // 8 bytes is the header alone, and zero padding also shows that the record starts on a
        // 4-byte boundary.
        EXPECT_EQ(preview.size, 8u);
        EXPECT_EQ(preview.padding, 0u);
        EXPECT_TRUE(preview.payload.empty());
        if (target == 1) {
            EXPECT_EQ(preview.offset, header.size());
        } else {
            ExpectTrailerCovers(*index);
        }
    }
}

TEST_F(PreviewInJobTest, FailedEncodingGivesTheEmptyRecordAndThePageGoesOn) {
    // Replaces the production factory for this test only. The factory clears error, returns null
    // if creation fails, and otherwise hands the preview over in a unique_ptr.
    stages.Edit([](StageTable& t) {
        t.preview = [](const YMJobParam& job, const YMPrintParam& print, std::int32_t bandWidth,
                       std::int32_t& error) -> std::unique_ptr<Preview> {
            error = 0;
            YMPreview* preview = CreateYMPreview(&job, &print, bandWidth);
            if (preview == nullptr) return nullptr;
            // A zero thumbnail width makes the PNG encoding fail, as
            // PreviewPng.LibraryErrorGivesNoImage also shows.
            preview->thumbWidth = 0;  // its encoding fails
            return std::unique_ptr<Preview>(preview);
        };
    });
    for (std::int32_t target : {1, 2}) {
        SCOPED_TRACE(::testing::Message() << "target " << target);
        host = kit::CaptureHost();
        records = kit::HostPreset();
        records.print.outputTarget = target;
        RunJob();
        if (HasFailure()) return;

        const auto index = PreviewRecord();
        ASSERT_TRUE(index.has_value());
        EXPECT_EQ(items[*index].size, 8u);
        EXPECT_TRUE(items[*index].payload.empty());
        if (target == 2) ExpectTrailerCovers(*index);
    }
}

TEST_F(PreviewInJobTest, OutputTargetZeroHasNoPreviewRecord) {
    // Open, one band, page end and close are done by hand. The spool must still split cleanly and
    // hold no record with the preview code.
    records.print.outputTarget = 0;
    std::int32_t error = 0;
    const YMHandle handle = OpenYMImgProcessParam(&records.job, &records.print, kWidth,
                                                  host.user(), host.callback(), &error);
    ASSERT_NE(handle, -1) << "open failed with " << error;
    BITMAPINFOHEADER bitmap{};
    bitmap.biSize = sizeof bitmap;
    bitmap.biWidth = kWidth;
    bitmap.biHeight = kBandLines;
    const std::vector<std::uint8_t> rows = BandRows(0);
    EXPECT_EQ(YMImgProcess(handle, rows.data(), &bitmap, 0, 0, 0), 0);
    EXPECT_EQ(YMEndPage(handle, 0), 0);
    EXPECT_EQ(CloseYMImgProcessParam(handle), 0);
    const std::vector<Item> all = Split(host.spool());
    EXPECT_FALSE(all.empty());
    EXPECT_TRUE(IndicesOf(all, kPreviewCode).empty());
}

TEST_F(PreviewInJobTest, PayloadDecodesToTheThumbnailOfTheBands) {
    for (std::int32_t target : {1, 2}) {
        SCOPED_TRACE(::testing::Message() << "target " << target);
        host = kit::CaptureHost();
        records = kit::HostPreset();
        // The expected 138 x 159 thumbnail is the geometry of an 8400 x 9600 platen, as in
        // PreviewGeometry.ByPlaten, so the preset must have that size.
        ASSERT_EQ(records.job.platen.width, 8400);
        ASSERT_EQ(records.job.platen.height, 9600);
        records.print.outputTarget = target;
        RunJob();
        if (HasFailure()) return;

        const auto index = PreviewRecord();
        ASSERT_TRUE(index.has_value());
        const DecodedPng png = DecodePng(items[*index].payload);
        ASSERT_TRUE(png.ok);
        EXPECT_EQ(png.width, 138u);
        EXPECT_EQ(png.height, 159u);
        EXPECT_EQ(png.bitDepth, 8);
        // In PNG, colour type 2 is RGB without alpha; with 8-bit depth and no interlace, each
        // decoded row is 138 * 3 bytes, matching the rendered buffer.
        EXPECT_EQ(png.colourType, 2);
        EXPECT_EQ(png.interlace, 0);

        // The image is the one the same bands make when fed directly.
        std::int32_t width = 0;
        std::int32_t height = 0;
        const std::vector<std::uint8_t> expected = ReferenceRender(width, height);
        EXPECT_EQ(width, 138);
        EXPECT_EQ(height, 159);
        // A byte-for-byte match with the reference render, so the job path neither loses nor adds
        // band data.
        EXPECT_EQ(png.pixels, expected);
        // The bands left a mark: the top-left pixel is not the blank page's.
        ASSERT_GE(png.pixels.size(), 3u);
        // Index 1 is the green byte of pixel (0, 0).
        EXPECT_NE(png.pixels[1], 255);
    }
}

}  // namespace
}  // namespace rasterprep::testing
