// The file-backed write callback: stream 0 appends to the output, streams
// 1-4 go to block files until flushed into it. The contract is checked
// call by call; every refusal is printed and makes the run fail.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

#include "buffered_file.h"
#include "hostcommon/temp_files.h"
#include "imgproc/rasterprep.h"

namespace qzraster {

// Codes of the callback.
inline constexpr std::int32_t kCallbackWriteFailed = -401;
inline constexpr std::int32_t kCallbackBadWrite = -494;
inline constexpr std::int32_t kCallbackBadFlush = -495;
inline constexpr std::int32_t kCallbackSecondFlushOfStream1 = -490;
inline constexpr std::int32_t kCallbackSecondFlush = -491;

class JobSink {
public:
    static constexpr int kStreams = 5;

    // Writes to `output`, named `outputName` in messages; block files come
    // from `files`; messages go to `err`, each line starting "qzraster: ".
    JobSink(BufferedFile& output, std::string outputName, hostcommon::TempFiles& files, std::ostream& err)
        : output_(output), outputName_(std::move(outputName)), files_(files), err_(err) {}

    // The YMWriteCallback; `user` is the JobSink.
    static std::int32_t Callback(const void* data, std::uint32_t length, void* user,
                                 std::int32_t pad4, std::int32_t stream, std::int32_t flush);

    std::int32_t Write(const void* data, std::uint32_t length, std::int32_t pad4,
                       std::int32_t stream, std::int32_t flush);

    // After the handle is closed: false (printed) when a block stream still
    // holds bytes or a record was left unpadded.
    bool Finish();

    // A call was refused or a file write failed.
    bool failed() const { return failed_; }
    // A file could not be made or written (an OS error, not a refusal).
    bool fileFailed() const { return fileFailed_; }

private:
    struct Stream {
        std::unique_ptr<BufferedFile> file;  // block streams, from their first write
        std::uint64_t sincePad = 0;          // bytes since the last padded write
        bool flushed = false;
    };

    std::int32_t Flush(const void* data, std::uint32_t length, std::int32_t stream);
    std::int32_t Refuse(std::int32_t code, const std::string& what);
    std::int32_t FileFailure(const std::string& file, int error);
    std::string FileName(std::int32_t stream) const;
    static std::string StreamName(std::int32_t stream);
    BufferedFile* Target(std::int32_t stream);

    BufferedFile& output_;
    std::string outputName_;
    hostcommon::TempFiles& files_;
    std::ostream& err_;
    std::array<Stream, kStreams> streams_;
    int openStream_ = -1;  // the stream holding a record whose padded part is to come
    bool failed_ = false;
    bool fileFailed_ = false;
};

}  // namespace qzraster
