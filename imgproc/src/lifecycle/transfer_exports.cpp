// The C exports of the transfer writer. No exception leaves them.
#include "imgproc/rasterprep.h"
#include "imgproc/rasterprep_codes.h"
#include "lifecycle/process_record.h"
#include "transfer/transfer_writer.h"

namespace rasterprep {

namespace {

// 0 and all bits set mean none.
template <class T>
T* FromHandle(std::intptr_t handle) {
    if (handle == 0 || handle == -1) return nullptr;
    return reinterpret_cast<T*>(handle);
}

}  // namespace

}  // namespace rasterprep

using namespace rasterprep;

extern "C" {

YMTransferHandle OpenYMMakeTransFileParam(YMHandle handle, int32_t width, int32_t resolutionCode,
                                          int32_t platenIndex, int32_t* error) {
    std::int32_t code = 0;
    YMTransferHandle writerHandle = -1;
    try {
        // Stream 0 was made with the host's callback and user pointer, which
        // the writer copies; it never looks at the page again.
        const ProcessRecord* record = FromHandle<ProcessRecord>(handle);
        if (record == nullptr || record->Stream(0) == nullptr || record->write == nullptr) {
            code = kErrTransferNoPage;
        } else {
            std::unique_ptr<YMTransferWriter> writer = YMTransferWriter::Open(
                record->write, record->user, width, resolutionCode, platenIndex, code);
            if (writer) writerHandle = reinterpret_cast<YMTransferHandle>(writer.release());
        }
    } catch (...) {
        code = kErrTransferWriterMake;
    }
    if (error != nullptr) *error = code;
    return writerHandle;
}

int32_t YMMakeTransFile(YMTransferHandle handle, const uint8_t* rows, const BITMAPINFOHEADER* header,
                        int32_t topLine) {
    YMTransferWriter* writer = FromHandle<YMTransferWriter>(handle);
    if (writer == nullptr) return kErrTransferBandHandle;
    if (header == nullptr || header->biWidth != writer->width()) return kErrTransferBandHeader;
    try {
        return writer->WriteBand(rows, header->biHeight, topLine);
    } catch (...) {
        return kErrException;
    }
}

int32_t CloseYMMakeTransFileParam(YMTransferHandle handle) {
    YMTransferWriter* writer = FromHandle<YMTransferWriter>(handle);
    if (writer == nullptr) return kErrTransferCloseHandle;
    delete writer;
    return 0;
}

}  // extern "C"
