// Byte assembly shared by the writers.
#pragma once

#include <cstring>
#include <span>
#include <string_view>

#include "dataformats/dataformats.h"
#include "imgproc/colour_file_layout.h"

namespace qzdata {

// A record's bytes appended as they lie in memory (the layouts are
// little-endian records).
template <typename Record>
void AppendRecord(Bytes& out, const Record& record) {
    // resize + memcpy rather than insert: GCC 12 at -O2 misreads a range
    // insert into an empty vector as an overflow (-Wstringop-overflow).
    const std::size_t at = out.size();
    out.resize(at + sizeof record);
    std::memcpy(out.data() + at, &record, sizeof record);
}

// Copies `text` into a zeroed 32-byte header field.
inline void SetHeaderText(char (&field)[rasterprep::colourfile::kHeaderTextSize],
                          std::string_view text) {
    std::memset(field, 0, sizeof field);
    std::memcpy(field, text.data(), std::min(text.size(), sizeof field));
}

// The 116-byte header with its text and two numbers, the rest zero.
inline rasterprep::colourfile::ColourFileHeader MakeHeader(std::string_view text,
                                                           std::int32_t versionOrKind,
                                                           std::int32_t second) {
    rasterprep::colourfile::ColourFileHeader header{};
    SetHeaderText(header.text, text);
    header.versionOrKind = versionOrKind;
    header.second = second;
    return header;
}

inline void AppendCurves(Bytes& out, std::span<const Curve256> curves) {
    for (const Curve256& curve : curves) AppendRecord(out, curve);
}

inline void AppendLine(Bytes& out, std::string_view line, LineEnd end) {
    out.insert(out.end(), line.begin(), line.end());
    if (end == LineEnd::CrLf) out.push_back('\r');
    out.push_back('\n');
}

}  // namespace qzdata
