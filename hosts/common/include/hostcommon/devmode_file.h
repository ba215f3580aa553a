// A device-mode file and the private block of a Windows-layout device mode:
// the public DEVMODEW (dmSize at offset 68, dmDriverExtra at 70), then
// dmDriverExtra private bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hostcommon {

// The whole file at `path` (a device mode as a driver stores it): false when
// it cannot be opened or read.
bool ReadDevModeFile(const std::string& path, std::vector<std::uint8_t>& bytes);

// The private block of `devmode`, empty when it has under 12 bytes. "" or
// what is wrong: too short for its sizes, or a private block that claims
// more bytes than dmDriverExtra.
std::string PrivateBlockOf(const std::vector<std::uint8_t>& devmode, std::vector<std::uint8_t>& block);

}  // namespace hostcommon
