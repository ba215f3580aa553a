// The two byte sources the reply parser and the frame reader run over: a
// byte range and a stream buffer. Both give single bytes (-1 at the end) and
// block copies.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <streambuf>

namespace QzBidi::detail {

class RangeSource {
public:
    RangeSource(const std::uint8_t* first, const std::uint8_t* last) : p_(first), end_(last) {}

    int Next() { return p_ == end_ ? -1 : *p_++; }

    std::size_t Read(std::uint8_t* dst, std::size_t n) {
        const std::size_t take = std::min(n, static_cast<std::size_t>(end_ - p_));
        if (take != 0) std::memcpy(dst, p_, take);
        p_ += take;
        return take;
    }

    std::size_t Available() const { return static_cast<std::size_t>(end_ - p_); }
    const std::uint8_t* Position() const { return p_; }

private:
    const std::uint8_t* p_;
    const std::uint8_t* end_;
};

// Reads the buffer directly, so an exception of its refill passes through
// untouched.
class StreamSource {
public:
    explicit StreamSource(std::streambuf& buf) : buf_(buf) {}

    int Next() {
        const auto c = buf_.sbumpc();
        return c == std::streambuf::traits_type::eof() ? -1 : static_cast<std::uint8_t>(c);
    }

    // One block copy; it comes back short only at the end of the input, after
    // which the source is not asked again.
    std::size_t Read(std::uint8_t* dst, std::size_t n) {
        const auto got = buf_.sgetn(reinterpret_cast<char*>(dst), static_cast<std::streamsize>(n));
        return got > 0 ? static_cast<std::size_t>(got) : 0;
    }

    // Unknown ahead of the bytes.
    std::size_t Available() const { return 0; }

private:
    std::streambuf& buf_;
};

}  // namespace QzBidi::detail
