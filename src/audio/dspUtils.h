#pragma once
// What the DSP components share below the level of a component: packed 24-bit samples, saturation
// to the range of a sample width, and the processor features that choose the vector code paths.
// The routines keep no state and may be called from any thread.

#include <cstdint>

// The sign-extended value of a little-endian 24-bit sample held in three bytes.
std::int32_t Int24ToInt(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2);

// Writes the low three bytes of v to dest, least significant first. No range check: callers
// clamp first (ClampInt24).
void IntToInt24(std::int32_t v, std::uint8_t* dest);

// Saturation to the range of a sample width.
std::int8_t ClampInt8(std::int32_t v);   // -128 .. 127
std::int16_t ClampInt16(std::int32_t v); // -32768 .. 32767
std::int32_t ClampInt24(std::int32_t v); // -8388608 .. 8388607
// -2147483647 .. 2147483647: the lower limit is one above the type's, so that every value has its
// negation in range.
std::int32_t ClampInt32(std::int64_t v);

// Processor features, false until detection has run. Detection runs once when the program
// starts, before any audio is processed; afterwards the flags are only read, from any thread.
// Has3DNow and HasExtended3DNow answer false on every current processor, which has no such
// instructions.
extern bool HasSSE;
extern bool Has3DNow;
extern bool HasExtended3DNow;

// Sets the three flags from the processor this program runs on (all false on a processor that is
// not of the x86 family).
void DetectProcessorFeatures();

// Lets the application run its pending GUI messages when called on the GUI thread; does nothing
// on any other thread (a streaming thread has no GUI messages to run, and the GUI thread keeps
// running its own loop). The DSP components call it between chunks when asked to.
void ProcessPendingGuiMessages();
