/*
 * Implements the image library's exports for tests over one shared FakeRasterprep. Each call
 * appends a line to calls, the open keeps copies of the two records it receives, and results come
 * from fields the test sets. Open must succeed first: it stores the user pointer and write
 * callback that Emit, band, end and close rely on. ResetFake clears these along with the record.
 * Handles are fixed constants, and a call with any other handle returns its own negative code.
 */
#include "fake_rasterprep.h"

#include <string>

namespace drvrender::testing {
namespace {

FakeRasterprep gFake;
void* gUser = nullptr;
YMWriteCallback gWrite = nullptr;
// These two values are the only handles the fake hands out; band, end and close compare against
// kHandle.
constexpr YMHandle kHandle = 0x1000;
constexpr YMTransferHandle kWriter = 0x2000;

std::int32_t Emit(const char* text, std::int32_t stream, std::int32_t pad4) {
    // The string's terminator is not sent. Flush is 0, and the callback's result is kept for the
    // test.
    const std::string bytes(text);
    gFake.lastCallbackResult =
        gWrite(bytes.data(), static_cast<std::uint32_t>(bytes.size()), gUser, pad4, stream, 0);
    return gFake.lastCallbackResult;
}

}  // namespace

FakeRasterprep& Fake() { return gFake; }
void ResetFake() {
    gFake = FakeRasterprep{};
    gUser = nullptr;
    gWrite = nullptr;
}

}  // namespace drvrender::testing

using drvrender::testing::gFake;

extern "C" {

YMHandle OpenYMImgProcessParam(const YMJobParam* job, const YMPrintParam* print, int32_t bandWidth, void* user,
                               YMWriteCallback write, int32_t* error) {
    gFake.calls.push_back("open " + std::to_string(bandWidth));
    // The records are copied before the error check, so a test can inspect them even when the open
    // fails.
    gFake.job = *job;
    gFake.print = *print;
    *error = gFake.openError;
    if (gFake.openError != 0) return -1;
    drvrender::testing::gUser = user;
    drvrender::testing::gWrite = write;
    // A 4-byte head on stream 0 needs no padding, so padCount stays 0.
    drvrender::testing::Emit("HEAD", 0, 1);
    return drvrender::testing::kHandle;
}

int32_t YMImgProcess(YMHandle handle, const uint8_t* rows, const BITMAPINFOHEADER*, int32_t bandTop, int32_t,
                     int32_t) {
    gFake.calls.push_back("band " + std::to_string(bandTop) + (handle == drvrender::testing::kHandle ? "" : " bad"));
    gFake.bandRows.push_back(rows);
    if (handle != drvrender::testing::kHandle) return -20;
    if (gFake.bandResult != 0) return gFake.bandResult;
    // LF (2 bytes) is padded with 2 zeros. BLOCK then goes to stream 1 as 5 bytes plus 3 zeros,
    // but only if the spool write succeeded.
    if (const std::int32_t r = drvrender::testing::Emit("LF", 0, 1); r < 0) return r;
    return drvrender::testing::Emit("BLOCK", 1, 1);
}

int32_t YMEndPage(YMHandle handle, int32_t) {
    gFake.calls.push_back("end");
    if (handle != drvrender::testing::kHandle) return -23;
    if (gFake.endResult != 0) return gFake.endResult;
    // Asks the sink to flush stream 1. This appends the buffered blocks to the spool and returns
    // the sink's code.
    return drvrender::testing::gWrite(nullptr, 0, drvrender::testing::gUser, 0, 1, 1);
}

int32_t CloseYMImgProcessParam(YMHandle handle) {
    gFake.calls.push_back("close");
    if (handle != drvrender::testing::kHandle) return -24;
    drvrender::testing::Emit("END", 0, 1);
    // The result of writing END (3 bytes plus 1 zero) is not returned; closeResult is.
    return gFake.closeResult;
}

YMTransferHandle OpenYMMakeTransFileParam(YMHandle, int32_t width, int32_t resolutionCode, int32_t platenIndex,
                                          int32_t* error) {
    gFake.calls.push_back("transfer open " + std::to_string(width) + " " + std::to_string(resolutionCode) + " " +
                          std::to_string(platenIndex));
    *error = gFake.transferOpenError;
    // The given handle is not checked; only transferOpenError decides between -1 and kWriter.
    return gFake.transferOpenError != 0 ? -1 : drvrender::testing::kWriter;
}

int32_t YMMakeTransFile(YMTransferHandle, const uint8_t* rows, const BITMAPINFOHEADER*, int32_t topLine) {
    gFake.calls.push_back("transfer band " + std::to_string(topLine));
    gFake.bandRows.push_back(rows);
    // Rows are recorded with the other bands, so bandRows holds both kinds in call order.
    return 0;
}

int32_t CloseYMMakeTransFileParam(YMTransferHandle) {
    gFake.calls.push_back("transfer close");
    return 0;
}

}  // extern "C"
