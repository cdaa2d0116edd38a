// Big integers, the 64-character text alphabet, bit texts and the RSA check of signed lines. The
// RSA tests make their own keys (random primes found with Miller-Rabin over TBigInt) and sign lines
// in the text form that RsaDecrypt undoes.

#include "utilities/BigInt.h"
#include "utilities/BigIntRSA.h"

#include "testsigner.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <utility>

namespace {

using i128 = __int128;
using u128 = unsigned __int128;

// Uses the same order as BytesToText64: the character at index i encodes the 6-bit value i.
const QByteArray Alphabet = "aAbBcCdDeEfFgGhHiIjJkKlLmMnNoOpPqQrRsStTuUvVwWxXyYzZ0123456789+=";
// A fixed message that signed lines should give back; the rejection tests check that altered input
// does not yield it.
const QByteArray Marker = "QOVRAHUB100";

// Values are compared through decimal text, so failures print numbers, and differences in digit
// layout or in the sign byte of zero do not matter.
TBigInt Dec(const QByteArray& text) {
    return DecimalTextToBigInt(text);
}
QByteArray DecOf(const TBigInt& value) {
    return BigIntToDecimalText(value);
}

QByteArray DecOf(i128 value) {
    if (value == 0) return "0";
    const bool negative = value < 0;
    // Negates as −(value + 1) + 1 in unsigned arithmetic, so the most negative i128 does not
    // overflow.
    u128 magnitude = negative ? u128(-(value + 1)) + 1 : u128(value);
    QByteArray text;
    while (magnitude) {
        text.prepend(char('0' + int(magnitude % 10)));
        magnitude /= 10;
    }
    return negative ? "-" + text : text;
}

// Euclid on magnitudes; std::exchange moves b into a while b takes a % b. Gcd(0, 0) is 0 and the
// result is never negative.
i128 Gcd(i128 a, i128 b) {
    if (a < 0) a = -a;
    if (b < 0) b = -b;
    while (b) a = std::exchange(b, a % b);
    return a;
}

// Builds the value through the decimal parser, so the arithmetic tests depend on just one way of
// making numbers.
TBigInt Big(i128 value) {
    return Dec(DecOf(value));
}

using testsigner::BytesToText64;

QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray bytes;
    for (const int v : values) bytes.append(char(v));
    return bytes;
}

QByteArray RandomBytes(std::mt19937_64& random, qsizetype size) {
    QByteArray bytes(size, '\0');
    // Keeps the low 8 bits of each 64-bit draw.
    for (auto& b : bytes) b = char(random() & 0xFF);
    return bytes;
}

// A random number of exactly the given bits, with digits biased toward the values that stress the
// quotient estimate of long division (0, 1, 2^30, 2^31 − 1).
TBigInt RandomBig(std::mt19937_64& random, int bits, bool awkward = false) {
    // Digits hold 31 bits, so bits needs (bits + 30) / 31 of them. The sign keeps its default, so
    // callers set sign = 0 to make a value negative.
    TBigInt value;
    value.digits.assign(std::size_t((bits + 30) / 31), 0);
    for (auto& digit : value.digits) {
        // A pick is drawn for every digit even when awkward is false, so a seed gives different
        // values with and without awkward.
        const auto pick = random() % 6;
        if (awkward && pick == 0)
            digit = 0;
        else if (awkward && pick == 1)
            digit = 0x7FFFFFFF;
        else if (awkward && pick == 2)
            digit = 0x40000000;
        else
            digit = std::uint32_t(random() & 0x7FFFFFFF);
    }
    // topBits is between 1 and 31. Masking and then setting the top bit makes the length exact:
    // for bits = 40 there are two digits, topBits = 9, and the top digit lies in [256, 511].
    const int topBits = bits - 31 * (int(value.digits.size()) - 1);
    value.digits.back() &= (1u << topBits) - 1;
    value.digits.back() |= 1u << (topBits - 1);
    return value;
}

// Compares the magnitude with an empty value, so freed, unnormalised and sign-0 zeros all count as
// zero.
bool IsZero(const TBigInt& value) {
    return BigIntCompareMagnitude(value, TBigInt{}) == 0;
}
// Sign byte 0 marks a negative value, but zero never counts as negative.
bool IsNegative(const TBigInt& value) {
    return value.sign == 0 && !IsZero(value);
}

// --- Text alphabet and bit texts ---

struct TextCase {
    QByteArray text;
    QByteArray bytes;
};

class Text64ToBytesCase : public ::testing::TestWithParam<TextCase> {};

TEST_P(Text64ToBytesCase, DecodesSixBitsPerCharacterAndDropsTheTail) {
    EXPECT_EQ(Text64ToBytes(GetParam().text).toHex(), GetParam().bytes.toHex());
}

