// The port lock is declared in the public header (port monitor modules take
// it too); it is an flock of spool/ports/<port>.lock.
#pragma once

#include "platform/spooler.h"
