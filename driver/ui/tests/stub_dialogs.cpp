// Stand-ins for advdlg.dll and the developer library: they write what the
// tests then look for.
#include <cstdint>
#include <cstring>

extern "C" [[gnu::visibility("default")]] void AdvancedDlg(std::int32_t* param, std::uint16_t language) {
    // +28 .. +104: 1000 plus the offset; +64 carries the language.
    for (int offset = 28; offset <= 104; offset += 4) param[offset / 4] = 1000 + offset;
    param[64 / 4] = language;
}

extern "C" [[gnu::visibility("default")]] void KSYMDebugDlg(unsigned char* block, const unsigned char* info) {
    // The 44-byte record lands at +100 of the block; +96 says it ran.
    std::memcpy(block + 100, info, 44);
    const std::int32_t ran = 77;
    std::memcpy(block + 96, &ran, 4);
}
