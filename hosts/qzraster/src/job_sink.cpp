/*
 * Implements the library's write callback, which receives a stream number and pad and flush flags.
 * Stream 0 is appended to the output at once; streams 1-4 go to block files made at their first
 * write, which are appended to the output and removed when the stream is flushed. A record written
 * without padding must be padded on the same stream before any other stream writes or flushes, and
 * each block stream flushes at most once. Every refusal or file error sets failed_; Finish checks
 * for leftovers after the close.
 */
#include "job_sink.h"

#include <cerrno>
#include <cstring>

namespace qzraster {

// Static entry for the library; user must point to the JobSink that was registered with the
// handle.
std::int32_t JobSink::Callback(const void* data, std::uint32_t length, void* user,
                               std::int32_t pad4, std::int32_t stream, std::int32_t flush) {
    return static_cast<JobSink*>(user)->Write(data, length, pad4, stream, flush);
}

// The code is handed back to the library as the callback's result.
std::int32_t JobSink::Refuse(std::int32_t code, const std::string& what) {
    failed_ = true;
    err_ << "qzraster: write callback: " << what << " (" << code << ")\n";
    return code;
}

// Marks an OS failure separately from a contract refusal.
std::int32_t JobSink::FileFailure(const std::string& file, int error) {
    failed_ = true;
    fileFailed_ = true;
    err_ << "qzraster: " << file << ": " << std::strerror(error) << '\n';
    return kCallbackWriteFailed;
}

std::string JobSink::StreamName(std::int32_t stream) { return "stream " + std::to_string(stream); }

std::string JobSink::FileName(std::int32_t stream) const {
    // Stream 0 is named by the output; the block streams by their block file's path.
    return stream == 0 ? outputName_ : files_.blockPath(stream);
}

BufferedFile* JobSink::Target(std::int32_t stream) {
    // Stream 0 never gets a block file.
    if (stream == 0) return &output_;
    Stream& s = streams_[static_cast<std::size_t>(stream)];
    if (!s.file) {
        std::string path;
        // Created lazily, so a stream that is never written leaves no file.
        const int fd = files_.CreateBlockFile(stream, path);
        if (fd < 0) {
            FileFailure(path, errno);
            return nullptr;
        }
        s.file = std::make_unique<BufferedFile>(fd);
    }
    return s.file.get();
}

std::int32_t JobSink::Write(const void* data, std::uint32_t length, std::int32_t pad4,
                            std::int32_t stream, std::int32_t flush) {
    if (flush) return Flush(data, length, stream);
    // Checked before streams_ is indexed.
    if (stream < 0 || stream >= kStreams) {
        return Refuse(kCallbackBadWrite, "write to " + StreamName(stream) + ", outside 0-4");
    }
    if (!data && length > 0) {
        return Refuse(kCallbackBadWrite,
                      "null data with length " + std::to_string(length) + " on " + StreamName(stream));
    }
    Stream& s = streams_[static_cast<std::size_t>(stream)];
    // Only streams 1-4 can be flushed, so this guards only the block streams.
    if (s.flushed) return Refuse(kCallbackBadWrite, "write to " + StreamName(stream) + " after its flush");
    // While a record is still unpadded, only its own stream may go on writing.
    if (openStream_ >= 0 && openStream_ != stream) {
        return Refuse(kCallbackBadWrite, "write to " + StreamName(stream) + " while " +
                                             StreamName(openStream_) + " holds an unpadded record");
    }
    BufferedFile* file = Target(stream);
    if (!file) return kCallbackWriteFailed;
    // A zero-length write touches no file but can still close a record with its pad.
    if (length > 0 && !file->Write(data, length)) return FileFailure(FileName(stream), file->error());
    s.sincePad += length;
    // Example: 5 and then 6 bytes unpadded, then 2 bytes with pad4 set, make sincePad 13, so (4 -
    // 13 % 4) % 4 = 3 zeros are added.
    if (pad4) {
        // Zeros up to a multiple of 4 of what this stream received since its
        // previous padded write.
        if (!file->WriteZeros((4 - s.sincePad % 4) % 4)) {
            return FileFailure(FileName(stream), file->error());
        }
        s.sincePad = 0;
        openStream_ = -1;
    } else if (length > 0) {
        // A nonempty unpadded write leaves a record open on this stream; an empty one changes
        // nothing.
        openStream_ = stream;
    }
    return 0;
}

std::int32_t JobSink::Flush(const void* data, std::uint32_t length, std::int32_t stream) {
    // Stream 0 goes straight to the output, so only streams 1-4 can be flushed.
    if (stream < 1 || stream >= kStreams) {
        return Refuse(kCallbackBadFlush, "flush of " + StreamName(stream) + ", outside 1-4");
    }
    if (data || length > 0) return Refuse(kCallbackBadFlush, "flush of " + StreamName(stream) + " with data");
    Stream& s = streams_[static_cast<std::size_t>(stream)];
    if (s.flushed) {
        // A second flush of stream 1 gets its own code.
        return Refuse(stream == 1 ? kCallbackSecondFlushOfStream1 : kCallbackSecondFlush,
                      "second flush of " + StreamName(stream));
    }
    if (openStream_ >= 0) {
        return Refuse(kCallbackBadWrite, "flush of " + StreamName(stream) + " while " +
                                             StreamName(openStream_) + " holds an unpadded record");
    }
    s.flushed = true;
    // Still marked as flushed, so a later write to this stream is refused.
    if (!s.file) return 0;  // never written: flushes empty
    if (!output_.AppendFile(*s.file)) {
        // AppendFile records read and seek failures on the source, so a source error means the
        // block file failed; otherwise the output did.
        const bool blockSide = s.file->error() != 0;
        return FileFailure(FileName(blockSide ? stream : 0),
                           blockSide ? s.file->error() : output_.error());
    }
    s.file.reset();
    // Removed only after its bytes are in the output.
    files_.RemoveBlockFile(stream);
    return 0;
}

bool JobSink::Finish() {
    bool ok = true;
    for (std::int32_t stream = 1; stream < kStreams; ++stream) {
        const Stream& s = streams_[static_cast<std::size_t>(stream)];
        // A block file that exists but holds no bytes is not treated as left over.
        if (s.file && !s.flushed && s.file->size() > 0) {
            err_ << "qzraster: write callback: stream " << stream << " still holds "
                 << s.file->size() << " bytes after the close\n";
            ok = false;
        }
    }
    if (openStream_ >= 0) {
        err_ << "qzraster: write callback: stream " << openStream_
             << " ends inside a record whose padded part never came\n";
        ok = false;
    }
    if (!ok) failed_ = true;
    return ok;
}

}  // namespace qzraster
