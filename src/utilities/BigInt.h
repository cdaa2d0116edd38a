#pragma once
// Arbitrary-precision signed integers and the texts that carry keys and signed lines: the
// 64-character text alphabet, byte strings and bit texts ("0" and "1", most significant bit first).
//
// Every routine accepts every input: any length, any digit values (a digit of 2^31 or more counts
// with its full value, an empty digit array counts as zero, any sign byte other than 0 as
// positive), and returns a normalised result. No routine reports errors; division by zero and
// moduli without a result have defined answers, given below. The routines keep no shared state and
// may run on any thread.

#include <QByteArray>

#include <cstdint>
#include <vector>

// One signed big integer. The value is sign × the sum of digits[i] × 2^(31·i). Results of the
// routines below are normalised: every digit below 2^31, no leading zero digits, zero is one digit
// 0 with a positive sign. Copying the value copies its digits.
struct TBigInt {
    std::uint8_t sign = 1;                // 0 negative, 1 positive
    std::vector<std::uint32_t> digits{0}; // base 2^31, least significant first
};

// --- Conversions ---

// Decodes a text in the alphabet "aAbB…zZ0123456789+=" ("a" is 0, "=" is 63): 6 bits per character,
// most significant first; characters outside the alphabet contribute nothing; the bits are cut into
// bytes from the start and fewer than 8 bits left at the end are dropped.
QByteArray Text64ToBytes(const QByteArray& text);

// The bytes as one big-endian number (first byte most significant); always positive.
TBigInt BytesToBigInt(const QByteArray& bytes);

// 8 characters per byte, most significant bit first, leading zeros kept.
QByteArray BytesToBitText(const QByteArray& bytes);

// The bit text padded in front with "0" to a multiple of 8 characters, each group one byte. Any
// character other than "1" counts as a zero bit.
QByteArray BitTextToBytes(const QByteArray& bitText);

// The magnitude in binary without leading zeros; "0" for zero.
QByteArray BigIntToBitText(const TBigInt& value);

// The bit text read as a binary number (any character other than "1" is a zero bit); positive.
TBigInt BitTextToBigInt(const QByteArray& bitText);

// Releases the digit array; the value is zero (an empty digit array) afterwards.
void FreeBigInt(TBigInt& value);

// Decimal text: an optional "-", then digits; reading stops at the first other character, and a
// text without digits is zero. Written back without leading zeros, "-" in front of negatives.
TBigInt DecimalTextToBigInt(const QByteArray& text);
QByteArray BigIntToDecimalText(const TBigInt& value);

// --- Arithmetic: every result is new, inputs are unchanged unless said otherwise ---

TBigInt BigIntAbs(const TBigInt& value);
TBigInt BigIntNegate(const TBigInt& value); // zero stays positive

// Compares the magnitudes: -1 when |a| < |b|, 0 when equal, 1 when |a| > |b|.
int BigIntCompareMagnitude(const TBigInt& a, const TBigInt& b);

TBigInt BigIntAdd(const TBigInt& a, const TBigInt& b);
TBigInt BigIntSubtract(const TBigInt& a, const TBigInt& b); // a − b
TBigInt BigIntMultiply(const TBigInt& a, const TBigInt& b);
TBigInt BigIntSquare(const TBigInt& a);

// In place: the magnitude times factor (the sign is kept; a zero result becomes positive).
void BigIntMultiplyByWord(TBigInt& value, std::uint32_t factor);
// In place: the magnitude divided by divisor; returns the remainder of the magnitude. Division by
// zero leaves the value unchanged and returns 0.
std::uint32_t BigIntDivideByWord(TBigInt& value, std::uint32_t divisor);

// The value times 2^31 and the value's magnitude divided by 2^31 (sign kept; zero is positive).
TBigInt BigIntShiftDigitLeft(const TBigInt& value);
TBigInt BigIntShiftDigitRight(const TBigInt& value);

// Truncating division: a = quotient × b + remainder, |remainder| < |b|, the quotient rounded toward
// zero and the remainder carrying the sign of a. Division by zero gives quotient 0, remainder a.
void BigIntDivMod(const TBigInt& a, const TBigInt& b, TBigInt& quotient, TBigInt& remainder);

// The least non-negative residue of a modulo |n|; a itself when n is zero.
TBigInt BigIntMod(const TBigInt& a, const TBigInt& n);
// (a + b) mod n and (a × b) mod n, as BigIntMod.
TBigInt BigIntAddMod(const TBigInt& a, const TBigInt& b, const TBigInt& n);
TBigInt BigIntMulMod(const TBigInt& a, const TBigInt& b, const TBigInt& n);

// The greatest common divisor of the magnitudes (0 for two zeros).
TBigInt BigIntGcd(const TBigInt& a, const TBigInt& b);

// x in [0, |n|) with a × x ≡ 1 (mod n); zero when there is none (gcd(a, n) ≠ 1 or |n| < 2).
TBigInt BigIntModInverse(const TBigInt& a, const TBigInt& n);

// base^exponent mod |modulus|, in [0, |modulus|). The base is first reduced; when that gives zero,
// or the modulus is zero or one, the result is zero. A negative exponent uses the inverse of the
// base (zero when it has none). Odd moduli use Montgomery multiplication with R = 2^k, k the
// modulus's bit length.
TBigInt BigIntPowMod(const TBigInt& base, const TBigInt& exponent, const TBigInt& modulus);
