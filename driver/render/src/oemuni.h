// IOemUni: the rendering plug-in object behind IPrintOemUni2, and IOemCF, its
// class factory.
#pragma once

#include <atomic>

#include "module.h"
#include "oempdev.h"
#include "output_buffer.h"
#include "win/classfactory.h"

namespace drvrender {

class IOemUni final : public win::IPrintOemUni2 {
public:
    explicit IOemUni(OutputBuffer::Writer writer = &win::WritePrinter);
    IOemUni(const IOemUni&) = delete;
    IOemUni& operator=(const IOemUni&) = delete;

    win::HRESULT QueryInterface(win::REFIID iid, void** object) override;
    win::ULONG AddRef() override;
    win::ULONG Release() override;

    win::HRESULT GetInfo(win::DWORD mode, void* buffer, win::DWORD size, win::DWORD* needed) override;
    win::HRESULT DevMode(win::DWORD mode, win::OEMDMPARAM* param) override;

    win::HRESULT EnableDriver(win::DWORD engineVersion, win::DWORD size, win::DRVENABLEDATA* ded) override;
    win::HRESULT DisableDriver() override;
    win::HRESULT EnablePDEV(win::PDEVOBJ pdevobj, char16_t* printerName, win::ULONG cPatterns,
                            win::HSURF* patterns, win::ULONG cjGdiInfo, win::GDIINFO* gdiInfo,
                            win::ULONG cjDevInfo, win::DEVINFO* devInfo, win::DRVENABLEDATA* ded,
                            void** pdevOEM) override;
    win::HRESULT DisablePDEV(win::PDEVOBJ pdevobj) override;
    win::HRESULT ResetPDEV(win::PDEVOBJ oldObj, win::PDEVOBJ newObj) override;

    win::HRESULT PublishDriverInterface(win::IUnknown* driver) override;
    win::HRESULT GetImplementedMethod(const char* methodName) override;
    win::HRESULT DriverDMS(void* devobj, void* buffer, win::DWORD size, win::DWORD* needed) override;
    win::HRESULT CommandCallback(win::PDEVOBJ pdevobj, win::DWORD callbackId, win::DWORD count,
                                 win::DWORD* params, int* result) override;
    win::HRESULT ImageProcessing(win::PDEVOBJ pdevobj, win::BYTE* color, BITMAPINFOHEADER* header,
                                 win::BYTE* colorTable, win::DWORD callbackId, win::IPPARAMS* params,
                                 win::BOOL* result) override;
    win::HRESULT FilterGraphics(win::PDEVOBJ pdevobj, win::BYTE* buffer, win::DWORD length) override;
    win::HRESULT Compression(win::PDEVOBJ, win::BYTE*, win::BYTE*, win::DWORD, win::DWORD, int*) override;
    win::HRESULT HalftonePattern(win::PDEVOBJ, win::BYTE*, win::DWORD, win::DWORD, win::DWORD,
                                 win::DWORD) override;
    win::HRESULT MemoryUsage(win::PDEVOBJ, win::OEMMEMORYUSAGE*) override;
    win::HRESULT TTYGetInfo(win::PDEVOBJ, win::DWORD, void*, win::DWORD, win::DWORD*) override;
    win::HRESULT DownloadFontHeader(win::PDEVOBJ, win::UNIFONTOBJ*, win::DWORD*) override;
    win::HRESULT DownloadCharGlyph(win::PDEVOBJ, win::UNIFONTOBJ*, win::HGLYPH, win::DWORD*,
                                   win::DWORD*) override;
    win::HRESULT TTDownloadMethod(win::PDEVOBJ, win::UNIFONTOBJ*, win::DWORD*) override;
    win::HRESULT OutputCharStr(win::PDEVOBJ, win::UNIFONTOBJ*, win::DWORD, win::DWORD, void*) override;
    win::HRESULT SendFontCmd(win::PDEVOBJ, win::UNIFONTOBJ*, win::FINVOCATION*) override;
    win::HRESULT TextOutAsBitmap(win::SURFOBJ*, win::STROBJ*, win::FONTOBJ*, win::CLIPOBJ*, win::RECTL*,
                                 win::RECTL*, win::BRUSHOBJ*, win::BRUSHOBJ*, win::POINTL*,
                                 win::MIX) override;

    win::HRESULT WritePrinter(win::PDEVOBJ pdevobj, void* buffer, win::DWORD length,
                              win::DWORD* written) override;

    // For tests: the held output bytes and the published host interface.
    const OutputBuffer& output() const { return output_; }
    win::IPrintOemDriverUni* driver() const { return driver_; }

private:
    ~IOemUni();
    void DropDriver();
    // A spool write of the document on `pdevobj` failed: its job is deleted.
    void DropJob(win::PDEVOBJ pdevobj);

    std::atomic<long> refs_{1};
    win::IPrintOemDriverUni* driver_ = nullptr;
    OutputBuffer output_;
};

// The plug-in's class factory, counting into this module's counts.
using IOemCF = qz::com::ClassFactory<IOemUni, g_liveObjects, g_serverLocks>;

}  // namespace drvrender
