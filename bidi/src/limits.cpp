/*
 * Keeps one process-wide ExchangeLimits behind a mutex: readers get a copy, and a replacement
 * returns the limits it displaced so they can be restored.
 */
#include "bidi/limits.h"

#include <mutex>

namespace QzBidi {
namespace {

std::mutex gLimitsMutex;
ExchangeLimits gLimits;

}  // namespace

ExchangeLimits CurrentExchangeLimits() {
    std::lock_guard lock(gLimitsMutex);
    return gLimits;
}

ExchangeLimits ReplaceExchangeLimits(const ExchangeLimits& limits) {
    std::lock_guard lock(gLimitsMutex);
    const ExchangeLimits previous = gLimits;
    gLimits = limits;
    return previous;
}

}  // namespace QzBidi
