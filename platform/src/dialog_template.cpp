// The RT_DIALOG byte layout (see platform/resources.h), written by the
// resource compiler and read by the dialog layer.
#include <stdexcept>

#include "platform/resources.h"

namespace qz::res {

namespace {

// Builds the serialized bytes in memory, writing every multi-byte value little-endian, low byte
// first.
class Writer {
public:
    void u8(std::uint8_t v) { out_.push_back(v); }
    void u16(std::uint16_t v) {
        out_.push_back(static_cast<unsigned char>(v & 0xFF));
        out_.push_back(static_cast<unsigned char>(v >> 8));
    }
    void i16(std::int16_t v) { u16(static_cast<std::uint16_t>(v)); }
    // The low 16 bits go out before the high 16 bits, so 0x12345678 becomes 78 56 34 12.
    void u32(std::uint32_t v) {
        u16(static_cast<std::uint16_t>(v & 0xFFFF));
        u16(static_cast<std::uint16_t>(v >> 16));
    }
    // Writes a 16-bit count of UTF-16 units and then each unit, with no terminator; u"OK" becomes
    // 02 00 4F 00 4B 00.
    void text(const std::u16string& s) {
        if (s.size() > 0xFFFF) {
            throw std::length_error("dialog text longer than 65535 UTF-16 units");
        }
        u16(static_cast<std::uint16_t>(s.size()));
        for (const char16_t c : s) {
            u16(c);
        }
    }
    // Moves the buffer out, leaving the writer empty.
    std::vector<unsigned char> take() { return std::move(out_); }

private:
    std::vector<unsigned char> out_;
};

// Every read checks the remaining length; a short read sets the failure
// flag and yields zeros, checked once at the end.
class Reader {
public:
    explicit Reader(std::span<const std::byte> bytes) : bytes_(bytes) {}
    std::uint8_t u8() {
        if (bytes_.size() - pos_ < 1) {
            failed_ = true;
            return 0;
        }
        return std::to_integer<std::uint8_t>(bytes_[pos_++]);
    }
    // Two u8 reads, so on a short input the missing byte reads as zero and the failure flag is
    // already set.
    std::uint16_t u16() {
        const unsigned lo = u8();
        const unsigned hi = u8();
        return static_cast<std::uint16_t>(lo | hi << 8);
    }
    std::int16_t i16() { return static_cast<std::int16_t>(u16()); }
    std::uint32_t u32() {
        const std::uint32_t lo = u16();
        const std::uint32_t hi = u16();
        return lo | hi << 16;
    }
    // The length check runs before allocating, so a count larger than the remaining bytes can hold
    // fails without building a large string.
    std::u16string text() {
        const std::size_t n = u16();
        if ((bytes_.size() - pos_) / 2 < n) {
            failed_ = true;
            return {};
        }
        std::u16string s(n, u'\0');
        for (auto& c : s) {
            c = static_cast<char16_t>(u16());
        }
        return s;
    }
    bool ok() const { return !failed_; }
    // Lets the decoder reject trailing bytes after the last control.
    bool atEnd() const { return pos_ == bytes_.size(); }

private:
    std::span<const std::byte> bytes_;
    std::size_t pos_ = 0;
    bool failed_ = false;
};

}  // namespace

// Writes a 14-byte header, then the caption, then each control as 17 fixed bytes plus its text, in
// the same order DecodeDialogTemplate reads them. The control count is stored in 16 bits, which is
// why more than 65535 controls throws.
std::vector<unsigned char> EncodeDialogTemplate(const DialogTemplate& dialog) {
    if (dialog.controls.size() > 0xFFFF) {
        throw std::length_error("dialog with more than 65535 controls");
    }
    Writer w;
    w.u16(dialog.id);
    w.u32(dialog.style);
    w.i16(dialog.width);
    w.i16(dialog.height);
    w.u16(dialog.fontSize);
    // The count comes before the caption, which is where the decoder expects it.
    w.u16(static_cast<std::uint16_t>(dialog.controls.size()));
    w.text(dialog.caption);
    for (const auto& c : dialog.controls) {
        w.u16(c.id);
        w.u8(static_cast<std::uint8_t>(c.controlClass));
        w.u32(c.style);
        w.i16(c.x);
        w.i16(c.y);
        w.i16(c.width);
        w.i16(c.height);
        w.u16(c.image);
        w.text(c.text);
    }
    return w.take();
}

// Decodes in the exact field order of EncodeDialogTemplate. It returns nullopt on a short read, an
// unknown control class or leftover bytes, so a template either decodes completely or not at all.
std::optional<DialogTemplate> DecodeDialogTemplate(std::span<const std::byte> bytes) {
    Reader r(bytes);
    DialogTemplate d;
    d.id = r.u16();
    d.style = r.u32();
    d.width = r.i16();
    d.height = r.i16();
    d.fontSize = r.u16();
    const std::size_t count = r.u16();
    d.caption = r.text();
    // Stops early once a read has failed, so a bogus large count on truncated input does not run
    // through thousands of zero-filled controls.
    for (std::size_t i = 0; i < count && r.ok(); ++i) {
        DialogControl c;
        c.id = r.u16();
        const std::uint8_t cls = r.u8();
        // Rejected before the cast, so controlClass always holds one of the enumerators below
        // kControlClassCount.
        if (cls >= kControlClassCount) {
            return std::nullopt;
        }
        c.controlClass = static_cast<ControlClass>(cls);
        c.style = r.u32();
        c.x = r.i16();
        c.y = r.i16();
        c.width = r.i16();
        c.height = r.i16();
        c.image = r.u16();
        c.text = r.text();
        d.controls.push_back(std::move(c));
    }
    if (!r.ok() || !r.atEnd()) {
        return std::nullopt;
    }
    return d;
}

// Gives nullopt both when no language-neutral RT_DIALOG resource has this id and when its bytes
// fail to decode.
std::optional<DialogTemplate> FindDialogTemplate(const Module& module, std::uint16_t id) {
    const auto bytes = FindResource(module, RT_DIALOG, id, kLanguageNeutral);
    if (!bytes) {
        return std::nullopt;
    }
    return DecodeDialogTemplate(*bytes);
}

// Unlike dialogs, bitmap and icon bytes are returned undecoded.
std::optional<std::span<const std::byte>> FindBitmap(const Module& module, std::uint16_t id) {
    return FindResource(module, RT_BITMAP, id, kLanguageNeutral);
}

std::optional<std::span<const std::byte>> FindIcon(const Module& module, std::uint16_t id) {
    return FindResource(module, RT_ICON, id, kLanguageNeutral);
}

}  // namespace qz::res