// Each character is 6 bits: "AAAA" is four times 000001, which is 000001000001000001000001, or 04
// 10 41. Leftover bits shorter than a byte are dropped.
INSTANTIATE_TEST_SUITE_P(
    BigInt, Text64ToBytesCase,
    ::testing::Values(TextCase{"aaaa", Bytes({0, 0, 0})},
                      TextCase{"AAAA", Bytes({0x04, 0x10, 0x41})},
                      TextCase{"AAAAA", Bytes({0x04, 0x10, 0x41})}, // 6 bits dropped
                      TextCase{"", ""}, TextCase{"A", ""},
                      TextCase{"==", Bytes({0xFF})},               // "=" is 63; 4 bits dropped
                      TextCase{"Z0+=", Bytes({0xCF, 0x4F, 0xBF})}, // 51, 52, 62, 63
                      // Characters outside the alphabet contribute nothing.
                      TextCase{" A-A\r\nA/A*\xC3\xA9", Bytes({0x04, 0x10, 0x41})}));

// Sizes 0 to 39 cover every remainder mod 3. One character followed by two zero-valued ones gives
// 18 bits, so the first byte is the character's value shifted left by 2.
TEST(Text64ToBytes, UndoesTheAlphabetEncodingOfAnyBytes) {
    std::mt19937_64 random(64);
    for (qsizetype size = 0; size < 40; ++size) {
        const QByteArray bytes = RandomBytes(random, size);
        ASSERT_EQ(Text64ToBytes(BytesToText64(bytes)), bytes) << size;
    }
    for (int i = 0; i < 64; ++i) // each character stands for its position
        EXPECT_EQ(Text64ToBytes(QByteArray(1, Alphabet[i]) + "aa").at(0), char(i << 2));
}

TEST(BitTexts, ConvertBetweenBytesBitsAndNumbers) {
    EXPECT_EQ(BitTextToBytes("1"), Bytes({1}));
    EXPECT_EQ(BitTextToBytes(""), QByteArray());
    // Bit text is padded at the front to whole bytes: nine bits give 01 00.
    EXPECT_EQ(BitTextToBytes("100000000"), Bytes({1, 0}));
    EXPECT_EQ(BitTextToBytes("x1y1"), Bytes({5})); // only "1" is a one bit
    EXPECT_EQ(BytesToBitText(Bytes({0, 0xFF, 0x05})), QByteArray("000000001111111100000101"));
    EXPECT_EQ(BytesToBitText(""), QByteArray());
    EXPECT_EQ(BigIntToBitText(TBigInt{}), QByteArray("0"));
    // Bit text holds the magnitude only, so −6 gives 110. Zero gives a single "0".
    EXPECT_EQ(BigIntToBitText(Big(-6)), QByteArray("110"));
    EXPECT_EQ(DecOf(BitTextToBigInt("0001011")), QByteArray("11"));
    EXPECT_EQ(DecOf(BitTextToBigInt("")), QByteArray("0"));
    EXPECT_EQ(DecOf(BitTextToBigInt("0000")), QByteArray("0"));
    // Bytes are read big-endian: 00 01 00 is 256.
    EXPECT_EQ(DecOf(BytesToBigInt(Bytes({0, 1, 0}))), QByteArray("256"));
    EXPECT_EQ(DecOf(BytesToBigInt("")), QByteArray("0"));
    EXPECT_EQ(DecOf(BytesToBigInt(QByteArray(16, char(0xFF)))),
              QByteArray("340282366920938463463374607431768211455"));
}

TEST(BitTexts, RoundTripNumbersOfEveryLength) {
    std::mt19937_64 random(31);
    // Lengths 1 to 200 cross both the 31-bit digit and 8-bit byte boundaries. RandomBig sets the
    // top bit, so the bit text has exactly bits characters.
    for (int bits = 1; bits <= 200; ++bits) {
        const TBigInt value = RandomBig(random, bits);
        const QByteArray text = BigIntToBitText(value);
        ASSERT_EQ(text.size(), bits);
        ASSERT_EQ(DecOf(BitTextToBigInt(text)), DecOf(value));
        ASSERT_EQ(DecOf(BytesToBigInt(BitTextToBytes(text))), DecOf(value));
        ASSERT_EQ(DecOf(BitTextToBigInt(BytesToBitText(BitTextToBytes(text)))), DecOf(value));
    }
}

// --- Decimal text ---

