// Resource lookup in a module's compiled-in table, and the RT_STRING block
// layout shared by the resource compiler (writer) and string loading (reader).
#include "platform/resources.h"

#include <algorithm>
#include <stdexcept>

namespace qz::res {

// Takes the first entry whose type, id and language all match, so of two identical keys the one
// earlier in the table wins.
std::optional<std::span<const std::byte>> FindResource(const Module& module, std::uint16_t type,
                                                       std::uint16_t id, std::uint16_t language) {
    // Tables hold at most a few hundred resources: a linear search needs no
    // ordering from whoever builds them.
    const auto resources = module.resources();
    const auto it = std::find_if(resources.begin(), resources.end(), [&](const Resource& r) {
        return r.type == type && r.id == id && r.language == language;
    });
    if (it == resources.end()) {
        return std::nullopt;
    }
    // The span views the table's own storage: nothing is copied, and it stays valid only as long
    // as the module's table does.
    return std::as_bytes(std::span(it->data, it->size));
}

std::optional<std::span<const std::byte>> FindYmp(const Module& module, std::uint16_t id) {
    if (id == 0) {
        return std::nullopt;  // 0 marks a named resource
    }
    // Only the language-neutral entry is looked up, never a localized one.
    return FindResource(module, RT_YMP, id, kLanguageNeutral);
}

std::optional<std::span<const std::byte>> FindYmp(const Module& module, std::u16string_view name) {
    // Folds ASCII a-z only (u'b', 0x62, becomes 0x42, u'B'), so any other letter must match
    // exactly.
    const auto upper = [](char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; };
    const auto sameName = [&](const char16_t* stored) {
        const std::u16string_view text(stored);
        // The sizes are compared first because std::equal with three iterators reads text.size()
        // units of name.
        return text.size() == name.size() &&
               std::equal(text.begin(), text.end(), name.begin(), [&](char16_t a, char16_t b) {
                   return upper(a) == upper(b);
               });
    };
    if (name.empty()) {
        return std::nullopt;
    }
    for (const Resource& r : module.resources()) {
        // Entries without a name are numbered ones and are skipped.
        if (r.type == RT_YMP && r.language == kLanguageNeutral && r.name != nullptr && sameName(r.name)) {
            return std::as_bytes(std::span(r.data, r.size));
        }
    }
    return std::nullopt;
}

namespace {

constexpr std::size_t kLengthBytes = 2;
constexpr std::size_t kUnitBytes = 2;

// Little-endian: 0x1234 is written as 0x34, then 0x12.
void PutUnit(std::vector<unsigned char>& out, std::uint16_t unit) {
    out.push_back(static_cast<unsigned char>(unit & 0xFF));
    out.push_back(static_cast<unsigned char>(unit >> 8));
}

std::uint16_t GetUnit(std::span<const std::byte> bytes, std::size_t offset) {
    return static_cast<std::uint16_t>(std::to_integer<unsigned>(bytes[offset]) |
                                      std::to_integer<unsigned>(bytes[offset + 1]) << 8);
}

}  // namespace

// Each entry is a 16-bit length followed by that many UTF-16 units, with no terminator, so an
// empty string takes 2 bytes; {u"Hi", empty...} starts 02 00 'H' 00 'i' 00.
std::vector<unsigned char> EncodeStringBlock(std::span<const std::u16string, kStringsPerBlock> entries) {
    std::size_t size = 0;
    for (const auto& text : entries) {
        // A longer entry would not fit its 16-bit length prefix.
        if (text.size() > 0xFFFF) {
            throw std::length_error("string block entry longer than 65535 UTF-16 units");
        }
        size += kLengthBytes + text.size() * kUnitBytes;
    }
    std::vector<unsigned char> block;
    // The first pass sizes the block, so the vector allocates once.
    block.reserve(size);
    for (const auto& text : entries) {
        PutUnit(block, static_cast<std::uint16_t>(text.size()));
        for (const char16_t unit : text) {
            PutUnit(block, unit);
        }
    }
    return block;
}

std::optional<std::u16string> DecodeStringBlockEntry(std::span<const std::byte> block, unsigned entry) {
    if (entry >= kStringsPerBlock) {
        return std::nullopt;
    }
    std::size_t offset = 0;
    // Entries before `entry` are skipped one by one; the loop only ends by returning.
    for (unsigned i = 0;; ++i) {
        // The offset never passes block.size(), so this subtraction cannot wrap.
        if (block.size() - offset < kLengthBytes) {
            return std::nullopt;
        }
        const std::size_t length = GetUnit(block, offset);
        offset += kLengthBytes;
        // Dividing, rather than multiplying length by 2, cannot overflow; a truncated block yields
        // nullopt for the entry it cuts off and for every later one.
        if ((block.size() - offset) / kUnitBytes < length) {
            return std::nullopt;
        }
        if (i == entry) {
            std::u16string text(length, u'\0');
            for (std::size_t k = 0; k < length; ++k) {
                text[k] = static_cast<char16_t>(GetUnit(block, offset + k * kUnitBytes));
            }
            return text;
        }
        offset += length * kUnitBytes;
    }
}

}  // namespace qz::res
