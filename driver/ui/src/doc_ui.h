// The plug-in's side of the document and printer properties: Unidrv's items
// (CommonUIProp), their callback, the "Main Setting" page added to the
// document sheet with its callback, the start-page thread and the banner on
// Unidrv's page.
#pragma once

#include <cstdint>
#include <string>

#include "win/printoem.h"

namespace drvui {

win::HRESULT DocumentItems(win::OEMCUIPPARAM& param);
win::HRESULT PrinterItems(win::OEMCUIPPARAM& param);
win::LONG OEMDocUICallBack(win::CPSUICBPARAM* cb, win::OEMCUIPPARAM* param);
win::LONG PrinterItemCallBack(win::CPSUICBPARAM* cb, win::OEMCUIPPARAM* param);

win::HRESULT DocumentSheets(win::PROPSHEETUI_INFO* info, win::LPARAM lParam, win::IPrintOemDriverUI* driverUI);
win::HRESULT DeviceSheets(win::PROPSHEETUI_INFO* info, win::LPARAM lParam);
// The "Main Setting" page's callback (the sheet description's).
win::LONG MainPageCallBack(win::CPSUICBPARAM* cb);

// "<file>: <Version> a.b.c.d" for a file of drvui's directory (or the system
// directory for langmon.dll), at most 127 units; empty without a version.
std::u16string VersionLine(std::u16string_view fileName, bool systemDirectory);

// The ring of item records, for tests: the record the next page takes.
const win::OPTITEM* NextRingItem();

// Tests: the start-page thread cannot be made while set.
void FailStartPageThreadForTesting(bool fail);

}  // namespace drvui
