/*
 * Splits a spooled job into its sharp records and reads the dot count and raster records out of
 * them. SplitJob walks the bytes once. It steps over zero bytes and over the start and end escape
 * commands by their fixed sizes, and reads each record's big-endian 16-bit code and 32-bit length
 * from its header. The other functions only search the vector SplitJob returns.
 */
#include "job_records.h"

#include <fstream>
#include <iterator>

#include "joblang/joblang.h"

namespace rasterprep::e2e {

namespace jl = joblang;

std::optional<std::vector<Record>> SplitJob(const Bytes& job) {
    std::vector<Record> records;
    std::size_t at = 0;
    while (at < job.size()) {
        if (job[at] == 0) {
            ++at;
            continue;
        }
        if (job[at] == jl::kEsc) {
            // The byte after the escape introducer names the command; when it lies at or past the
            // end, the job is refused.
            if (at + jl::kEscapeIntroducer.size() >= job.size()) return std::nullopt;
            const std::uint8_t kind = job[at + jl::kEscapeIntroducer.size()];
            if (kind == jl::kStartCommandByte) {
                at += jl::kStartCommandSize;
            } else if (kind == jl::kEndCommandByte) {
                at += jl::kEndCommandSize;
            } else {
                return std::nullopt;
            }
            continue;
        }
        // A record must begin with two sharp bytes and have its whole header inside the job.
        if (job[at] != jl::kSharp || at + jl::kSharpHeaderSize > job.size() || job[at + 1] != jl::kSharp) {
            return std::nullopt;
        }
        Record r;
        r.code = jl::LoadBe16(&job[at + jl::kSharpCodeOffset]);
        const std::size_t length = jl::LoadBe32(&job[at + jl::kSharpLengthOffset]);
        const std::size_t begin = at + jl::kSharpHeaderSize;
        // Comparing against the bytes that remain avoids adding begin and length, so a huge length
        // cannot wrap.
        if (length > job.size() - begin) return std::nullopt;
        r.payload.assign(job.begin() + static_cast<std::ptrdiff_t>(begin),
                         job.begin() + static_cast<std::ptrdiff_t>(begin + length));
        records.push_back(std::move(r));
        at = begin + length;
    }
    return records;
}

std::optional<std::array<DotEntry, 8>> DotCounts(const std::vector<Record>& records) {
    const Bytes p = PayloadOf(records, jl::CodeOf(jl::Command::kDotCount));
    // A missing record gives an empty payload and fails this check, as does any size other than
    // eight fixed-size entries.
    if (p.size() != jl::kDotCountPayload) return std::nullopt;
    std::array<DotEntry, 8> entries{};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::uint8_t* e = &p[i * jl::kDotEntrySize];
        entries[i] = {e[jl::kDotChannel], jl::LoadBe32(e + jl::kDotLarge), jl::LoadBe32(e + jl::kDotMedium),
                      jl::LoadBe32(e + jl::kDotSmall)};
    }
    return entries;
}

std::vector<Record> RasterRecords(const std::vector<Record>& records) {
    std::vector<Record> rasters;
    for (const Record& r : records) {
        if (jl::IsRasterCode(r.code)) rasters.push_back(r);
    }
    return rasters;
}

// Returns only the first record with the code; later records with the same code are not seen.
Bytes PayloadOf(const std::vector<Record>& records, std::uint16_t code) {
    for (const Record& r : records) {
        if (r.code == code) return r.payload;
    }
    return {};
}

Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened yields an empty vector, because the stream iterator is at its
    // end from the start.
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

}  // namespace rasterprep::e2e
