// The memory budget of one reader: every buffer a parse or a preview holds is
// charged here first, so a hostile file cannot make the reader grow without
// bound. Buffers come zeroed from the allocator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <span>
#include <utility>

namespace ympreader {

class MemoryBudget {
public:
    explicit MemoryBudget(std::uint64_t limit) : limit_(limit) {}

    void SetLimit(std::uint64_t limit) { limit_ = limit; }
    // Charges `bytes`: false, charging nothing, when they do not fit.
    bool Charge(std::uint64_t bytes) {
        if (bytes > limit_ || charged_ > limit_ - bytes) return false;
        charged_ += bytes;
        if (charged_ > peak_) peak_ = charged_;
        return true;
    }
    void Release(std::uint64_t bytes) { charged_ -= bytes < charged_ ? bytes : charged_; }
    std::uint64_t charged() const { return charged_; }
    std::uint64_t peak() const { return peak_; }

private:
    std::uint64_t limit_;
    std::uint64_t charged_ = 0;
    std::uint64_t peak_ = 0;
};

// A zero-filled array of T charged to a budget for its lifetime.
template <typename T>
class BudgetBuffer {
public:
    BudgetBuffer() = default;
    ~BudgetBuffer() { Reset(); }
    BudgetBuffer(const BudgetBuffer&) = delete;
    BudgetBuffer& operator=(const BudgetBuffer&) = delete;
    BudgetBuffer(BudgetBuffer&& o) noexcept { *this = std::move(o); }
    BudgetBuffer& operator=(BudgetBuffer&& o) noexcept {
        if (this != &o) {
            Reset();
            std::swap(data_, o.data_);
            std::swap(count_, o.count_);
            std::swap(budget_, o.budget_);
        }
        return *this;
    }

    // Replaces the contents with `count` zero elements: false when the budget
    // or the allocator refuses them (the buffer is then empty).
    bool Allocate(MemoryBudget& budget, std::uint64_t count) {
        Reset();
        if (count == 0) return true;
        if (count > std::numeric_limits<std::size_t>::max() / sizeof(T)) return false;
        const std::uint64_t bytes = count * sizeof(T);
        if (!budget.Charge(bytes)) return false;
        void* p = std::calloc(static_cast<std::size_t>(count), sizeof(T));
        if (p == nullptr) {
            budget.Release(bytes);
            return false;
        }
        data_ = static_cast<T*>(p);
        count_ = static_cast<std::size_t>(count);
        budget_ = &budget;
        return true;
    }
    void Reset() {
        if (data_ != nullptr) {
            std::free(data_);
            budget_->Release(std::uint64_t{count_} * sizeof(T));
        }
        data_ = nullptr;
        count_ = 0;
        budget_ = nullptr;
    }

    T* data() const { return data_; }
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    std::span<T> span() const { return {data_, count_}; }

private:
    T* data_ = nullptr;
    std::size_t count_ = 0;
    MemoryBudget* budget_ = nullptr;
};

}  // namespace ympreader
