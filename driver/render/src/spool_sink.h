// SpoolSink: the user object the image library writes a page through.
// Stream 0 goes to the spool stream at once; streams 1-4 are held in
// temporary block files until the library asks for them to be appended.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "win/printoem.h"

namespace drvrender {

// Codes of the spool path (the plug-in's own band).
inline constexpr std::int32_t kBadCopies = -2;
inline constexpr std::int32_t kSinkAllocationFailed = -3;
inline constexpr std::int32_t kBlockFileFailed = -4;
inline constexpr std::int32_t kSpoolWriteFailed = -401;
inline constexpr std::int32_t kFlushStream1Closed = -490;
inline constexpr std::int32_t kFlushStreamClosed = -491;
inline constexpr std::int32_t kReopenFailed = -492;
inline constexpr std::int32_t kFlushSpoolFailed = -493;
inline constexpr std::int32_t kBadWriteStream = -494;
inline constexpr std::int32_t kBadFlushStream = -495;
inline constexpr std::int32_t kTransferFileMissing = -496;
inline constexpr std::int32_t kBlockIoFailed = -497;  // a block file lost bytes

// One block stream's temporary file, written through a user-space buffer.
class BlockFile {
public:
    static constexpr std::size_t kBufferSize = 256 * 1024;
    static constexpr std::size_t kDirectWrite = 64 * 1024;  // writes this large skip the buffer
    static constexpr std::size_t kSpoolPiece = 1024;  // bytes per spool write when appended

    BlockFile() = default;
    ~BlockFile();
    BlockFile(const BlockFile&) = delete;
    BlockFile& operator=(const BlockFile&) = delete;

    // Makes "KSYxxxx.tmp" in <local application data>\Kestova and opens it
    // for writing. False when the folder or the file cannot be made.
    bool Create();
    bool open() const { return fd_ >= 0; }
    // False once a write to the file has failed (every later write fails).
    bool Write(const void* data, std::size_t size);
    // Closes the write side and hands the file's bytes, in order, to `sink`
    // in pieces of kSpoolPiece bytes; then deletes it. 0, -492, -493 or -497.
    std::int32_t AppendTo(const std::function<bool(const std::uint8_t*, std::size_t)>& sink);
    // Closes and deletes the file (nothing when not open).
    void Discard();
    const std::u16string& path() const { return path_; }

private:
    bool FlushBuffer();

    int fd_ = -1;
    bool failed_ = false;
    std::u16string path_;
    std::vector<std::uint8_t> buffer_;
};

struct SpoolSink {
    win::PDEVOBJ devobj = nullptr;
    win::IPrintOemDriverUni* driver = nullptr;  // null once the page is released
    std::int32_t padCount = 0;                  // bytes written mod 4, all streams
    std::array<BlockFile, 4> files;             // streams 1-4
};

// The four states of the page's sink in the PDEV: none (null), a live sink,
// or one of these two marks.
inline void* const kSinkMarkAllocationFailed = reinterpret_cast<void*>(~std::uintptr_t{0});
inline void* const kSinkMarkFilesFailed = reinterpret_cast<void*>(~std::uintptr_t{1});
inline SpoolSink* LiveSink(void* sink) {
    return sink == nullptr || sink == kSinkMarkAllocationFailed || sink == kSinkMarkFilesFailed
               ? nullptr
               : static_cast<SpoolSink*>(sink);
}

// Makes the sink with its four block files: the sink, or a mark with the
// code (-3, -4) in `code`. Nothing is left behind on failure.
void* CreateSpoolSink(win::PDEVOBJ devobj, win::IPrintOemDriverUni* driver, std::int32_t& code);
// Deletes the open block files and frees the sink.
void DestroySpoolSink(SpoolSink* sink);

// The image library's write callback (YMWriteCallback) on a SpoolSink.
std::int32_t SpoolWriteCallback(const void* data, std::uint32_t length, void* user, std::int32_t pad4,
                                std::int32_t stream, std::int32_t flush);

// Writes to the spool stream: true only for S_OK with every byte written.
bool WriteSpool(SpoolSink& sink, const void* data, std::uint32_t size);

// Tests: the next sink allocation fails.
extern std::atomic<bool> g_failNextSinkAllocation;

}  // namespace drvrender
