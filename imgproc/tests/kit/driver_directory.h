// A complete printer-driver directory made of the test fixtures: every data
// file a job of the sample road opens, for colour, colour and white, white
// only and finishing fluid at x mode 3, written small and the same on every
// machine.
#pragma once

#include <filesystem>

namespace rasterprep::kit {

// Writes the files into `dir` (made when missing), replacing any of the same
// name:
//   - AutoSetting "QZK8n_HR.yma", "QZK8n_HR_WCMYK.yma", "QZK8n_HR_W.yma":
//     base ink limit 240 %, fixed pair 200 %, every curve value 1.0;
//   - calibration files with identity curves (version 6 for colour only,
//     version 10 with the five white curves) and lookup tables of the
//     matching kind in which paper white (255, 255, 255) takes no ink and
//     black prints in dark colours only (see the .cpp for names and values);
//   - the neutral gamma file and identity Improve and Chroma curves;
//   - the standard ink curves, with and without white;
//   - the white table "QZK8n_HR.ymw5": 100 % for every colour.
void WriteDriverDirectory(const std::filesystem::path& dir);

}  // namespace rasterprep::kit