TEST(DecimalText, ReadsAndWritesKnownValues) {
    struct Case {
        QByteArray text, written;
    };
    // Parsing stops at the first non-digit ("12ab34" reads 12). No leading digit reads 0, and "-0"
    // writes back as "0".
    for (const Case& c :
         {Case{"0", "0"}, Case{"", "0"}, Case{"-", "0"}, Case{"-0", "0"}, Case{"0007", "7"},
          Case{"10000", "10000"}, Case{"99999999", "99999999"}, Case{"-123456789", "-123456789"},
          Case{"12ab34", "12"}, Case{"x5", "0"},
          Case{"1267650600228229401496703205376", "1267650600228229401496703205376"}})
        EXPECT_EQ(DecOf(Dec(c.text)), c.written) << c.text.constData();
    EXPECT_EQ(BigIntToBitText(Dec("1267650600228229401496703205376")),
              "1" + QByteArray(100, '0')); // 2^100
}

// --- Arithmetic against 128-bit machine arithmetic ---

TEST(BigIntArithmetic, AgreesWithMachineArithmeticOnSmallValues) {
    std::mt19937_64 random(125);
    // Draws from three ranges: −3 to 3 (zero included), up to 31 bits, and up to 62 bits. Products
    // of two 62-bit values stay inside i128.
    auto draw = [&]() -> std::int64_t {
        switch (random() % 4) {
        case 0:
            return std::int64_t(random() % 7) - 3;
        case 1:
            return std::int64_t(random() >> 33) * ((random() & 1) ? 1 : -1);
        default:
            return std::int64_t(random() >> 2) * ((random() & 1) ? 1 : -1);
        }
    };
    for (int i = 0; i < 4000; ++i) {
        const std::int64_t a = draw(), b = draw();
        const TBigInt x = Big(a), y = Big(b);
        ASSERT_EQ(DecOf(BigIntAdd(x, y)), DecOf(i128(a) + b));
        ASSERT_EQ(DecOf(BigIntSubtract(x, y)), DecOf(i128(a) - b));
        ASSERT_EQ(DecOf(BigIntMultiply(x, y)), DecOf(i128(a) * b));
        ASSERT_EQ(DecOf(BigIntSquare(x)), DecOf(i128(a) * a));
        ASSERT_EQ(DecOf(BigIntAbs(x)), DecOf(a < 0 ? -i128(a) : i128(a)));
        ASSERT_EQ(DecOf(BigIntNegate(x)), DecOf(-i128(a)));
        // The expected order compares magnitudes only, matching BigIntCompareMagnitude.
        const int order = (a < 0 ? -i128(a) : i128(a)) < (b < 0 ? -i128(b) : i128(b))   ? -1
                          : (a < 0 ? -i128(a) : i128(a)) > (b < 0 ? -i128(b) : i128(b)) ? 1
                                                                                        : 0;
        ASSERT_EQ(BigIntCompareMagnitude(x, y), order);
        ASSERT_EQ(DecOf(BigIntGcd(x, y)), DecOf(Gcd(a, b)));
        // A zero divisor is left to DivisionByZeroHasDefinedResults.
        if (b == 0) continue;
        TBigInt q, r;
        BigIntDivMod(x, y, q, r);
        ASSERT_EQ(DecOf(q), DecOf(i128(a) / b)) << a << " / " << b;
        ASSERT_EQ(DecOf(r), DecOf(i128(a) % b)) << a << " % " << b;
        const i128 n = b < 0 ? -i128(b) : i128(b);
        // Builds the residue in [0, |b|): a = −7 and b = 2 give −7 % 2 = −1, then (−1 + 2) % 2 =
        // 1.
        const i128 residue = ((i128(a) % n) + n) % n;
        ASSERT_EQ(DecOf(BigIntMod(x, y)), DecOf(residue));
    }
}

// The quotient rounds toward zero and the remainder takes the dividend's sign, while BigIntMod
// stays non-negative: −1 and 5 give remainder −1 but residue 4.
TEST(BigIntArithmetic, TruncatingDivisionAndNonNegativeResidues) {
    struct Case {
        int a, b, q, r, mod;
    };
    for (const Case& c : {Case{7, 2, 3, 1, 1}, Case{-7, 2, -3, -1, 1}, Case{7, -2, -3, 1, 1},
                          Case{-7, -2, 3, -1, 1}, Case{-8, 2, -4, 0, 0}, Case{1, 5, 0, 1, 1},
                          Case{-1, 5, 0, -1, 4}, Case{0, -3, 0, 0, 0}}) {
        TBigInt q, r;
        BigIntDivMod(Big(c.a), Big(c.b), q, r);
        EXPECT_EQ(DecOf(q), DecOf(c.q)) << c.a << " / " << c.b;
        EXPECT_EQ(DecOf(r), DecOf(c.r)) << c.a << " / " << c.b;
        EXPECT_EQ(DecOf(BigIntMod(Big(c.a), Big(c.b))), DecOf(c.mod)) << c.a << " mod " << c.b;
        EXPECT_FALSE(IsNegative(q) && IsZero(q));
    }
    // −9 + 2 = −7 ≡ 3 (mod 5), and −3 · 4 = −12 ≡ 3 (mod 5).
    EXPECT_EQ(DecOf(BigIntAddMod(Big(-9), Big(2), Big(5))), QByteArray("3"));
    EXPECT_EQ(DecOf(BigIntMulMod(Big(-3), Big(4), Big(5))), QByteArray("3"));
}

