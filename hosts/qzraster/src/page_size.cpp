/*
 * Turns an image size into a refusal in words, or an empty string when the size is accepted. The
 * image is first checked against the platen's sides from the job settings, except for a transfer
 * file. It is then checked against the widest band and the most lines that the engine controls'
 * limits function reports for these settings. The first limit crossed decides the message, and
 * later limits are not checked.
 */
#include "page_size.h"

namespace qzraster {
namespace {

std::string Size(std::int32_t width, std::int32_t height) {
    return std::to_string(width) + " x " + std::to_string(height) + " pixels";
}

}  // namespace

std::string PageSizeError(const hostcommon::Settings& settings, std::int32_t width,
                          std::int32_t height, const EngineControls* controls) {
    const YMJobParam& job = settings.job;
    const YMPrintParam& print = settings.print;
    // A transfer file is a mask, not a job: it is not placed on the platen.
    const bool makeTransfer = print.transferMode == 1;
    if (!makeTransfer) {
        // The platen's sides lie in their settings' ranges (1 to 65535).
        const std::int32_t platenWidth = job.platen.width;
        const std::int32_t platenHeight = job.platen.height;
        if (width > platenWidth || height > platenHeight) {
            return "the image of " + Size(width, height) + " does not fit the platen of " +
                   Size(platenWidth, platenHeight);
        }
    }
    // Without controls or a limits function, only the platen check applies, so any image that fits
    // the platen is accepted.
    if (controls == nullptr || controls->limits == nullptr) return {};
    const rasterprep::PageSizeLimits limits = controls->limits(job, print);
    const std::string what = makeTransfer ? "a transfer file" : "a job with these settings";
    // Width is tested before height, so an image too wide and too tall is refused for its width
    // alone.
    if (width > limits.widestBand) {
        return "the image is " + std::to_string(width) + " pixels wide; " + what + " takes at most " +
               std::to_string(limits.widestBand) + " pixels a line";
    }
    if (height > limits.mostLines) {
        return "the image is " + std::to_string(height) + " lines tall; " + what + " addresses at most " +
               std::to_string(limits.mostLines) + " lines";
    }
    return {};
}

}  // namespace qzraster
