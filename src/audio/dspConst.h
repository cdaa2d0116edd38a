#pragma once
// Constants shared by the DSP components.

#include <cstdint>

// The transform lengths of the FFT: N = 2^(ordinal + 1), from 2 to 8192 points. The ordinal is what
// the equalizer's control interface reads and writes.
enum class TQvFFTSize : std::uint8_t {
    fts2,
    fts4,
    fts8,
    fts16,
    fts32,
    fts64,
    fts128,
    fts256,
    fts512,
    fts1024,
    fts2048,
    fts4096,
    fts8192,
};

inline constexpr int QvFFTSizeCount = 13;

// The point count of a size: 2 for fts2 ... 8192 for fts8192.
constexpr int QvFFTSizePoints(TQvFFTSize size) {
    return 2 << static_cast<int>(size);
}