// Alternates plain and awkward digits. RandomBig always sets a top bit, so b is never zero.
TEST(BigIntArithmetic, LongDivisionHoldsOnLargeAndAwkwardNumbers) {
    std::mt19937_64 random(2031);
    for (int i = 0; i < 3000; ++i) {
        const bool awkward = i % 2;
        const int aBits = 1 + int(random() % 700), bBits = 1 + int(random() % 400);
        TBigInt a = RandomBig(random, aBits, awkward), b = RandomBig(random, bBits, awkward);
        if (random() & 1) a.sign = 0;
        if (random() & 1) b.sign = 0;
        TBigInt q, r;
        BigIntDivMod(a, b, q, r);
        // |r| < |b|, r is zero or carries the sign of a, and q · b + r rebuilds a.
        ASSERT_LT(BigIntCompareMagnitude(r, b), 0);
        ASSERT_TRUE(IsZero(r) || IsNegative(r) == IsNegative(a));
        ASSERT_EQ(DecOf(BigIntAdd(BigIntMultiply(q, b), r)), DecOf(a))
            << DecOf(a).constData() << " / " << DecOf(b).constData();
        // The quotient of a product is exact.
        TBigInt q2, r2;
        BigIntDivMod(BigIntMultiply(a, b), b, q2, r2);
        ASSERT_TRUE(IsZero(r2));
        ASSERT_EQ(DecOf(q2), DecOf(a));
    }
}

TEST(BigIntArithmetic, RingIdentitiesHoldOnLargeNumbers) {
    std::mt19937_64 random(7);
    for (int i = 0; i < 300; ++i) {
        // Sizes reach 1100 bits, so a single digit and many-digit products both occur.
        TBigInt a = RandomBig(random, 1 + int(random() % 1100), true);
        TBigInt b = RandomBig(random, 1 + int(random() % 1100), true);
        const TBigInt c = RandomBig(random, 1 + int(random() % 300));
        if (random() & 1) a.sign = 0;
        if (random() & 1) b.sign = 0;
        ASSERT_EQ(DecOf(BigIntSubtract(BigIntAdd(a, b), b)), DecOf(a));
        ASSERT_EQ(DecOf(BigIntMultiply(a, b)), DecOf(BigIntMultiply(b, a)));
        ASSERT_EQ(DecOf(BigIntSquare(a)), DecOf(BigIntMultiply(a, a)));
        ASSERT_EQ(DecOf(BigIntMultiply(BigIntAdd(a, b), c)),
                  DecOf(BigIntAdd(BigIntMultiply(a, c), BigIntMultiply(b, c))));
        ASSERT_EQ(DecOf(Dec(DecOf(a))), DecOf(a));
        ASSERT_TRUE(IsZero(BigIntAdd(a, BigIntNegate(a))));
    }
}

TEST(BigIntArithmetic, WordOperationsAndDigitShifts) {
    std::mt19937_64 random(32);
    for (int i = 0; i < 500; ++i) {
        TBigInt a = RandomBig(random, 1 + int(random() % 300), true);
        if (random() & 1) a.sign = 0;
        // Dividing by word | 1 keeps the divisor odd and never zero. Quotient and remainder are
        // checked against magnitudes, since the word division works on |a|.
        const std::uint32_t word = std::uint32_t(random());
        TBigInt product = a;
        BigIntMultiplyByWord(product, word);
        ASSERT_EQ(DecOf(product), DecOf(BigIntMultiply(a, Dec(QByteArray::number(word)))));
        TBigInt quotient = a;
        const std::uint32_t remainder = BigIntDivideByWord(quotient, word | 1);
        TBigInt q, r;
        BigIntDivMod(BigIntAbs(a), Dec(QByteArray::number(word | 1)), q, r);
        ASSERT_EQ(DecOf(BigIntAbs(quotient)), DecOf(q));
        ASSERT_EQ(QByteArray::number(remainder), DecOf(r));

        const TBigInt base = Dec("2147483648"); // 2^31
        // Shifting left by one digit multiplies by the 2^31 base; shifting right matches the floor
        // of |a| divided by it.
        ASSERT_EQ(DecOf(BigIntShiftDigitLeft(a)), DecOf(BigIntMultiply(a, base)));
        BigIntDivMod(BigIntAbs(a), base, q, r);
        ASSERT_EQ(DecOf(BigIntAbs(BigIntShiftDigitRight(a))), DecOf(q));
    }
    TBigInt small = Big(-5);
    // Dividing 5 by a larger word gives quotient 0 and remainder 5, and the zero it leaves is
    // positive.
    EXPECT_EQ(BigIntDivideByWord(small, 0xFFFFFFFFu), 5u);
    EXPECT_TRUE(IsZero(small));
    EXPECT_EQ(small.sign, 1); // zero is positive
    TBigInt big = Dec("123456789012345678901234567890");
    EXPECT_EQ(BigIntDivideByWord(big, 0xFFFFFFFFu), 2694577080u);
}

