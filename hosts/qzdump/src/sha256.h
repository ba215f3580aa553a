// SHA-256 of a byte string, for the stable listing's payload hashes. Small
// and unhurried: the listing hashes a job once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace jobdump {

class Sha256 {
public:
    Sha256();
    void Update(std::span<const std::uint8_t> bytes);
    // The digest; the object is spent afterwards.
    std::array<std::uint8_t, 32> Finish();

    // The digest of `bytes` as 64 lower-case hex digits.
    static std::string HexOf(std::span<const std::uint8_t> bytes);

private:
    void Block(const std::uint8_t* p);

    std::array<std::uint32_t, 8> state_;
    std::array<std::uint8_t, 64> buffer_{};
    std::size_t used_ = 0;
    std::uint64_t total_ = 0;  // bytes taken so far
};

}  // namespace jobdump
