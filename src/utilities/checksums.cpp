#include "utilities/checksums.h"

#include <array>

namespace {

using CrcTable = std::array<std::uint32_t, 256>;

// Tables for eight bytes at a time: table k gives the effect of a byte followed by k zero bytes.
// Table 0 is the standard one; the others only make the same register walk faster.
constexpr std::array<CrcTable, 8> MakeCrcTables() {
    std::array<CrcTable, 8> tables{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t value = i;
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 1) ? (value >> 1) ^ 0xEDB88320u : value >> 1;
        tables[0][i] = value;
    }
    for (std::size_t i = 0; i < 256; ++i)
        for (std::size_t k = 1; k < 8; ++k)
            tables[k][i] = tables[0][tables[k - 1][i] & 0xFF] ^ (tables[k - 1][i] >> 8);
    return tables;
}

constexpr std::array<CrcTable, 8> CrcTables = MakeCrcTables();

} // namespace

std::uint32_t CalcCrc32(const void* buffer, std::int64_t length) {
    std::uint32_t crc = 0;
    if (length <= 0 || buffer == nullptr) return crc;
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    const auto& t = CrcTables;
    while (length >= 8) {
        // Bytes are combined explicitly, so the result does not depend on the machine's byte order.
        const std::uint32_t low =
            crc ^ (std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 |
                   std::uint32_t(bytes[2]) << 16 | std::uint32_t(bytes[3]) << 24);
        const std::uint32_t high = std::uint32_t(bytes[4]) | std::uint32_t(bytes[5]) << 8 |
                                   std::uint32_t(bytes[6]) << 16 | std::uint32_t(bytes[7]) << 24;
        crc = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^
              t[4][low >> 24] ^ t[3][high & 0xFF] ^ t[2][(high >> 8) & 0xFF] ^
              t[1][(high >> 16) & 0xFF] ^ t[0][high >> 24];
        bytes += 8;
        length -= 8;
    }
    while (length-- > 0) crc = t[0][(crc ^ *bytes++) & 0xFF] ^ (crc >> 8);
    return crc;
}
