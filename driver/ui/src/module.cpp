// drvui.dll: the plug-in is drvui_core whole; this source gives the module
// its own translation unit (the exports live in plugin.cpp).
#include "plugin.h"