// q and r start at 99, so the checks show both are overwritten. A zero divisor gives quotient 0
// and keeps the dividend as remainder; the other zero-modulus calls return 0, and word division by
// 0 leaves the value unchanged.
TEST(BigIntArithmetic, DivisionByZeroHasDefinedResults) {
    TBigInt q = Big(99), r = Big(99);
    BigIntDivMod(Big(-17), TBigInt{}, q, r);
    EXPECT_EQ(DecOf(q), QByteArray("0"));
    EXPECT_EQ(DecOf(r), QByteArray("-17"));
    EXPECT_EQ(DecOf(BigIntMod(Big(-17), TBigInt{})), QByteArray("-17"));
    TBigInt value = Big(17);
    EXPECT_EQ(BigIntDivideByWord(value, 0), 0u);
    EXPECT_EQ(DecOf(value), QByteArray("17"));
    EXPECT_EQ(DecOf(BigIntPowMod(Big(3), Big(4), TBigInt{})), QByteArray("0"));
    EXPECT_EQ(DecOf(BigIntModInverse(Big(3), TBigInt{})), QByteArray("0"));
    EXPECT_EQ(DecOf(BigIntGcd(TBigInt{}, TBigInt{})), QByteArray("0"));
}

TEST(BigIntArithmetic, OutputsMayBeTheInputs) {
    TBigInt a = Big(-47), b = Big(5);
    // −47 / 5 truncates to −9 with remainder −2, even though the outputs are also the inputs.
    BigIntDivMod(a, b, a, b);
    EXPECT_EQ(DecOf(a), QByteArray("-9"));
    EXPECT_EQ(DecOf(b), QByteArray("-2"));
    TBigInt c = Big(30), d = TBigInt{};
    // d is both the zero divisor and the quotient output, and c is dividend and remainder. The
    // result shows the divisor is read before any output is written.
    BigIntDivMod(c, d, d, c);
    EXPECT_EQ(DecOf(d), QByteArray("0"));
    EXPECT_EQ(DecOf(c), QByteArray("30"));
}

TEST(BigIntArithmetic, AcceptsUnnormalisedAndFreedValues) {
    TBigInt wide; // digits of 2^31 and more carry into the next digit
    wide.digits = {0xFFFFFFFFu, 0x80000000u, 0, 0};
    // (2^32 − 1) + 2^31 · 2^31 = 2^62 + 2^32 − 1
    EXPECT_EQ(DecOf(wide), DecOf((i128(1) << 62) + (i128(1) << 32) - 1));
    EXPECT_EQ(DecOf(BigIntAdd(wide, Big(1))), DecOf((i128(1) << 62) + (i128(1) << 32)));
    TBigInt odd = Big(12);
    odd.sign = 7; // any byte other than 0 is positive
    EXPECT_EQ(DecOf(BigIntNegate(odd)), QByteArray("-12"));
    TBigInt freed = Dec("-98765432109876543210");
    // A freed value has no digits and acts as zero everywhere: 3^0 mod 7 is 1 and 0^3 mod 7 is 0.
    FreeBigInt(freed);
    EXPECT_TRUE(freed.digits.empty());
    EXPECT_TRUE(IsZero(freed));
    EXPECT_EQ(BigIntToBitText(freed), QByteArray("0"));
    EXPECT_EQ(DecOf(BigIntAdd(freed, Big(3))), QByteArray("3"));
    EXPECT_EQ(DecOf(BigIntPowMod(Big(3), freed, Big(7))), QByteArray("1"));
    EXPECT_EQ(DecOf(BigIntPowMod(freed, Big(3), Big(7))), QByteArray("0"));
    TBigInt negativeZero;
    negativeZero.sign = 0;
    EXPECT_EQ(DecOf(negativeZero), QByteArray("0"));
    EXPECT_EQ(BigIntAbs(negativeZero).sign, 1);
}

// --- Modular arithmetic ---

std::uint64_t ReferencePowMod(std::uint64_t base, std::uint64_t exponent, std::uint64_t modulus) {
    // Works in u128 so the product of two 64-bit residues cannot overflow; 1 % modulus makes a
    // modulus of 1 give 0.
    u128 result = 1 % modulus, power = base % modulus;
    for (; exponent; exponent >>= 1) {
        if (exponent & 1) result = result * power % modulus;
        power = power * power % modulus;
    }
    return std::uint64_t(result);
}

