// Whether a Windows-socket start-up is counted in this process.
#pragma once

namespace qz::net {

bool WinsockStarted();

}  // namespace qz::net
