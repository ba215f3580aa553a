// The dialog layer in one include.
#pragma once

#include "ui/app.h"
#include "ui/controls.h"
#include "ui/dc.h"
#include "ui/dialog.h"
#include "ui/font.h"
#include "ui/image.h"
#include "ui/modal.h"
#include "ui/types.h"
#include "ui/wizard.h"
#include "ui/wnd.h"