TEST(BigIntPowMod, AgreesWithMachineArithmeticForOddAndEvenModuli) {
    std::mt19937_64 random(1125);
    for (int i = 0; i < 3000; ++i) {
        // The modulus is at least 2 and its size varies through a random shift. Bases that reduce
        // to zero are skipped because BigIntPowMod returns 0 for them even with exponent 0, where
        // the reference returns 1.
        const std::uint64_t modulus = 2 + (random() >> (random() % 62));
        const std::uint64_t base = random() >> (random() % 64),
                            exponent = random() >> (random() % 64);
        if (std::uint64_t(base % modulus) == 0) continue; // reduced to zero: covered below
        ASSERT_EQ(
            DecOf(BigIntPowMod(Dec(QByteArray::number(base)), Dec(QByteArray::number(exponent)),
                               Dec(QByteArray::number(modulus)))),
            QByteArray::number(ReferencePowMod(base, exponent, modulus)))
            << base << "^" << exponent << " mod " << modulus;
    }
}

TEST(BigIntPowMod, MontgomeryAgreesWithPlainSquareAndMultiplyOnLargeModuli) {
    std::mt19937_64 random(4);
    for (int i = 0; i < 40; ++i) {
        // Moduli of 2 to 1101 bits are not forced odd, so even moduli occur; every third one uses
        // awkward digits.
        TBigInt modulus = RandomBig(random, 2 + int(random() % 1100), i % 3 == 0);
        const TBigInt base = RandomBig(random, 1 + int(random() % 1200));
        const TBigInt exponent = RandomBig(random, 1 + int(random() % 120));
        TBigInt expected = Big(1);
        TBigInt power = BigIntMod(base, modulus);
        const QByteArray bits = BigIntToBitText(exponent);
        // Reads exponent bits from least to most significant, squaring power after each bit.
        for (qsizetype k = bits.size(); k-- > 0;) {
            if (bits[k] == '1') expected = BigIntMulMod(expected, power, modulus);
            power = BigIntMulMod(power, power, modulus);
        }
        expected = BigIntMod(expected, modulus);
        ASSERT_EQ(DecOf(BigIntPowMod(base, exponent, modulus)), DecOf(expected)) << i;
    }
}

TEST(BigIntPowMod, FermatHoldsForMersennePrimes) {
    std::mt19937_64 random(127);
    for (const int exponentBits : {31, 61, 127, 521}) {
        // 2^k − 1 is prime for each listed k, so base^(p − 1) ≡ 1 for every base below p that is
        // not a multiple of it.
        const TBigInt prime =
            BigIntSubtract(BitTextToBigInt("1" + QByteArray(exponentBits, '0')), Big(1));
        const TBigInt primeLessOne = BigIntSubtract(prime, Big(1));
        for (int i = 0; i < 5; ++i) {
            const TBigInt base = RandomBig(random, 2 + int(random() % (exponentBits - 1)));
            EXPECT_EQ(DecOf(BigIntPowMod(base, primeLessOne, prime)), QByteArray("1"));
        }
    }
}

TEST(BigIntPowMod, EdgeCases) {
    struct Case {
        i128 base, exponent, modulus;
        const char* result;
    };
    // Cases: a negative modulus uses its magnitude (125 mod 7 = 6); a negative exponent goes
    // through the inverse (3^−2 = 5^2 = 25 ≡ 4 mod 7); 6^100 holds 2^100, which 1024 divides.
    for (const Case& c :
         {Case{21, 5, 7, "0"}, // base a multiple of the modulus
          Case{0, 0, 7, "0"},  // a zero base gives zero, even to the power 0
          Case{5, 0, 7, "1"}, Case{5, 0, 1, "0"}, Case{5, 3, 1, "0"}, Case{5, 3, -7, "6"},
          Case{-2, 3, 7, "6"},                      // the base is reduced to its residue 5
          Case{3, -1, 7, "5"},                      // the inverse of 3, as 3 · 5 ≡ 1
          Case{3, -2, 7, "4"}, Case{2, -1, 8, "0"}, // no inverse
          Case{7, 1, 2, "1"}, Case{6, 100, 1024, "0"}, Case{3, 100, 1024, "977"}}) {
        EXPECT_EQ(DecOf(BigIntPowMod(Big(c.base), Big(c.exponent), Big(c.modulus))),
                  QByteArray(c.result))
            << DecOf(c.base).constData() << "^" << DecOf(c.exponent).constData() << " mod "
            << DecOf(c.modulus).constData();
    }
    std::mt19937_64 random(3);
    const TBigInt modulus = RandomBig(random, 1016);
    // Any multiple of the 1016-bit modulus raises to zero.
    EXPECT_TRUE(IsZero(BigIntPowMod(BigIntMultiply(modulus, Big(12345)), Big(65537), modulus)));
}

