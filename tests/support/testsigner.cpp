// Test keys and signed lines made with the project's own big integers.

#include "testsigner.h"

#include <random>

namespace testsigner {

namespace {

// Returns a one-digit value; every caller passes a constant far below the 2^31 digit base that the
// big integers use.
TBigInt Small(std::uint32_t value) {
    TBigInt result;
    result.digits = {value};
    return result;
}

// Produces bits random bits as bit text, so leading zeros can occur and the result may have fewer
// significant bits than asked.
TBigInt RandomBig(std::mt19937_64& random, int bits) {
    QByteArray text;
    for (int i = 0; i < bits; ++i) text.append((random() & 1) ? '1' : '0');
    return BitTextToBigInt(text);
}

// Runs trial division by the odd primes up to 97, then 20 Miller-Rabin rounds; for the large odd
// candidates of RandomPrime, a zero remainder means composite.
bool IsProbablePrime(const TBigInt& candidate, std::mt19937_64& random) {
    for (const std::uint32_t p : {3u,  5u,  7u,  11u, 13u, 17u, 19u, 23u, 29u, 31u, 37u, 41u,
                                  43u, 47u, 53u, 59u, 61u, 67u, 71u, 73u, 79u, 83u, 89u, 97u}) {
        // BigIntDivideByWord divides in place and returns the remainder, so each prime works on a
        // fresh copy.
        TBigInt copy = candidate;
        if (BigIntDivideByWord(copy, p) == 0) return false;
    }
    // Writes candidate − 1 as d · 2^s by stripping trailing zero bits; for example, n − 1 = 12
    // (1100) gives s = 2 and d = 3 (11).
    const TBigInt less = BigIntSubtract(candidate, Small(1));
    QByteArray bits = BigIntToBitText(less);
    int s = 0;
    while (bits.endsWith('0')) {
        bits.chop(1);
        ++s;
    }
    const TBigInt d = BitTextToBigInt(bits);
    const int size = int(BigIntToBitText(candidate).size());
    for (int round = 0; round < 20; ++round) {
        // The witness a lies in [2, n − 2]: it is a draw eight bits longer than n, reduced mod n −
        // 3, plus 2. The extra bits keep the reduction close to uniform.
        const TBigInt a = BigIntAdd(
            BigIntMod(RandomBig(random, size + 8), BigIntSubtract(candidate, Small(3))), Small(2));
        TBigInt x = BigIntPowMod(a, d, candidate);
        // When a^d is 1 or n − 1 (that is, −1), the round gives no evidence of compositeness, so
        // it passes.
        if (BigIntToDecimalText(x) == "1" || BigIntCompareMagnitude(x, less) == 0) continue;
        bool witness = true;
        // Squares at most s − 1 times; reaching n − 1 clears a as a witness.
        for (int i = 1; i < s && witness; ++i) {
            x = BigIntMulMod(x, x, candidate);
            if (BigIntCompareMagnitude(x, less) == 0) witness = false;
        }
        if (witness) return false;
    }
    return true;
}

// A prime of exactly bits bits with its two top bits set, so two of them make 2 × bits bits.
TBigInt RandomPrime(std::mt19937_64& random, int bits) {
    for (;;) {
        // Fixes the top two bits and the last bit, so the candidate is odd. For bits = 508 this
        // gives 2 + 505 + 1 = 508 characters.
        QByteArray text = "11";
        for (int i = 2; i < bits - 1; ++i) text.append((random() & 1) ? '1' : '0');
        text.append('1');
        const TBigInt candidate = BitTextToBigInt(text);
        if (IsProbablePrime(candidate, random)) return candidate;
    }
}

} // namespace

// Packs bytes into 6-bit characters, most significant first. For the single byte 0xFF, the first
// character has index 63, two bits (value 3) stay pending, and the tail character has index 48
// after four zero padding bits.
QByteArray BytesToText64(const QByteArray& bytes) {
    static const QByteArray alphabet =
        "aAbBcCdDeEfFgGhHiIjJkKlLmMnNoOpPqQrRsStTuUvVwWxXyYzZ0123456789+=";
    QByteArray text;
    std::uint32_t pending = 0;
    int pendingBits = 0;
    for (const char c : bytes) {
        pending = (pending << 8) | static_cast<unsigned char>(c);
        pendingBits += 8;
        while (pendingBits >= 6) {
            pendingBits -= 6;
            text.append(alphabet[(pending >> pendingBits) & 63]);
        }
        // Clears the bits already written, so pending holds at most 5 bits before the next 8-bit
        // shift and cannot overflow.
        pending &= (1u << pendingBits) - 1;
    }
    if (pendingBits > 0) text.append(alphabet[(pending << (6 - pendingBits)) & 63]);
    return text;
}

// The seed fixes the generator, so the same seed and primeBits give the same key on every run.
TestKey MakeKey(std::uint64_t seed, int primeBits) {
    std::mt19937_64 random(seed);
    const TBigInt e = Small(65537);
    for (;;) {
        const TBigInt p = RandomPrime(random, primeBits), q = RandomPrime(random, primeBits);
        if (BigIntCompareMagnitude(p, q) == 0) continue;
        const TBigInt phi =
            BigIntMultiply(BigIntSubtract(p, Small(1)), BigIntSubtract(q, Small(1)));
        const TBigInt d = BigIntModInverse(e, phi);
        // A zero inverse means 65537 shares a factor with phi, so new primes are drawn.
        if (BigIntToDecimalText(d) == "0") continue;
        TestKey key;
        key.modulus = BigIntMultiply(p, q);
        key.publicExponent = e;
        key.privateExponent = d;
        // A 1016-bit modulus becomes 127 bytes and then 170 characters (169 full ones plus one
        // padded); 65537 becomes 3 bytes and 4 characters.
        key.modulusText = BytesToText64(BitTextToBytes(BigIntToBitText(key.modulus)));
        key.exponentText = BytesToText64(BitTextToBytes(BigIntToBitText(e)));
        return key;
    }
}

QByteArray SignLine(const QByteArray& message, const TestKey& key) {
    // m is the modulus bit length. The modulus has its top bit set, so every block of m − 1 bits
    // is below it.
    const qsizetype m = BigIntToBitText(key.modulus).size();
    QByteArray plain = "111";
    for (const char c : message)
        for (int bit = 7; bit >= 0; --bit)
            plain.append(((static_cast<unsigned char>(c) >> bit) & 1) ? '1' : '0');
    // Pads with zeros at the front up to a multiple of m − 1. For m = 1016 and a one-byte message
    // (11 bits), (1015 − 11) % 1015 = 1004 zeros; an exact multiple gets (1015 − 0) % 1015 = 0.
    plain.prepend(QByteArray(((m - 1) - plain.size() % (m - 1)) % (m - 1), '0'));
    QByteArray cipher;
    for (qsizetype at = 0; at < plain.size(); at += m - 1) {
        const TBigInt block = BitTextToBigInt(plain.mid(at, m - 1));
        const QByteArray bits =
            BigIntToBitText(BigIntPowMod(block, key.privateExponent, key.modulus));
        // Each power is below the modulus, so it fits in m bits; the leading zeros bring every
        // block to exactly m bits so the blocks can be split at a fixed width.
        cipher += QByteArray(m - bits.size(), '0') + bits;
    }
    return BytesToText64(BitTextToBytes(cipher));
}

} // namespace testsigner
