// Read-only bytes that several records hold at once without a copy: a
// received request and the firmware parts recorded from it view one buffer,
// which lives as long as any of them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <vector>

namespace qzsim {

class SharedBytes {
public:
    SharedBytes() = default;
    // Takes the bytes over.
    explicit SharedBytes(std::vector<std::uint8_t> bytes)
        : owner_(std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes))), view_(*owner_) {}

    // `count` bytes from `offset`, sharing this buffer; std::out_of_range
    // when they are not all inside.
    SharedBytes Slice(std::size_t offset, std::size_t count) const {
        if (offset > view_.size() || count > view_.size() - offset) throw std::out_of_range("SharedBytes::Slice");
        SharedBytes part;
        part.owner_ = owner_;
        part.view_ = view_.subspan(offset, count);
        return part;
    }

    const std::uint8_t* data() const { return view_.data(); }
    std::size_t size() const { return view_.size(); }
    bool empty() const { return view_.empty(); }
    auto begin() const { return view_.begin(); }
    auto end() const { return view_.end(); }
    std::uint8_t operator[](std::size_t i) const { return view_[i]; }
    std::span<const std::uint8_t> span() const { return view_; }
    operator std::span<const std::uint8_t>() const { return view_; }

    friend bool operator==(const SharedBytes& a, std::span<const std::uint8_t> b) {
        return std::equal(a.view_.begin(), a.view_.end(), b.begin(), b.end());
    }
    friend bool operator==(const SharedBytes& a, const SharedBytes& b) { return a == b.view_; }

private:
    std::shared_ptr<const std::vector<std::uint8_t>> owner_;
    std::span<const std::uint8_t> view_;
};

}  // namespace qzsim
