// The file-output port monitor: its one port "QZK8nFPort" writes each document
// to spool/fileport/<job id>.tmp and hands the file to the messenger, whose
// user views, saves or drops it. When the messenger cannot take it, the file
// is kept as <job id>.ymk8f or .ymk8.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/printmonitor.h"

namespace qz::fport {

inline constexpr char16_t kPortName[] = u"QZK8nFPort";

win::MONITOR* FilePortMonitor();

// The extension a kept print file gets: ".ymk8f" when bits 5-7 of the ink
// configuration (byte 12 of the first start command) are set, else ".ymk8"
// (also when the job holds no start command).
std::string KeptExtension(std::span<const std::uint8_t> job);

}  // namespace qz::fport
