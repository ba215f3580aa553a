#include "send_print_file.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <memory>

#include "bidi/rawjob.h"
#include "envhelpers/envhelpers.h"
#include "joblang/joblang.h"
#include "platform/root.h"
#include "platform/text.h"

namespace jobview::send {

namespace {

constexpr std::uint8_t kJobNamePattern[4] = {joblang::kSharp, joblang::kSharp, 0x00,
                                            static_cast<std::uint8_t>(joblang::Command::kJobName)};
// A job name command is recognised once its whole 8-byte header is in view.
constexpr std::size_t kWindowKeep = joblang::kSharpHeaderSize - 1;
// The PC information payload: the 58-byte record, then this flag.
constexpr std::size_t kPcInfoFlagOffset = sizeof(PC_INFO);
static_assert(kPcInfoFlagOffset < joblang::kPcInfoPayload);
// The record goes out as it lies in memory: its 16-bit words little-endian.
static_assert(std::endian::native == std::endian::little);

void PutSharpHeader(Bytes& out, joblang::Command code, std::uint32_t length) {
    const std::size_t at = out.size();
    out.resize(at + joblang::kSharpHeaderSize);
    out[at] = joblang::kSharp;
    out[at + 1] = joblang::kSharp;
    joblang::PutBe16(out.data() + at + joblang::kSharpCodeOffset, static_cast<std::uint16_t>(code));
    joblang::PutBe32(out.data() + at + joblang::kSharpLengthOffset, length);
}

// The longest prefix of `utf8` of at most `limit` bytes that ends on a whole
// character.
std::size_t WholeCharacters(const std::string& utf8, std::size_t limit) {
    if (utf8.size() <= limit) return utf8.size();
    std::size_t cut = limit;
    // Step back over continuation bytes (10xxxxxx) to the start of the
    // character that the limit splits.
    while (cut > 0 && (static_cast<std::uint8_t>(utf8[cut]) & 0xC0) == 0x80) --cut;
    return cut;
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

std::u16string DocumentName(std::u16string_view path) {
    const std::size_t slash = path.rfind(u'/');
    std::u16string_view name = slash == std::u16string_view::npos ? path : path.substr(slash + 1);
    if (name.size() > kDocumentNameMax) {
        std::size_t keep = kDocumentNameMax;
        // Never keep half of a surrogate pair.
        if (name[keep - 1] >= 0xD800 && name[keep - 1] <= 0xDBFF) --keep;
        name = name.substr(0, keep);
    }
    const std::size_t dot = name.rfind(u'.');
    return std::u16string(dot == std::u16string_view::npos ? name : name.substr(0, dot));
}

Bytes FileNameCommand(std::u16string_view path) {
    const std::size_t separator = path.find_last_of(u"\\/");
    const std::u16string_view name = separator == std::u16string_view::npos ? path : path.substr(separator + 1);
    const std::string utf8 = qz::Utf16ToUtf8(name);
    const std::size_t length = WholeCharacters(utf8, joblang::kFileNameMax);
    Bytes out;
    PutSharpHeader(out, joblang::Command::kFileName, static_cast<std::uint32_t>(length));
    out.insert(out.end(), utf8.begin(), utf8.begin() + static_cast<std::ptrdiff_t>(length));
    out.resize(joblang::PaddedSize(out.size()), 0);
    return out;
}

Bytes PcInfoCommand(const PC_INFO& info) {
    Bytes out;
    PutSharpHeader(out, joblang::Command::kPcInfo, joblang::kPcInfoPayload);
    const std::size_t payload = out.size();
    out.resize(payload + joblang::kPcInfoPayload, 0);
    std::memcpy(out.data() + payload, &info, sizeof info);
    out[payload + kPcInfoFlagOffset] = 1;
    return out;
}

JobNameInsertion::JobNameInsertion(Bytes pending) : pending_(std::move(pending)) {}

void JobNameInsertion::Search(std::span<const std::uint8_t> block) {
    // The window holds the last bytes of the file before this block, so a
    // command whose header crosses the block boundary is found here.
    Bytes view = window_;
    view.insert(view.end(), block.begin(), block.end());
    const std::uint64_t viewStart = position_ - window_.size();
    for (std::size_t k = 0; k + joblang::kSharpHeaderSize <= view.size(); ++k) {
        if (std::memcmp(view.data() + k, kJobNamePattern, sizeof kJobNamePattern) != 0) continue;
        // The payload length is read from the low byte of its big-endian field.
        const std::size_t payload = view[k + joblang::kSharpHeaderSize - 1];
        insertAt_ = viewStart + k + joblang::kSharpHeaderSize + joblang::PaddedSize(payload);
        found_ = true;
        window_.clear();
        return;
    }
    const std::size_t keep = std::min(view.size(), kWindowKeep);
    window_.assign(view.end() - static_cast<std::ptrdiff_t>(keep), view.end());
}

void JobNameInsertion::Transform(std::span<std::uint8_t> block) {
    const std::uint64_t start = position_;
    const std::size_t r = block.size();
    if (!found_) Search(block);
    position_ += r;
    if (!found_ || insertAt_ > start + r) return;

    // The insertion point in this block (its start once the insertion was
    // made in an earlier block).
    const std::size_t at = static_cast<std::size_t>(std::max(insertAt_, start) - start);
    const std::size_t d = pending_.size();
    // The stream this block writes: block[0, at) ‖ pending ‖ block[at, r);
    // its first r bytes stay in the block, the last d are carried.
    Bytes carried(d);
    const std::size_t tail = r - at;  // bytes of the block after the insertion point
    if (tail >= d) {
        std::copy(block.end() - static_cast<std::ptrdiff_t>(d), block.end(), carried.begin());
        std::copy_backward(block.begin() + static_cast<std::ptrdiff_t>(at),
                           block.end() - static_cast<std::ptrdiff_t>(d), block.end());
        std::copy(pending_.begin(), pending_.end(), block.begin() + static_cast<std::ptrdiff_t>(at));
    } else {
        // More is pending than follows the insertion point: the pending
        // bytes' own end is carried too.
        const std::size_t fits = tail;
        std::copy(pending_.begin() + static_cast<std::ptrdiff_t>(fits), pending_.end(), carried.begin());
        std::copy(block.begin() + static_cast<std::ptrdiff_t>(at), block.end(),
                  carried.begin() + static_cast<std::ptrdiff_t>(d - fits));
        std::copy(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(fits),
                  block.begin() + static_cast<std::ptrdiff_t>(at));
    }
    pending_ = std::move(carried);
}

Bytes JobNameInsertion::FinalBlock(std::uint64_t fileSize) const {
    const std::size_t rest = static_cast<std::size_t>(fileSize % kPadUnit);
    std::size_t c = rest == 0 ? 0 : kPadUnit - rest;
    const bool nonZero = std::any_of(pending_.begin(), pending_.end(), [](std::uint8_t b) { return b != 0; });
    const bool widened = found_ && nonZero && c < pending_.size();
    if (widened) c = kPadUnit;
    if (rest == 0 && !widened) return {};
    Bytes block(c + kPadUnit, 0);
    std::copy(pending_.begin(), pending_.end(), block.begin());
    return block;
}

int SendPrintFile(const char16_t* queue, const char16_t* path) noexcept {
    QzBidi::RawJob* job = nullptr;
    try {
        const std::u16string file = path != nullptr ? path : u"";
        const std::u16string document = DocumentName(file);
        if (const int opened = QzBidi::OpenRawJobNamed(&job, queue, document.c_str()); opened < 0) {
            QzBidi::CloseRawJob(&job);
            return opened;
        }
        std::unique_ptr<std::FILE, FileCloser> in(win::FileOpenW(file, "rb"));
        if (!in) {
            QzBidi::CloseRawJob(&job);
            return -1;
        }
        Bytes pending = FileNameCommand(file);
        const Bytes pcInfo = PcInfoCommand(envhelpers::MakePcInfo());
        pending.insert(pending.end(), pcInfo.begin(), pcInfo.end());
        JobNameInsertion insertion(std::move(pending));

        std::vector<std::uint8_t> block(kBlockSize);
        std::uint64_t size = 0;
        for (;;) {
            const std::size_t r = std::fread(block.data(), 1, block.size(), in.get());
            if (r == 0) break;
            size += r;
            insertion.Transform(std::span(block.data(), r));
            const int written = QzBidi::WriteRawJob(job, reinterpret_cast<const char*>(block.data()),
                                                    static_cast<unsigned>(r));
            if (written < 0) {
                QzBidi::CloseRawJob(&job);
                return written;
            }
        }
        if (std::ferror(in.get())) {
            QzBidi::CloseRawJob(&job);
            return -1;
        }
        const Bytes last = insertion.FinalBlock(size);
        if (!last.empty()) {
            const int written = QzBidi::WriteRawJob(job, reinterpret_cast<const char*>(last.data()),
                                                    static_cast<unsigned>(last.size()));
            if (written < 0) {
                QzBidi::CloseRawJob(&job);
                return written;
            }
        }
        return QzBidi::CloseRawJob(&job);
    } catch (...) {
        QzBidi::CloseRawJob(&job);
        return -1;
    }
}

}  // namespace jobview::send
