// The one process-wide table through which every stage of a page is made.
// Production fills every entry; tests put stand-ins in for the length of a
// scope, and may leave an entry empty. A page open whose stages are not all
// there fails with kErrStageMissing before it writes anything.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "imgproc/rasterprep.h"
#include "imgproc/rasterprep_codes.h"
#include "lines/line_set.h"
#include "stages/auto_setting.h"
#include "stages/choke.h"
#include "stages/colour_converter.h"
#include "stages/engine.h"
#include "stages/halftone.h"
#include "stages/job_writer.h"
#include "stages/lookup_table.h"
#include "stages/plane_encoder.h"
#include "stages/preview.h"
#include "stages/transfer_reader.h"

namespace rasterprep {

// Every factory returns the made object, or null with `error` set (a factory
// that leaves `error` 0 on null counts as an allocation failure).
struct StageTable {
    AutoSettingStep autoSetting;
    std::function<std::unique_ptr<Engine>()> engine;
    std::function<std::unique_ptr<ColourConverter>(const ColourConverterConfig&, std::int32_t& error)>
        colourConverter;
    std::function<std::unique_ptr<LookupTable>(const LookupTableConfig&, std::int32_t& error)>
        lookupTable;
    std::function<std::unique_ptr<HalftoneEngine>(const HalftoneConfig&, std::int32_t& error)>
        halftone;
    std::function<std::unique_ptr<Choke>(const ChokeConfig&, std::int32_t& error)> choke;
    std::function<std::unique_ptr<JobWriter>()> jobWriter;
    std::function<std::unique_ptr<PlaneEncoder>(const PlaneEncoderConfig&, std::int32_t& error)>
        planeEncoder;
    std::function<std::unique_ptr<Preview>(const YMJobParam&, const YMPrintParam&,
                                           std::int32_t bandWidth, std::int32_t& error)>
        preview;
    std::function<std::unique_ptr<TransferReader>(TransferFile file, std::int32_t& error)>
        transferReader;
    // Band buffers and engine line sets; throws std::bad_alloc when the
    // memory cannot be had.
    std::function<std::unique_ptr<LineSet>(const LineSetShape&)> lineSet;
};

// The table in force: the innermost ScopedStages, else production.
const StageTable& Stages();

// The production table, every entry filled.
StageTable ProductionStages();

// Puts `table` in force until the object goes. Scopes nest; not thread-safe
// (pages opened meanwhile on other threads see whichever table is in force).
class ScopedStages {
public:
    explicit ScopedStages(StageTable table);
    ~ScopedStages();
    ScopedStages(const ScopedStages&) = delete;
    ScopedStages& operator=(const ScopedStages&) = delete;

private:
    StageTable table_;
    const StageTable* previous_;
};

}  // namespace rasterprep
