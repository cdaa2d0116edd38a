/*
 * Keeps the subtitle clock's time in one atomic, pairing release stores with acquire loads across
 * threads.
 */
#include "platform/graph/subtitleclock.h"

namespace platform::graph {

HRESULT TBCSubClock::SetTime(std::int64_t time) {
    time_.store(time, std::memory_order_release);
    return S_OK;
}

std::int64_t TBCSubClock::GetTime() const {
    return time_.load(std::memory_order_acquire);
}

} // namespace platform::graph
