/*
 * Copies plane lines between line records, either a whole line or a range of planes, after
 * checking that both records use the same sample width and count. Both entry points use
 * SameSampleLayout for the checks and CopyPlanes to move the samples. A blank source passes on
 * only its blank flag, and a record copied onto itself is left untouched.
 */
#include "lines/line_copy.h"

#include <algorithm>
#include <cstddef>

#include "imgproc/rasterprep_codes.h"

namespace rasterprep {

namespace {

// Copies `count` plane lines from source plane `first` on; the records have
// been checked to agree in width and samples.
void CopyPlanes(const LineRecord& source, std::int32_t first, std::int32_t count,
                LineRecord& target) {
    // After SameSampleLayout this count is the same in source and target.
    const auto samples = static_cast<std::size_t>(target.samples);
    for (std::int32_t p = 0; p < count; ++p) {
        if (target.wide != 0) {
            std::copy_n(source.lines16[first + p], samples, target.lines16[p]);
        } else {
            std::copy_n(source.lines8[first + p], samples, target.lines8[p]);
        }
    }
}

bool SameSampleLayout(const LineRecord& a, const LineRecord& b) {
    // A negative sample count is rejected here, so the size_t cast in CopyPlanes cannot wrap.
    if (a.wide != b.wide || a.samples != b.samples || a.samples < 0) return false;
    // A record of that width must carry its plane pointers.
    return a.wide != 0 ? (a.lines16 != nullptr && b.lines16 != nullptr)
                       : (a.lines8 != nullptr && b.lines8 != nullptr);
}

}  // namespace

std::int32_t CopyLine(const LineRecord* source, LineRecord& target) {
    if (source == nullptr) return kErrLineCopySourceMissing;
    // Neither the shape nor the plane lines are checked or copied here, so the target keeps its
    // old samples under the blank flag.
    if (source->blank != 0) {
        target.blank = source->blank;
        return 0;
    }
    if (source->planes != target.planes || !SameSampleLayout(*source, target)) {
        return kErrLineCopyShape;
    }
    target.blank = source->blank;
    // Copying a record onto itself would copy each range onto itself, so that copy is skipped.
    if (source != &target) CopyPlanes(*source, 0, target.planes, target);
    return 0;
}

std::int32_t CopyPlaneRange(const LineRecord* source, std::int32_t first, LineRecord& target) {
    if (source == nullptr) return kErrLineRangeSourceMissing;
    if (source->blank != 0) {
        target.blank = source->blank;
        return 0;
    }
    // The test is written as a subtraction rather than first + target.planes so the sum cannot
    // overflow. For example, with a 7-plane source and first at 4, the target may have at most 3
    // planes. A first equal to source->planes with a 0-plane target passes and copies nothing.
    const bool inside = first >= 0 && target.planes >= 0 && first <= source->planes &&
                        target.planes <= source->planes - first;
    if (!inside || !SameSampleLayout(*source, target)) return kErrLineRangeShape;
    target.blank = source->blank;
    // When source and target are the same record, nothing moves, even for a first above 0.
    if (source != &target) CopyPlanes(*source, first, target.planes, target);
    return 0;
}

}  // namespace rasterprep
