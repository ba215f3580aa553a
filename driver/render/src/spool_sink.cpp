/*
 * Buffers the image library's page output through the write callback. Stream 0 goes straight to
 * the host's spool writer, while streams 1 to 4 go into their own temporary block files, each
 * behind a user-space buffer. On a flush request for a stream, that stream's whole block file is
 * copied into the spool in 1024-byte pieces and then deleted. CreateSpoolSink must have made all
 * four files before the callback can use the sink. The callback checks the user pointer through
 * LiveSink, so null or a failure mark yields an error code instead of a dereference. padCount is
 * shared by every stream, so four-byte padding depends on the order of writes across all of them.
 */
#include "spool_sink.h"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>

#include "platform/fileops.h"
#include "platform/private_files.h"
#include "platform/root.h"
#include "platform/shellfolders.h"

namespace drvrender {

// Tested and cleared in one exchange, so setting it fails exactly the next CreateSpoolSink; the
// allocations after that proceed normally.
std::atomic<bool> g_failNextSinkAllocation{false};

namespace {

constexpr char16_t kFolder[] = u"\\Kestova";
constexpr char16_t kPrefix[] = u"KSY";

// Writes all of `a`, then all of `b`, gathered into as few calls as it takes.
bool WriteAll(int fd, const std::uint8_t* a, std::size_t aSize, const std::uint8_t* b, std::size_t bSize) {
    iovec pieces[2] = {{const_cast<std::uint8_t*>(a), aSize}, {const_cast<std::uint8_t*>(b), bSize}};
    // An empty first piece is skipped from the start; if the second is empty too, the loop
    // condition ends the call at once and it returns true.
    std::size_t first = aSize == 0 ? 1 : 0;
    while (first < 2 && pieces[first].iov_len > 0) {
        const ssize_t n = ::writev(fd, pieces + first, static_cast<int>(2 - first));
        if (n < 0) {
            // An interrupted call is retried with the pieces unchanged; any other error gives up
            // at once.
            if (errno == EINTR) continue;
            return false;
        }
        // The writev count is consumed across both pieces. With a of 10 bytes, b of 20 and a
        // return of 15, the index moves past a leaving 5, then b's base moves 5 bytes and its
        // length drops to 15.
        auto done = static_cast<std::size_t>(n);
        while (first < 2 && done >= pieces[first].iov_len) done -= pieces[first++].iov_len;
        if (first < 2) {
            pieces[first].iov_base = static_cast<std::uint8_t*>(pieces[first].iov_base) + done;
            pieces[first].iov_len -= done;
        }
    }
    return true;
}

}  // namespace

// ---- BlockFile ----------------------------------------------------------------------------

BlockFile::~BlockFile() { Discard(); }

bool BlockFile::Create() {
    std::u16string folder;
    if (win::FAILED(win::SHGetFolderPathW(win::CSIDL_LOCAL_APPDATA, folder))) return false;
    folder += kFolder;
    std::error_code ec;
    qz::MakePrivateFolders(qz::OsPath(folder), ec);
    // A creation error is ignored when the folder already exists as a directory.
    if (ec && !std::filesystem::is_directory(qz::OsPath(folder), ec)) return false;
    std::u16string path;
    if (win::GetTempFileNameW(folder, kPrefix, 0, path) == 0) return false;
    const std::filesystem::path name = qz::OsPath(path);
    // The name was just made, empty and exclusively. No O_TRUNC: on some file
    // systems truncating at the open makes the close write the file out to
    // disk, when it is read back and deleted moments later.
    const int fd = ::open(name.c_str(), O_WRONLY | O_CLOEXEC);
    // The name already exists as a file, so it is removed when it cannot be opened; nothing is
    // left behind.
    if (fd < 0) {
        ::unlink(name.c_str());
        return false;
    }
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    // The buffer is reserved up front, so Write's buffered inserts, which never take it past
    // kBufferSize, do not reallocate. If the reservation fails, the file is closed and deleted.
    try {
        buffer_.reserve(kBufferSize);
    } catch (const std::bad_alloc&) {
        ::close(fd);
        ::unlink(name.c_str());
        return false;
    }
    // fd_ is set only after every step has succeeded, so a failed Create leaves open() false.
    fd_ = fd;
    failed_ = false;
    path_ = std::move(path);
    return true;
}

bool BlockFile::FlushBuffer() {
    // Once failed_ is set, buffered bytes are dropped instead of written. The buffer is cleared
    // either way.
    if (!failed_ && !buffer_.empty() && !qz::WriteAll(fd_, buffer_.data(), buffer_.size())) failed_ = true;
    buffer_.clear();
    return !failed_;
}

bool BlockFile::Write(const void* data, std::size_t size) {
    if (failed_) return false;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // A large write, or one the buffer cannot take, goes to the file
    // uncopied, in one call with what the buffer holds.
    if (size >= kDirectWrite || buffer_.size() + size > kBufferSize) {
        // Buffered bytes go first, so order is kept. With 250 KiB buffered, a 10 KiB write passes
        // kBufferSize and both leave in one gathered write.
        if (!WriteAll(fd_, buffer_.data(), buffer_.size(), bytes, size)) failed_ = true;
        buffer_.clear();
        return !failed_;
    }
    buffer_.insert(buffer_.end(), bytes, bytes + size);
    return true;
}

std::int32_t BlockFile::AppendTo(const std::function<bool(const std::uint8_t*, std::size_t)>& sink) {
    // A failed flush does not stop the append: the bytes already in the file are still passed on,
    // but the result starts as kBlockIoFailed.
    const bool complete = FlushBuffer();
    ::close(fd_);
    fd_ = -1;
    const std::filesystem::path name = qz::OsPath(path_);
    std::int32_t result = complete ? 0 : kBlockIoFailed;
    const int in = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        ::unlink(name.c_str());
        path_.clear();
        // A reopen failure reports -497 when bytes were already lost, and -492 otherwise.
        return result < 0 ? result : kReopenFailed;
    }
    ::posix_fadvise(in, 0, 0, POSIX_FADV_SEQUENTIAL);
    // Large reads; the spool stream receives 1024-byte pieces, the last one
    // shorter.
    std::vector<std::uint8_t> chunk(kBufferSize);
    while (true) {
        const ssize_t n = ::read(in, chunk.data(), chunk.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            // A read error ends the copy with -497, replacing an earlier -493.
            result = kBlockIoFailed;
            break;
        }
        if (n == 0) break;
        // A 2500-byte read goes out as pieces of 1024, 1024 and 452. A refused piece records -493
        // only if no error came before, and the remaining pieces are still offered.
        for (std::size_t at = 0; at < static_cast<std::size_t>(n); at += kSpoolPiece) {
            const std::size_t piece = std::min(kSpoolPiece, static_cast<std::size_t>(n) - at);
            if (!sink(chunk.data() + at, piece) && result == 0) result = kFlushSpoolFailed;
        }
    }
    ::close(in);
    ::unlink(name.c_str());
    path_.clear();
    return result;
}

