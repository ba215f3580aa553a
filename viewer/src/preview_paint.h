// Drawing the preview: rulers, the image through the view, centre lines.
#pragma once

#include <cstdint>

#include "ui/dc.h"
#include "viewgeom.h"

namespace jobview {

// The 24-bit preview image, bottom-up rows of width x 3 bytes (width is a
// multiple of 4, so rows need no padding).
struct PreviewPicture {
    const std::uint8_t* bits = nullptr;
    int width = 0;
    int height = 0;
};

// The outline, the two cleared bands and the inch ticks.
void DrawRulers(ui::DC& dc, const geom::Rect& preview, geom::Point centre, const geom::View& view,
                double platenWidth, double platenHeight, float s);
// The view's part of the picture stretched into the preview rectangle:
// smooth when shrinking, nearest pixel when enlarging.
void DrawPreviewImage(ui::DC& dc, const PreviewPicture& picture, const geom::Rect& preview,
                      const geom::View& view);
// The lines through the platen centre that lie inside the rectangle.
void DrawCentreLines(ui::DC& dc, const geom::Rect& preview, geom::Point centre);

}  // namespace jobview