TEST(BigIntModInverse, FindsTheInverseOrZero) {
    std::mt19937_64 random(9);
    for (int i = 0; i < 200; ++i) {
        const TBigInt n = RandomBig(random, 2 + int(random() % 600), i % 2);
        TBigInt a = RandomBig(random, 1 + int(random() % 700));
        if (random() & 1) a.sign = 0;
        const TBigInt inverse = BigIntModInverse(a, n);
        // With gcd 1, the inverse lies in [0, n) and a · inverse ≡ 1; otherwise the result is 0.
        // For example, −3 · 2 = −6 ≡ 1 (mod 7).
        if (DecOf(BigIntGcd(a, n)) == "1") {
            ASSERT_EQ(DecOf(BigIntMulMod(a, inverse, n)), QByteArray("1"));
            ASSERT_LT(BigIntCompareMagnitude(inverse, n), 0);
            ASSERT_FALSE(IsNegative(inverse));
        } else {
            ASSERT_TRUE(IsZero(inverse));
        }
    }
    EXPECT_EQ(DecOf(BigIntModInverse(Big(3), Big(1))), QByteArray("0"));
    EXPECT_EQ(DecOf(BigIntModInverse(Big(1), Big(2))), QByteArray("1"));
    EXPECT_EQ(DecOf(BigIntModInverse(Big(-3), Big(7))), QByteArray("2"));
    EXPECT_EQ(DecOf(BigIntModInverse(Big(65537), Big(1) /*no inverse mod 1*/)), QByteArray("0"));
}

// --- RSA: keys, signing and the check of signed lines ---

using testsigner::MakeKey;
using testsigner::SignLine;
using RsaKey = testsigner::TestKey;

// What the callers do with a line: key texts and line through Text64ToBytes, then RsaDecrypt.
QByteArray Recover(const QByteArray& line, const RsaKey& key) {
    const TBigInt modulus = BytesToBigInt(Text64ToBytes(key.modulusText));
    const TBigInt exponent = BytesToBigInt(Text64ToBytes(key.exponentText));
    return RsaDecrypt(Text64ToBytes(line), exponent, modulus);
}

class RsaDecryptTest : public ::testing::Test {
protected:
    // The keys are made once for the whole suite from fixed seeds. The 40-bit primes give an
    // 80-bit modulus, so narrow blocks are tested too.
    static void SetUpTestSuite() {
        key_ = new RsaKey(MakeKey(0x5EED1125, 508));
        otherKey_ = new RsaKey(MakeKey(0x5EED1126, 508));
        smallKey_ = new RsaKey(MakeKey(0x5EED1127, 40));
    }
    static void TearDownTestSuite() {
        delete key_;
        delete otherKey_;
        delete smallKey_;
    }
    static RsaKey* key_;
    static RsaKey* otherKey_;
    static RsaKey* smallKey_;
};
RsaKey* RsaDecryptTest::key_ = nullptr;
RsaKey* RsaDecryptTest::otherKey_ = nullptr;
RsaKey* RsaDecryptTest::smallKey_ = nullptr;

TEST_F(RsaDecryptTest, TheKeyHasTheSizeOfTheBuildConstants) {
    EXPECT_EQ(BigIntToBitText(key_->modulus).size(), 1016);
    // 1016 bits are 127 bytes, or 170 six-bit characters; 65537 needs 3 bytes, or 4 characters.
    EXPECT_EQ(key_->modulusText.size(), 170);
    EXPECT_EQ(key_->exponentText.size(), 4);
    EXPECT_EQ(DecOf(BytesToBigInt(Text64ToBytes(key_->modulusText))), DecOf(key_->modulus));
    EXPECT_EQ(DecOf(BytesToBigInt(Text64ToBytes(key_->exponentText))), QByteArray("65537"));
}

TEST_F(RsaDecryptTest, ASignedLineGivesBackItsText) {
    std::mt19937_64 random(1);
    // 400 bytes plus the three lead bits make 3203 bits, which is four 1015-bit blocks. The 300
    // zero bytes fill whole blocks with zero bits.
    const QByteArray longText = RandomBytes(random, 400);       // several blocks
    QByteArray zeros = "start" + QByteArray(300, '\0') + "end"; // whole blocks of zero bits
    for (const QByteArray& message : {Marker, QByteArray("0123456789ABCDEF0123456789ABCDEF"),
                                      longText, zeros, QByteArray("x")}) {
        const QByteArray line = SignLine(message, *key_);
        EXPECT_EQ(Recover(line, *key_), message) << message.left(40).toHex().constData();
        EXPECT_EQ(Recover(SignLine(message, *smallKey_), *smallKey_), message);
    }
}

