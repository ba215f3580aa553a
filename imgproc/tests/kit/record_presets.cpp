/*
 * Fills the job and print records with fixed values, plus setters that change only the ink-set
 * fields. HostPreset sets everything else and then calls SetColourOnly, so a fresh preset is
 * colour only. The other ink-set setters write the same five fields, so calling one after
 * HostPreset replaces the colour-only choice completely. SetFluid touches two different job
 * fields, so it can be combined with any ink set, in either order.
 */
#include "kit/record_presets.h"

namespace rasterprep::kit {

Records HostPreset() {
    Records r;
    YMJobParam& job = r.job;
    SetText(job.platen.name, "Standard");
    // 14 in x 600 = 8400 and 16 in x 600 = 9600.
    job.platen.width = 8400;   // 14 x 16 inches in 1/600 inch
    job.platen.height = 9600;
    job.compression = 1;
    job.compressionLimit = 99;
    job.copies = 1;
    SetText(job.jobName, "kit page");
    job.headMoveMode = 1;
    job.streamMode = 0;
    job.streamMode2 = 0;
    job.whiteBlocks = 1;
    job.altStartFlags = 0;

    YMPrintParam& print = r.print;
    print.resolution = {0, 0};
    print.inkType = 0;
    print.outputTarget = 2;
    print.autoSetting = 1;
    print.white.optionValue = 1;
    print.white.chokeOn = 1;
    print.white.whiteMargin = 1;
    print.white.nonBleed = 0;
    print.white.mask = 3;
    print.white.maskLevel = 20;
    print.white.highlight = 7;
    print.tolerance = 1;
    print.inkLimit = 180;
    print.inkLimitCurve = 1.0f;
    print.reserved1004 = 1;
    print.halftoneType = 6;
    print.hostInfo.sourceKind = 3;
    print.hostInfo.secondVersion = 0;
    // Called last, so the ink-set fields are set in one place only.
    SetColourOnly(r);
    return r;
}

// Each ink-set setter writes the same five fields, so the last one called decides the ink set.
void SetColourOnly(Records& r) {
    r.job.inkSelect = 0;
    r.print.white.whiteUsed = 0;
    r.print.white.inkSetCode = 3;
    r.print.white.passMode = 2;
    r.print.white.maxWhite = 0;
}

void SetColourWhite(Records& r) {
    r.job.inkSelect = 2;
    r.print.white.whiteUsed = 1;
    r.print.white.inkSetCode = 2;
    r.print.white.passMode = 4;
    r.print.white.maxWhite = 400;
}

void SetWhiteOnly(Records& r) {
    r.job.inkSelect = 1;
    r.print.white.whiteUsed = 1;
    r.print.white.inkSetCode = 3;
    r.print.white.passMode = 4;
    r.print.white.maxWhite = 400;
}

// Only the job's extra-ink fields change, so the ink set chosen earlier is kept.
void SetFluid(Records& r, std::int32_t amount) {
    r.job.extraInk = 3;
    r.job.finishingFluid = amount;
}

}  // namespace rasterprep::kit
