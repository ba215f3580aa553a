// Resources compiled into a module: string tables now, further types later.
//
// The resource compiler `qzrc` turns a module's sources into a generated C++
// source holding the module's resource data and its descriptor. Both have
// hidden visibility, so every shared library and program reaches its own
// resources even when several modules use the same ids: with default
// visibility the dynamic linker would bind every module's ThisModule() to the
// first definition loaded.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qz::res {

inline constexpr std::uint16_t RT_BITMAP = 2;   // PNG data
inline constexpr std::uint16_t RT_ICON = 3;     // PNG data
inline constexpr std::uint16_t RT_DIALOG = 5;   // EncodeDialogTemplate's layout
inline constexpr std::uint16_t RT_STRING = 6;
// The named type "YMP": a file's bytes as they are (the test-print jobs).
// Numbered past the system's own types.
inline constexpr std::uint16_t RT_YMP = 256;

inline constexpr std::uint16_t kLanguageNeutral = 0;
inline constexpr std::uint16_t kDefaultLanguage = 1033;

// One resource: its type, id and language, and its bytes. A resource known
// by a name instead of a number has id 0 and its name in capitals.
struct Resource {
    std::uint16_t type;
    std::uint16_t id;
    std::uint16_t language;
    const unsigned char* data;
    std::size_t size;
    const char16_t* name = nullptr;
};

// A module's resources and the language its texts are loaded in, which the
// module's application object sets at start-up.
class Module {
public:
    constexpr explicit Module(std::span<const Resource> resources) noexcept
        : resources_(resources) {}
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    std::span<const Resource> resources() const noexcept { return resources_; }

    std::uint16_t language() const noexcept { return language_.load(std::memory_order_relaxed); }
    void setLanguage(std::uint16_t language) noexcept {
        language_.store(language, std::memory_order_relaxed);
    }

private:
    std::span<const Resource> resources_;
    std::atomic<std::uint16_t> language_{kDefaultLanguage};
};

// The calling module's own descriptor. Defined by the source that qzrc
// generates for the module (CMake: qz_add_resources).
[[gnu::visibility("hidden")]] Module& ThisModule();

// The bytes of the resource of exactly this type, id and language; no
// fallback to another language. std::nullopt when the module has none.
std::optional<std::span<const std::byte>> FindResource(const Module& module, std::uint16_t type,
                                                       std::uint16_t id, std::uint16_t language);

// ---- "YMP" resources -----------------------------------------------------------
// Stored language-neutral, under a number or a name. Names compare without
// regard to ASCII case.
std::optional<std::span<const std::byte>> FindYmp(const Module& module, std::uint16_t id);
std::optional<std::span<const std::byte>> FindYmp(const Module& module, std::u16string_view name);

// ---- RT_STRING blocks -------------------------------------------------------
// String id N lies in block N / 16 + 1 at entry N % 16. A block is its 16
// entries in order, each a 16-bit little-endian length followed by that many
// UTF-16LE units, without terminator; an empty entry has length 0.
inline constexpr unsigned kStringsPerBlock = 16;

// The block id of string `id`, or std::nullopt when it exceeds the 16-bit
// resource id range (ids above 1048559 = 65534 * 16 + 15).
constexpr std::optional<std::uint16_t> StringBlockId(std::uint32_t id) noexcept {
    const std::uint32_t block = id / kStringsPerBlock + 1;
    if (block > 0xFFFF) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(block);
}
constexpr unsigned StringBlockEntry(std::uint32_t id) noexcept { return id % kStringsPerBlock; }

// Lays out a block of 16 entries. Throws std::length_error for an entry of
// more than 65535 units, which its length field cannot hold.
std::vector<unsigned char> EncodeStringBlock(std::span<const std::u16string, kStringsPerBlock> entries);

// Entry `entry` (0-15) of a block, empty when its length is 0; std::nullopt
// when the block ends before the entry does.
std::optional<std::u16string> DecodeStringBlockEntry(std::span<const std::byte> block, unsigned entry);

// ---- Bitmaps, icons and dialog templates ---------------------------------------
// Stored language-neutral (kLanguageNeutral).

// The PNG bytes of bitmap / icon `id`; std::nullopt when the module has none.
std::optional<std::span<const std::byte>> FindBitmap(const Module& module, std::uint16_t id);
std::optional<std::span<const std::byte>> FindIcon(const Module& module, std::uint16_t id);