TEST_F(RsaDecryptTest, CharactersOutsideTheAlphabetInALineAreIgnored) {
    QByteArray line = SignLine(Marker, *key_);
    // A space and a trailing CRLF fall outside the alphabet and must not change the result.
    line.insert(line.size() / 2, ' ');
    EXPECT_EQ(Recover(line + "\r\n", *key_), Marker);
}

TEST_F(RsaDecryptTest, AChangedLineIsRejected) {
    const QByteArray line = SignLine(Marker, *key_);
    std::mt19937_64 random(2);
    for (int i = 0; i < 60; ++i) {
        QByteArray changed = line;
        // The last character is never chosen: for a 1016-bit line, four of its six bits are
        // padding that the decoder drops, so a change there can leave the bytes the same.
        const qsizetype at = qsizetype(random() % std::uint64_t(line.size() - 1));
        const qsizetype old = Alphabet.indexOf(changed[at]);
        // Adding 1 to 63 modulo 64 always yields a character different from the old one.
        changed[at] = Alphabet[(old + 1 + qsizetype(random() % 63)) % 64];
        EXPECT_NE(Recover(changed, *key_), Marker) << "changed at " << at;
    }
    // A line with one character dropped, shifted by one, or doubled must not verify either.
    EXPECT_NE(Recover(line.left(line.size() - 1), *key_), Marker);
    EXPECT_NE(Recover(line.mid(1), *key_), Marker);
    EXPECT_NE(Recover(line + line, *key_), Marker);
}

TEST_F(RsaDecryptTest, ALineSignedWithAnotherKeyIsRejected) {
    EXPECT_NE(Recover(SignLine(Marker, *otherKey_), *key_), Marker);
    EXPECT_NE(Recover(SignLine(Marker, *key_), *otherKey_), Marker);
    EXPECT_NE(Recover(SignLine(Marker, *smallKey_), *key_), Marker);
}

TEST_F(RsaDecryptTest, EmptyAllZeroAndGarbageLinesGiveNoText) {
    EXPECT_EQ(Recover("", *key_), QByteArray());
    EXPECT_EQ(Recover("\r\n  ", *key_), QByteArray());
    EXPECT_EQ(RsaDecrypt(QByteArray(200, '\0'), key_->publicExponent, key_->modulus), QByteArray());
    // 170 'a' decode to all-zero bytes, and 170 '=' decode to all-one bits, which lie above the
    // modulus.
    EXPECT_EQ(Recover(QByteArray(170, 'a'), *key_), QByteArray());
    // A block equal to the modulus (or above it) cannot come from the private key.
    EXPECT_EQ(RsaDecrypt(BitTextToBytes(BigIntToBitText(key_->modulus)), key_->publicExponent,
                         key_->modulus),
              QByteArray());
    EXPECT_EQ(Recover(QByteArray(170, '='), *key_), QByteArray());

    std::mt19937_64 random(3);
    for (int i = 0; i < 300; ++i) {
        QByteArray garbage;
        const int size = int(random() % 400);
        for (int k = 0; k < size; ++k)
            garbage.append(i % 2 ? Alphabet[random() % 64] : char(random() & 0xFF));
        ASSERT_NE(Recover(garbage, *key_), Marker);
    }
    // A long line is worked through block by block and ends.
    QByteArray longGarbage;
    for (int k = 0; k < 100000; ++k) longGarbage.append(Alphabet[random() % 64]);
    EXPECT_NE(Recover(longGarbage, *key_), Marker);
}

TEST(RsaDecrypt, TinyAndDegenerateKeysNeverFailOrLoop) {
    std::mt19937_64 random(4);
    // The moduli include 0 and 1, and values just below and above powers of two.
    for (const int modulus : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 15, 16, 17, 255, 256, 257, 65535}) {
        for (int i = 0; i < 40; ++i) {
            const QByteArray input = RandomBytes(random, qsizetype(random() % 24));
            TBigInt exponent = Big(i128(random() % 100000));
            // Every seventh exponent is made negative by clearing its sign byte.
            if (i % 7 == 0) exponent.sign = 0;
            const QByteArray out = RsaDecrypt(input, exponent, Big(modulus));
            if (modulus < 2) {
                ASSERT_TRUE(out.isEmpty());
            }
            // The output cannot have more message bits than blocks × their width.
            ASSERT_LE(out.size(), input.size() * 2 + 1);
        }
    }
    EXPECT_EQ(RsaDecrypt("\x07", Big(1), Big(-8)), QByteArray()); // one block 111, no message bits
}

} // namespace
