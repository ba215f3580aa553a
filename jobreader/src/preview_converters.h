// The converter set MakePreview uses unless it is given another.
#pragma once

#include "preview_tables.h"
#include "reader/ympfile.h"

namespace ympreader {

// The eight converters over `tables`, which must outlive the set.
PreviewConverters MakePreviewConverters(const PreviewTables& tables);
// The same over the printer's tables.
PreviewConverters ProductionPreviewConverters();

}  // namespace ympreader
