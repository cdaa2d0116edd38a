/*
 * Converts samples between packed 24-bit form and 32-bit integers, saturates values to each sample
 * width, records processor features in global flags once at start-up, and lets DSP code run
 * pending Qt events when it is called on the GUI thread.
 */
#include "audio/dspUtils.h"

#include <QCoreApplication>
#include <QThread>

std::int32_t Int24ToInt(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2) {
    // Only the top byte is sign-extended, through int8_t; for example the bytes 0x00, 0x00, 0x80
    // give -8388608, and 0xFF, 0xFF, 0x7F give 8388607.
    return std::int32_t(b0) + 256 * std::int32_t(b1) + 65536 * std::int32_t(std::int8_t(b2));
}

void IntToInt24(std::int32_t v, std::uint8_t* dest) {
    // Casting to unsigned first keeps the shifts well defined for negative v; any bits above the
    // low 24 are dropped.
    const auto u = static_cast<std::uint32_t>(v);
    dest[0] = static_cast<std::uint8_t>(u);
    dest[1] = static_cast<std::uint8_t>(u >> 8);
    dest[2] = static_cast<std::uint8_t>(u >> 16);
}

std::int8_t ClampInt8(std::int32_t v) {
    return static_cast<std::int8_t>(v > 127 ? 127 : v < -128 ? -128 : v);
}

std::int16_t ClampInt16(std::int32_t v) {
    return static_cast<std::int16_t>(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
}

std::int32_t ClampInt24(std::int32_t v) {
    return v > 8388607 ? 8388607 : v < -8388608 ? -8388608 : v;
}

std::int32_t ClampInt32(std::int64_t v) {
    return static_cast<std::int32_t>(v > 2147483647    ? 2147483647
                                     : v < -2147483647 ? -2147483647
                                                       : v);
}

bool HasSSE = false;
bool Has3DNow = false;
bool HasExtended3DNow = false;

void DetectProcessorFeatures() {
    // The flags are cleared first, so a build for another processor family leaves all three false.
    HasSSE = false;
    Has3DNow = false;
    HasExtended3DNow = false;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    HasSSE = __builtin_cpu_supports("sse");
#endif
}

namespace {
// The flags are set while the program starts, before any component can read them.
[[maybe_unused]] const bool featuresDetected = (DetectProcessorFeatures(), true);
} // namespace

void ProcessPendingGuiMessages() {
    QCoreApplication* app = QCoreApplication::instance();
    // Events run only when an application object exists and the caller is on that application's
    // thread.
    if (app && QThread::currentThread() == app->thread()) QCoreApplication::processEvents();
}
