// The read side of an exchange: a standard stream over a transport stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <span>
#include <streambuf>
#include <vector>

#include "bidi/printer.h"

namespace QzBidi {

// A read-only stream buffer over a Stream (not owned). Only underflow is
// replaced: each refill is one Stream::Read of the whole buffer; a read of 0
// bytes or one without the received flag ends the input. What Read throws
// passes through unchanged. The buffer is its own, or the caller's: one the
// caller keeps alive and leaves alone while the stream buffer exists.
template <class CharT>
class BasicStreamBuf : public std::basic_streambuf<CharT> {
    static_assert(sizeof(CharT) == 1, "the buffer holds bytes");

public:
    using traits_type = typename std::basic_streambuf<CharT>::traits_type;
    using int_type = typename traits_type::int_type;

    BasicStreamBuf(communications::Stream& stream, std::size_t bufferSize)
        : stream_(stream), owned_(bufferSize, CharT{}), buffer_(owned_) {}
    BasicStreamBuf(communications::Stream& stream, std::span<CharT> buffer)
        : stream_(stream), buffer_(buffer) {}

protected:
    int_type underflow() override {
        if (this->gptr() != nullptr && this->gptr() < this->egptr()) {
            return traits_type::to_int_type(*this->gptr());
        }
        if (buffer_.empty()) return traits_type::eof();
        CharT* first = buffer_.data();
        bool received = false;
        std::size_t count = stream_.Read(reinterpret_cast<std::uint8_t*>(first),
                                         reinterpret_cast<std::uint8_t*>(first + buffer_.size()),
                                         received);
        if (!received || count == 0) return traits_type::eof();
        if (count > buffer_.size()) count = buffer_.size();  // a transport never claims more
        this->setg(first, first, first + count);
        return traits_type::to_int_type(*first);
    }

private:
    communications::Stream& stream_;
    std::vector<CharT> owned_;
    std::span<CharT> buffer_;
};

// An input stream that owns its BasicStreamBuf. It reports the buffer's
// exceptions (badbit), so a transport failure is not mistaken for the end.
template <class CharT>
class BasicInputStream : public std::basic_istream<CharT> {
public:
    BasicInputStream(communications::Stream& stream, std::size_t bufferSize)
        : std::basic_istream<CharT>(nullptr), buf_(stream, bufferSize) {
        this->init(&buf_);
        this->exceptions(std::ios::badbit);
    }
    BasicInputStream(communications::Stream& stream, std::span<CharT> buffer)
        : std::basic_istream<CharT>(nullptr), buf_(stream, buffer) {
        this->init(&buf_);
        this->exceptions(std::ios::badbit);
    }

private:
    BasicStreamBuf<CharT> buf_;
};

}  // namespace QzBidi
