#pragma once
// The clock the player hands the subtitle filter in DVD mode: the player sets the time from the
// DVD time codes and the filter reads it on its own thread.

#include <atomic>
#include <cstdint>

#include "platform/wintypes.h"

namespace platform::graph {

class TBCSubClock {
public:
    // Time starts at 0.
    TBCSubClock() = default;

    // Stores the time in 100 ns units; any thread. Always S_OK.
    HRESULT SetTime(std::int64_t time);
    // The last stored time in 100 ns units (0 before any SetTime); any thread.
    std::int64_t GetTime() const;

private:
    std::atomic<std::int64_t> time_{0}; // written by the GUI thread, read by the filter's thread
};

} // namespace platform::graph