enum class ControlClass : std::uint8_t {
    Button = 0,
    Static = 1,
    Combo = 2,
    Edit = 3,
    ListBox = 4,
    ListView = 5,
    ScrollBar = 6,
    Trackbar = 7,
    Progress = 8,
    IPAddress = 9,
};
inline constexpr std::uint8_t kControlClassCount = 10;

// Control styles, one bit each; which apply to which class is the resource
// compiler's business.
namespace style {
inline constexpr std::uint32_t kDefault = 1u << 0;    // button: the default push button
inline constexpr std::uint32_t kCheckbox = 1u << 1;   // button: auto check box
inline constexpr std::uint32_t kRadio = 1u << 2;      // button: auto radio button
inline constexpr std::uint32_t kGroup = 1u << 3;      // button: first of a radio/tab group
inline constexpr std::uint32_t kGroupBox = 1u << 4;   // button: group box
inline constexpr std::uint32_t kLeft = 1u << 5;       // static: left-aligned text (the default)
inline constexpr std::uint32_t kCenter = 1u << 6;     // static: centred text
inline constexpr std::uint32_t kRight = 1u << 7;      // static: right-aligned text
inline constexpr std::uint32_t kEtched = 1u << 8;     // static: etched line
inline constexpr std::uint32_t kBitmap = 1u << 9;     // static: bitmap `image`
inline constexpr std::uint32_t kIcon = 1u << 10;      // static: icon `image`
inline constexpr std::uint32_t kSwatch = 1u << 11;    // static: colour swatch (transparent)
inline constexpr std::uint32_t kReadOnly = 1u << 12;  // edit
inline constexpr std::uint32_t kMultiline = 1u << 13; // edit; check box: the text wraps
inline constexpr std::uint32_t kNumber = 1u << 14;    // edit: digits only
inline constexpr std::uint32_t kReport = 1u << 15;    // listview
inline constexpr std::uint32_t kGridlines = 1u << 16; // listview
inline constexpr std::uint32_t kFullRowSelect = 1u << 17;  // listview
inline constexpr std::uint32_t kHorz = 1u << 18;      // scrollbar
inline constexpr std::uint32_t kVert = 1u << 19;      // scrollbar
inline constexpr std::uint32_t kHidden = 1u << 20;    // every control
inline constexpr std::uint32_t kDisabled = 1u << 21;  // every control
inline constexpr std::uint32_t kSort = 1u << 22;      // combo: entries kept sorted
}  // namespace style

// Dialog styles.
namespace dialog_style {
inline constexpr std::uint32_t kResizable = 1u << 0;
inline constexpr std::uint32_t kMinimizeBox = 1u << 1;
inline constexpr std::uint32_t kMaximizeBox = 1u << 2;
inline constexpr std::uint32_t kAcceptFiles = 1u << 3;
inline constexpr std::uint32_t kSysMenu = 1u << 4;
}  // namespace dialog_style

// Rectangles in dialog units: x, y, width, height.
struct DialogControl {
    std::uint16_t id = 0;
    ControlClass controlClass = ControlClass::Static;
    std::uint32_t style = 0;
    std::int16_t x = 0, y = 0, width = 0, height = 0;
    std::uint16_t image = 0;  // bitmap or icon id of a bitmap / icon static
    std::u16string text;

    friend bool operator==(const DialogControl&, const DialogControl&) = default;
};

struct DialogTemplate {
    std::uint16_t id = 0;
    std::uint32_t style = 0;
    std::int16_t width = 0, height = 0;  // the client area, dialog units
    std::uint16_t fontSize = 0;          // points; 0: the default
    std::u16string caption;
    std::vector<DialogControl> controls;  // in creation (and tab) order

    friend bool operator==(const DialogTemplate&, const DialogTemplate&) = default;
};

// The RT_DIALOG layout, little-endian throughout:
//   header   u16 id, u32 style, i16 width, i16 height, u16 fontSize,
//            u16 control count, text caption
//   control  u16 id, u8 class, u32 style, i16 x, i16 y, i16 width, i16 height,
//            u16 image, text
//   text     u16 length, then that many UTF-16 units (no terminator)
// Throws std::length_error for a text over 65535 units or over 65535 controls.
std::vector<unsigned char> EncodeDialogTemplate(const DialogTemplate& dialog);
// std::nullopt when the bytes are cut short, carry bytes past the end or
// name an unknown control class.
std::optional<DialogTemplate> DecodeDialogTemplate(std::span<const std::byte> bytes);

// Template `id` of the module, decoded; std::nullopt when absent or damaged.
std::optional<DialogTemplate> FindDialogTemplate(const Module& module, std::uint16_t id);

}  // namespace qz::res
