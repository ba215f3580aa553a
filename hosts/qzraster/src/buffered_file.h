// A file written through a buffer of 64 KiB, reporting the first OS error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qzraster {

class BufferedFile {
public:
    static constexpr std::size_t kBufferSize = std::size_t{1} << 16;

    BufferedFile() = default;
    explicit BufferedFile(int fd) : fd_(fd) {}
    ~BufferedFile();
    BufferedFile(const BufferedFile&) = delete;
    BufferedFile& operator=(const BufferedFile&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // Bytes written so far, buffered ones included.
    std::uint64_t size() const { return size_; }
    // The errno of the first failure, or 0.
    int error() const { return error_; }

    bool Write(const void* data, std::size_t length);
    bool WriteZeros(std::size_t count);
    bool Flush();
    // Appends the whole of `source` (read from its start) in pieces of 1 MiB.
    bool AppendFile(BufferedFile& source);
    // Flushes and closes; false on an error.
    bool Close();

private:
    bool WriteAll(const std::uint8_t* data, std::size_t length);

    int fd_ = -1;
    std::vector<std::uint8_t> buffer_;
    std::uint64_t size_ = 0;
    int error_ = 0;
};

}  // namespace qzraster
