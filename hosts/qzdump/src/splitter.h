// Splits a job file into its items: zero runs, escape commands (start and
// end), sharp commands with their padding, and the end of the input or a
// framing error. Holds one record at a time.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "byte_source.h"

namespace jobdump {

enum class ItemKind { kZeros, kStart, kEnd, kSharp, kEof, kError };

struct Item {
    ItemKind kind = ItemKind::kEof;
    std::uint64_t offset = 0;
    // kZeros: the run's length; kEof: the input size.
    std::uint64_t count = 0;
    // kStart, kEnd, kSharp: the whole record without its padding. Valid until
    // the next item is taken.
    std::span<const std::uint8_t> record;
    // kSharp only.
    std::uint16_t code = 0;
    std::uint32_t length = 0;  // the payload length field
    std::uint32_t pad = 0;     // zero bytes taken after the record, up to a multiple of 4
    // kError: what is wrong at `offset`.
    std::string error;

    bool IsRecord() const {
        return kind == ItemKind::kStart || kind == ItemKind::kEnd || kind == ItemKind::kSharp;
    }
    bool IsSharp(std::uint16_t c) const { return kind == ItemKind::kSharp && code == c; }
    // The payload of a sharp command (what of it the record holds).
    std::span<const std::uint8_t> payload() const;
};

class Splitter {
public:
    explicit Splitter(ByteSource& source) : source_(source) {}

    // The next item. After kEof or kError every call repeats that item.
    const Item& Next();

    // True when the input stream failed (as opposed to ending).
    bool readFailed() const { return source_.failed(); }

private:
    const Item& Fail(std::uint64_t offset, std::string text);
    const Item& ReadEscape(std::uint64_t offset);
    const Item& ReadSharp(std::uint64_t offset);

    ByteSource& source_;
    std::vector<std::uint8_t> held_;
    Item item_;
    bool done_ = false;
};

}  // namespace jobdump
