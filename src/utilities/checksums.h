#pragma once
// The 32-bit checksum that protects skin packages. It uses the table of the reflected polynomial
// 0xEDB88320 (the zip table) but, unlike the zip checksum, starts its register at 0 and does not
// invert the result: "abc" gives 0xCA6598D0. Keeps no state; callable from any thread.

#include <cstdint>

// The checksum of length bytes at buffer. A length of 0 or less gives 0 (buffer is then not read).
std::uint32_t CalcCrc32(const void* buffer, std::int64_t length);
