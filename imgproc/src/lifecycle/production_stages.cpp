// The production stages: the table a page is made through when no test has
// put its own in force.
#include "stages/stage_table.h"

#include "choke/cut_white_impl.h"
#include "colourfiles/autosetting.h"
#include "converter/colour_converter.h"
#include "encoder/ym_plane_encoder.h"
#include "engine/ym_engine.h"
#include "halftone/ym_halftone.h"
#include "lut/lookup_table_stage.h"
#include "preview/ym_preview.h"
#include "transfer/transfer_reader.h"
#include "writer/production_job_writer.h"

namespace rasterprep {

// Builds the table with every entry set to its production implementation. Most entries point at a
// static Open or Create function or a free function; lineSet and engine are lambdas that allocate
// directly.
StageTable ProductionStages() {
    StageTable table;
    // Each call makes a new set of the requested shape; the LineSet constructor throws on a
    // negative dimension or when allocation fails.
    table.lineSet = [](const LineSetShape& shape) { return std::make_unique<LineSet>(shape); };
    // Converts the YMEngine pointer to the Engine base, so callers only see the base interface.
    table.engine = [] { return std::unique_ptr<Engine>(std::make_unique<YMEngine>()); };
    table.planeEncoder = &YMPlaneEncoder::Create;
    table.halftone = &YMHalftone::Open;
    table.jobWriter = &MakeProductionJobWriter;
    table.autoSetting = &YMApplyAutoSetting;
    table.lookupTable = &ColorLutStage::Open;
    table.colourConverter = &YMColorConverter::Open;
    table.transferReader = &MakeYMTransferReader;
    table.choke = &CutWhiteImpl::Open;
    table.preview = &YMPreview::Open;
    return table;
}

}  // namespace rasterprep
