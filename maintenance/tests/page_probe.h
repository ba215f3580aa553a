// What a procedure page shows and what reaches the printer, for the page
// tests: control texts, checks, pictures, the embedded jobs and a request's
// payload.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "printers_testing/printer_world.h"
#include "ui/dialog.h"

namespace servicetool::testing {

using Bytes = std::vector<std::uint8_t>;

// String `id` in the application's language.
std::u16string Text(std::uint32_t id);
std::u16string TextOf(const ui::Dialog& page, int id);
bool Checked(const ui::Dialog& page, int id);
bool Visible(const ui::Dialog& page, int id);
// The selected index of combo box `id`.
int Selected(const ui::Dialog& page, int id);
// Selects entry `index` of combo box `id`.
void Select(const ui::Dialog& page, int id, int index);
// The embedded test-print job `id`, as the program sends it.
Bytes Embedded(std::uint16_t id);
// The request's item after the status item, whose code must be `code`.
Bytes Payload(const qzsim::RecordedJob& job, std::uint16_t code);
// Control `control` shows bitmap `bitmap`, pixel for pixel.
bool Shows(const ui::Dialog& page, int control, std::uint16_t bitmap);
// Some picture of `dialog` (its template's included) is bitmap `bitmap`.
bool ShowsAnywhere(const ui::Dialog& dialog, std::uint16_t bitmap);

// ---- Screens ----------------------------------------------------------------------------

// The eleven languages of the program.
inline constexpr std::uint16_t kScreenLanguages[] = {1033, 2052, 1036, 1031, 3082, 1040, 1041, 1042, 1049, 1055, 1046};
// Where the grab of template `id` in `language` goes (the folder made).
std::filesystem::path ScreenArtifact(int id, std::uint16_t language);
// No text of `window` cut off, a wrapping label holding all its lines, every
// glyph a real one.
void ExpectFits(const ui::Wnd& window, std::uint16_t language, int id);
// Brings the wizard buttons that `sheet` still holds back (its timers 0-15)
// at once, as their delays would, and runs the events: a grab then shows the
// same buttons on every run.
void FinishButtonDelays(ui::Dialog& sheet);
// Opens the example of `page` (button 1019), checks and grabs it, closes it.
void GrabExample(ui::Dialog& page, std::uint16_t language);

class SpySheet;
// In every language a fresh sheet, made ready by `prepare`, shows `pages` in
// turn: each checked and grabbed, the result page `resultPage` with its No
// answer (Re-adjust shows), the examples of `examplePages` opened and grabbed.
void GrabProcedure(const std::function<void(SpySheet&)>& prepare, std::span<const int> pages, int resultPage,
                   std::span<const int> examplePages);

}  // namespace servicetool::testing