void BlockFile::Discard() {
    // After AppendTo has closed fd_, this returns at once; AppendTo has already deleted the file.
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
    ::unlink(qz::OsPath(path_).c_str());
    path_.clear();
    buffer_.clear();
    buffer_.shrink_to_fit();
}

// ---- The sink -------------------------------------------------------------------------------

void* CreateSpoolSink(win::PDEVOBJ devobj, win::IPrintOemDriverUni* driver, std::int32_t& code) {
    SpoolSink* sink = g_failNextSinkAllocation.exchange(false) ? nullptr : new (std::nothrow) SpoolSink;
    if (sink == nullptr) {
        code = kSinkAllocationFailed;
        // The mark, not null, goes back so the caller can tell this failure from "no sink". code
        // is -3.
        return kSinkMarkAllocationFailed;
    }
    sink->devobj = devobj;
    sink->driver = driver;
    // Files are made in order. On the first failure, DestroySpoolSink discards the ones already
    // made.
    for (BlockFile& file : sink->files) {
        if (!file.Create()) {
            DestroySpoolSink(sink);
            code = kBlockFileFailed;
            return kSinkMarkFilesFailed;
        }
    }
    code = 0;
    return sink;
}

void DestroySpoolSink(SpoolSink* sink) {
    if (sink == nullptr) return;
    for (BlockFile& file : sink->files) file.Discard();
    delete sink;
}

bool WriteSpool(SpoolSink& sink, const void* data, std::uint32_t size) {
    // A released page has a null driver, so writes are refused instead of reaching the host.
    if (sink.driver == nullptr) return false;
    win::DWORD written = 0;
    const win::HRESULT hr = sink.driver->DrvWriteSpoolBuf(sink.devobj, const_cast<void*>(data), size, &written);
    return hr == win::S_OK && written == size;
}

std::int32_t SpoolWriteCallback(const void* data, std::uint32_t length, void* user, std::int32_t pad4,
                                std::int32_t stream, std::int32_t flush) {
    SpoolSink* sink = LiveSink(user);
    // A missing sink gives the flush code for a flush and the write code otherwise.
    if (sink == nullptr) return flush != 0 ? kBadFlushStream : kBadWriteStream;
    static constexpr std::uint8_t kZeros[4] = {};

    if (flush != 0) {
        if (stream < 1 || stream > 4) return kBadFlushStream;
        // Streams 1 to 4 map to files[0] to files[3].
        BlockFile& file = sink->files[static_cast<std::size_t>(stream - 1)];
        if (!file.open()) return stream == 1 ? kFlushStream1Closed : kFlushStreamClosed;
        return file.AppendTo([&](const std::uint8_t* piece, std::size_t size) {
            return WriteSpool(*sink, piece, static_cast<std::uint32_t>(size));
        });
    }

    if (stream == 0) {
        if (!WriteSpool(*sink, data, length)) return kSpoolWriteFailed;
        // The count is kept mod 4 in unsigned arithmetic. With padCount 3 and length 6, it becomes
        // 1; with pad4 set, 3 zero bytes follow and the count returns to 0.
        sink->padCount = static_cast<std::int32_t>((static_cast<std::uint32_t>(sink->padCount) + length) % 4u);
        if (pad4 != 0 && sink->padCount != 0) {
            const std::uint32_t pad = 4u - static_cast<std::uint32_t>(sink->padCount);
            sink->padCount = 0;
            // The padding goes to the same stream as the data that needed it, here the spool.
            if (!WriteSpool(*sink, kZeros, pad)) return kSpoolWriteFailed;
        }
        return 0;
    }
    if (stream < 1 || stream > 4) return kBadWriteStream;
    BlockFile& file = sink->files[static_cast<std::size_t>(stream - 1)];
    if (!file.open()) return kBadWriteStream;
    // A lost block write would print the page with a block missing.
    if (length > 0 && !file.Write(data, length)) return kBlockIoFailed;
    sink->padCount = static_cast<std::int32_t>((static_cast<std::uint32_t>(sink->padCount) + length) % 4u);
    if (pad4 != 0 && sink->padCount != 0) {
        const std::uint32_t pad = 4u - static_cast<std::uint32_t>(sink->padCount);
        sink->padCount = 0;
        // The zero padding goes into this block file, so it is appended along with the block.
        if (!file.Write(kZeros, pad)) return kBlockIoFailed;
    }
    return 0;
}

}  // namespace drvrender
