// A test module with a string table of its own.
#include "platform/resources.h"

// The descriptor this module's own code reaches through ThisModule().
extern "C" const qz::res::Module* QzResProbeModule() { return &qz::res::ThisModule(); }
