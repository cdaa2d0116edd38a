/*
 * Implements the signed big integers of BigInt.h on unsigned magnitudes. Each public routine first
 * renormalises its inputs with MagOf, works on trimmed vectors of 31-bit digits in which zero is
 * empty, and turns the result back with Make, which gives zero its one-digit positive form.
 * Division runs through DivModMag, and ModMag, Residue, the inverse, the gcd and the power all
 * build on it. Powers modulo an odd number go through the Montgomery class, whose constant comes
 * from InverseMag modulo a power of two, while an even modulus reduces each product with a full
 * division. The text and bit conversions build or read magnitudes one bit at a time.
 */
#include "utilities/BigInt.h"

#include <algorithm>
#include <utility>

namespace {

// Digits hold 31 bits so that two digits plus a carry fit in 32 bits, and a digit product plus two
// digits stays below 2^63: (2^31−1)^2 + 2·(2^31−1) = 2^62 − 1.
constexpr int DigitBits = 31;
constexpr std::uint32_t DigitMask = 0x7FFFFFFFu;
constexpr std::uint64_t DigitBase = std::uint64_t(1) << DigitBits;

// A character's value is its index in this string; Text64ToBytes builds its lookup table from the
// first 64 characters.
constexpr char Text64Alphabet[] =
    "aAbBcCdDeEfFgGhHiIjJkKlLmMnNoOpPqQrRsStTuUvVwWxXyYzZ0123456789+=";

// A magnitude: 31-bit digits, least significant first, no leading zero digits; zero is empty.
using Mag = std::vector<std::uint32_t>;

// Dropping the top zero digits keeps the invariant that Compare and BitLength rely on: the top
// digit of a non-empty magnitude is never zero.
void Trim(Mag& a) {
    while (!a.empty() && a.back() == 0) a.pop_back();
}

// The magnitude of any TBigInt, whatever its digits hold.
Mag MagOf(const TBigInt& value) {
    // Bits above bit 30 of a stored word are carried into the next digit, so an unnormalised digit
    // still counts with its full value. For example, digits {0xFFFFFFFF} become {2^31−1, 1}, which
    // is again 2^32−1. The sign plays no part here.
    Mag a;
    a.reserve(value.digits.size() + 1);
    std::uint64_t carry = 0;
    for (const std::uint32_t word : value.digits) {
        const std::uint64_t sum = std::uint64_t(word) + carry;
        a.push_back(std::uint32_t(sum & DigitMask));
        carry = sum >> DigitBits;
    }
    // The last word plus its carry can leave more than 31 bits, so the carry may need one more
    // digit.
    while (carry) {
        a.push_back(std::uint32_t(carry & DigitMask));
        carry >>= DigitBits;
    }
    Trim(a);
    return a;
}

bool IsNegative(const TBigInt& value) {
    // Only a sign byte of 0 is negative; every other byte value counts as positive.
    return value.sign == 0;
}

TBigInt Make(Mag a, bool negative) {
    // Trimming comes first, so a zero magnitude returns the default TBigInt (digits {0}, positive)
    // whatever negative says. This means there is no negative zero.
    Trim(a);
    TBigInt r;
    if (a.empty()) return r;
    r.digits = std::move(a);
    r.sign = negative ? 0 : 1;
    return r;
}

int Compare(const Mag& a, const Mag& b) {
    // Both magnitudes are trimmed, so more digits means a larger value; magnitudes of equal length
    // are compared from the top digit down.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    for (std::size_t i = a.size(); i-- > 0;)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    return 0;
}

Mag Add(const Mag& a, const Mag& b) {
    const Mag& longer = a.size() >= b.size() ? a : b;
    const Mag& shorter = a.size() >= b.size() ? b : a;
    // The extra digit takes the final carry, and Trim drops it when it is zero. The 32-bit sum
    // cannot overflow: 2·(2^31−1) + 1 = 2^32 − 1.
    Mag r(longer.size() + 1);
    std::uint32_t carry = 0;
    for (std::size_t i = 0; i < longer.size(); ++i) {
        const std::uint32_t sum = longer[i] + (i < shorter.size() ? shorter[i] : 0) + carry;
        r[i] = sum & DigitMask;
        carry = sum >> DigitBits;
    }
    r[longer.size()] = carry;
    Trim(r);
    return r;
}

// a − b for a ≥ b.
Mag Sub(const Mag& a, const Mag& b) {
    // The borrow is 0 or 1. A negative digit difference is lifted by 2^31 and the borrow is passed
    // up. With a ≥ b, no borrow leaves the top digit, so r needs no extra digit.
    Mag r(a.size());
    std::int64_t borrow = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        std::int64_t diff = std::int64_t(a[i]) - (i < b.size() ? b[i] : 0) - borrow;
        borrow = diff < 0;
        if (diff < 0) diff += std::int64_t(DigitBase);
        r[i] = std::uint32_t(diff);
    }
    Trim(r);
    return r;
}

Mag Mul(const Mag& a, const Mag& b) {
    if (a.empty() || b.empty()) return {};
    // Schoolbook product: row i adds a[i]·b into r starting at digit i. The row's final carry goes
    // into r[i + b.size()], which no earlier row has written.
    Mag r(a.size() + b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        std::uint64_t carry = 0;
        const std::uint64_t ai = a[i];
        for (std::size_t j = 0; j < b.size(); ++j) {
            const std::uint64_t t = ai * b[j] + r[i + j] + carry; // below 2^63
            r[i + j] = std::uint32_t(t & DigitMask);
            carry = t >> DigitBits;
        }
        r[i + b.size()] = std::uint32_t(carry);
    }
    Trim(r);
    return r;
}

void MulWord(Mag& a, std::uint32_t factor) {
    // The factor can use all 32 bits, so the carry left after the top digit may span two new
    // digits. A factor of 0 leaves only zero digits, which Trim then empties.
    std::uint64_t carry = 0;
    for (auto& digit : a) {
        const std::uint64_t t = std::uint64_t(digit) * factor + carry;
        digit = std::uint32_t(t & DigitMask);
        carry = t >> DigitBits;
    }
    while (carry) {
        a.push_back(std::uint32_t(carry & DigitMask));
        carry >>= DigitBits;
    }
    Trim(a);
}

// Divides in place by a non-zero divisor; returns the remainder.
std::uint32_t DivWord(Mag& a, std::uint32_t divisor) {
    // Works from the top digit down. Because rem < divisor, cur = rem·2^31 + a[i] stays below
    // divisor·2^31, so cur fits in 64 bits and each quotient digit fits in 31 bits.
    std::uint64_t rem = 0;
    for (std::size_t i = a.size(); i-- > 0;) {
        const std::uint64_t cur = (rem << DigitBits) | a[i];
        a[i] = std::uint32_t(cur / divisor);
        rem = cur % divisor;
    }
    Trim(a);
    return std::uint32_t(rem);
}

std::size_t BitLength(const Mag& a) {
    if (a.empty()) return 0;
    // After trimming, the top digit is non-zero, so __builtin_clz is defined for it. For example,
    // {5} gives 0·31 + (32 − 29) = 3.
    return (a.size() - 1) * DigitBits + (32 - std::size_t(__builtin_clz(a.back())));
}

bool TestBit(const Mag& a, std::size_t bit) {
    const std::size_t index = bit / DigitBits;
    // A bit beyond the top digit reads as 0.
    return index < a.size() && ((a[index] >> (bit % DigitBits)) & 1);
}

Mag ShiftLeftBits(const Mag& a, std::size_t bits) {
    if (a.empty()) return {};
    // Whole zero digits go below. Each digit shifted by part bits (below 2^62) splits into a low
    // 31-bit piece for its own place and a spill into the next place. The pieces land on disjoint
    // bits, so OR combines them.
    const std::size_t whole = bits / DigitBits;
    const int part = int(bits % DigitBits);
    Mag r(a.size() + whole + 1, 0);
    for (std::size_t i = 0; i < a.size(); ++i) {
        const std::uint64_t t = std::uint64_t(a[i]) << part;
        r[i + whole] |= std::uint32_t(t & DigitMask);
        r[i + whole + 1] |= std::uint32_t(t >> DigitBits);
    }
    Trim(r);
    return r;
}

Mag ShiftRightBits(const Mag& a, std::size_t bits) {
    const std::size_t whole = bits / DigitBits;
    // Shifting out every digit leaves zero. Otherwise each result digit takes the high bits of a[i
    // + whole] and, in its top part positions, the low bits of the digit above.
    if (whole >= a.size()) return {};
    const int part = int(bits % DigitBits);
    Mag r(a.size() - whole);
    for (std::size_t i = 0; i < r.size(); ++i) {
        std::uint64_t t = a[i + whole] >> part;
        if (part && i + whole + 1 < a.size())
            t |= (std::uint64_t(a[i + whole + 1]) << (DigitBits - part)) & DigitMask;
        r[i] = std::uint32_t(t);
    }
    Trim(r);
    return r;
}

// a mod 2^bits.
Mag LowBits(const Mag& a, std::size_t bits) {
    const std::size_t whole = bits / DigitBits;
    const int part = int(bits % DigitBits);
    // A value with no more than whole digits is already below 2^bits and comes back unchanged.
    // Otherwise the digits up to index whole are kept and the top one is masked to part bits. For
    // example, bits = 33 keeps digit 0 and the low 2 bits of digit 1.
    if (whole >= a.size()) return a;
    Mag r(a.begin(), a.begin() + std::ptrdiff_t(whole) + 1);
    r[whole] &= (std::uint32_t(1) << part) - 1;
    Trim(r);
    return r;
}

// Long division (Knuth's algorithm D in base 2^31) for a non-zero divisor.
void DivModMag(const Mag& u, const Mag& v, Mag& quotient, Mag& remainder) {
    // A dividend smaller than the divisor is its own remainder. A one-digit divisor goes through
    // DivWord, so vNext below is only read when a second divisor digit exists.
    if (Compare(u, v) < 0) {
        quotient.clear();
        remainder = u;
        return;
    }
    if (v.size() == 1) {
        quotient = u;
        const std::uint32_t rem = DivWord(quotient, v[0]);
        remainder = rem ? Mag{rem} : Mag{};
        return;
    }
    // Normalise so that the divisor's top digit has its highest bit (2^30) set.
    const int shift = DigitBits - int(32 - __builtin_clz(v.back()));
    // Shifting both operands by the same amount leaves the quotient unchanged and scales the
    // remainder by 2^shift, which the final ShiftRightBits undoes. The divisor keeps its digit
    // count; the dividend may gain a digit, which the resize to m + n + 1 digits allows for.
    const Mag vn = ShiftLeftBits(v, std::size_t(shift));
    Mag un0 = ShiftLeftBits(u, std::size_t(shift));
    const std::size_t n = vn.size();
    const std::size_t m = u.size() - v.size();
    // The working dividend is signed 64-bit because the multiply-and-subtract step passes through
    // negative values.
    std::vector<std::int64_t> un(un0.begin(), un0.end());
    un.resize(m + n + 1, 0);
    quotient.assign(m + 1, 0);
    const std::int64_t base = std::int64_t(DigitBase);
    const std::int64_t vTop = vn[n - 1], vNext = vn[n - 2];

    for (std::size_t j = m + 1; j-- > 0;) {
        // The quotient digit is estimated from the top two digits of the current window of the
        // dividend, divided by the divisor's top digit.
        const std::int64_t num = un[j + n] * base + un[j + n - 1];
        std::int64_t qhat = num / vTop;
        std::int64_t rhat = num % vTop;
        // The divisor's second digit tests the estimate, and each failed test lowers qhat by one.
        // Once rhat reaches the base the test can no longer fail, so the loop stops.
        while (qhat >= base || qhat * vNext > rhat * base + un[j + n - 2]) {
            --qhat;
            rhat += vTop;
            if (rhat >= base) break;
        }
        std::int64_t borrow = 0;
        // Subtracts qhat·vn from the window one digit at a time. The low 31 bits of each product
        // come off at once; its high part, less any negative spill from t, becomes the borrow into
        // the next digit.
        for (std::size_t i = 0; i < n; ++i) {
            const std::int64_t p = qhat * std::int64_t(vn[i]);
            const std::int64_t t = un[i + j] - borrow - (p & std::int64_t(DigitMask));
            un[i + j] = t & std::int64_t(DigitMask);
            borrow = (p >> DigitBits) - (t >> DigitBits);
        }
        const std::int64_t top = un[j + n] - borrow;
        un[j + n] = top;
        if (top < 0) {
            // qhat was one too large: add the divisor back once.
            --qhat;
            std::int64_t carry = 0;
            for (std::size_t i = 0; i < n; ++i) {
                const std::int64_t t = un[i + j] + std::int64_t(vn[i]) + carry;
                un[i + j] = t & std::int64_t(DigitMask);
                carry = t >> DigitBits;
            }
            un[j + n] += carry;
        }
        // After the optional add-back, qhat fits in 31 bits.
        quotient[j] = std::uint32_t(qhat);
    }
    Trim(quotient);
    // The low n digits of the working dividend hold the remainder scaled by 2^shift.
    Mag rest(un.begin(), un.begin() + std::ptrdiff_t(n));
    Trim(rest);
    remainder = ShiftRightBits(rest, std::size_t(shift));
}

Mag ModMag(const Mag& a, const Mag& n) {
    Mag q, r;
    DivModMag(a, n, q, r);
    return r;
}

// Signed sum on magnitudes with explicit signs.
TBigInt SignedAdd(const Mag& a, bool aNeg, const Mag& b, bool bNeg) {
    // Equal signs add the magnitudes. Otherwise the smaller magnitude is taken from the larger,
    // and the result keeps the sign of the larger; equal magnitudes give a positive zero.
    if (aNeg == bNeg) return Make(Add(a, b), aNeg);
    const int c = Compare(a, b);
    if (c == 0) return TBigInt{};
    return c > 0 ? Make(Sub(a, b), aNeg) : Make(Sub(b, a), bNeg);
}

// Least non-negative residue of a signed value modulo a non-zero n.
Mag Residue(const Mag& a, bool negative, const Mag& n) {
    // For a negative value, a non-zero remainder r of |a| becomes n − r. For example, a = −7 and n
    // = 5 give r = 2 and the residue 3.
    Mag r = ModMag(a, n);
    if (negative && !r.empty()) r = Sub(n, r);
    return r;
}

// Inverse of a modulo n (n ≥ 2) by the extended Euclidean algorithm; empty when there is none.
// The coefficients alternate in sign, so only their magnitudes are kept.
Mag InverseMag(const Mag& a, const Mag& n) {
    // Worked example, a = 3 and n = 7: the remainders are 7, 3, 1, 0 with quotients 2 and 3, and
    // the coefficient magnitudes are 0, 1, 2, 7. The loop ends with r0 = 1 and t0 = 2, negative,
    // and the residue of −2 is 5; check: 3·5 = 15 ≡ 1 (mod 7).
    Mag r0 = n, r1 = ModMag(a, n);
    Mag t0, t1 = {1};
    bool t1Negative = false; // sign of t1; t0 always has the other sign
    while (!r1.empty()) {
        Mag q, r;
        DivModMag(r0, r1, q, r);
        // t2 = t0 − q·t1; t0 and t1 have opposite signs, so the magnitudes add.
        Mag t2 = Add(t0, Mul(q, t1));
        r0 = std::move(r1);
        r1 = std::move(r);
        t0 = std::move(t1);
        t1 = std::move(t2);
        t1Negative = !t1Negative;
    }
    // A last non-zero remainder other than 1 means gcd(a, n) > 1. This includes a ≡ 0, where r1
    // starts empty and r0 stays n.
    if (r0 != Mag{1}) return {};
    // t0 carries the opposite sign of t1.
    const bool t0Negative = !t1Negative;
    return Residue(t0, t0Negative, n);
}

// Montgomery arithmetic modulo an odd n ≥ 3 with R = 2^k, k the bit length of n.
class Montgomery {
public:
    // R = 2^k exceeds n, and since n is odd it shares no factor with R. InverseMag therefore finds
    // n^−1 mod R, and R minus that inverse is n'.
    explicit Montgomery(const Mag& n) : n_(n), k_(BitLength(n)) {
        Mag r = ShiftLeftBits(Mag{1}, k_);
        nPrime_ = Sub(r, InverseMag(n_, r)); // n·n' ≡ −1 (mod R)
    }

    // ToForm multiplies by R with a shift and one division. FromForm reduces without multiplying,
    // which removes the factor R again.
    Mag ToForm(const Mag& a) const { return ModMag(ShiftLeftBits(a, k_), n_); }
    Mag FromForm(const Mag& a) const { return Reduce(a); }
    // Both operands are below n, so the product stays below n·R, as Reduce requires.
    Mag Multiply(const Mag& a, const Mag& b) const { return Reduce(Mul(a, b)); }

    // t·R^−1 mod n for t < n·R.
    Mag Reduce(const Mag& t) const {
        // m = (t mod R)·n' mod R makes t + m·n divisible by R, so the shift is exact. Since t <
        // n·R and m < R, u is below 2n, and one subtraction brings it below n.
        const Mag m = LowBits(Mul(LowBits(t, k_), nPrime_), k_);
        Mag u = ShiftRightBits(Add(t, Mul(m, n_)), k_);
        if (Compare(u, n_) >= 0) u = Sub(u, n_);
        return u;
    }

private:
    Mag n_;
    std::size_t k_;
    Mag nPrime_;
};

Mag PowModMag(const Mag& base, const Mag& exponent, const Mag& n) {
    // Right-to-left binary powering: each set bit i of the exponent multiplies in base^(2^i), and
    // the squaring after the top bit is skipped. An exponent of zero has no bits and gives 1 mod
    // n.
    const std::size_t bits = BitLength(exponent);
    // The Montgomery constant needs an inverse of n modulo R = 2^k, which only an odd n has.
    if (n[0] & 1) {
        const Montgomery mont(n);
        Mag power = mont.ToForm(base);
        Mag result = mont.ToForm(Mag{1});
        for (std::size_t i = 0; i < bits; ++i) {
            if (TestBit(exponent, i)) result = mont.Multiply(result, power);
            if (i + 1 < bits) power = mont.Multiply(power, power);
        }
        return mont.FromForm(result);
    }
    // An even modulus has no Montgomery form: square and multiply with plain reductions.
    Mag power = base;
    // Taking 1 mod n keeps the starting result below n; with n ≥ 2 it is 1.
    Mag result = ModMag(Mag{1}, n);
    for (std::size_t i = 0; i < bits; ++i) {
        if (TestBit(exponent, i)) result = ModMag(Mul(result, power), n);
        if (i + 1 < bits) power = ModMag(Mul(power, power), n);
    }
    return result;
}

// Builds a magnitude from bits given most significant first.
template <typename BitAt> Mag MagFromBits(std::size_t count, BitAt bitAt) {
    // bitAt is asked for positions counted from the most significant end, while i counts from the
    // least significant end, hence count − 1 − i.
    Mag a((count + DigitBits - 1) / DigitBits, 0);
    for (std::size_t i = 0; i < count; ++i) // i counts from the least significant bit
        if (bitAt(count - 1 - i)) a[i / DigitBits] |= std::uint32_t(1) << (i % DigitBits);
    Trim(a);
    return a;
}

} // namespace

// --- Conversions ---

QByteArray Text64ToBytes(const QByteArray& text) {
    // Every byte value maps to its alphabet index or to −1, so characters outside the alphabet are
    // skipped.
    signed char values[256];
    std::fill(std::begin(values), std::end(values), -1);
    for (int i = 0; i < 64; ++i) values[static_cast<unsigned char>(Text64Alphabet[i])] = char(i);

    QByteArray bytes;
    bytes.reserve(text.size() * 3 / 4 + 1);
    std::uint32_t pending = 0; // bits not yet forming a byte
    int pendingBits = 0;
    for (const char c : text) {
        const int value = values[static_cast<unsigned char>(c)];
        if (value < 0) continue;
        // pending never holds more than 13 bits: at most 7 left over plus 6 new. Whenever 8 or
        // more have gathered, the top 8 become a byte and only the rest stay.
        pending = (pending << 6) | std::uint32_t(value);
        pendingBits += 6;
        if (pendingBits >= 8) {
            pendingBits -= 8;
            bytes.append(char((pending >> pendingBits) & 0xFF));
            pending &= (1u << pendingBits) - 1;
        }
    }
    return bytes;
}

TBigInt BytesToBigInt(const QByteArray& bytes) {
    // Bit positions count from the first byte's top bit, so position 0 is bit 7 of bytes[0].
    const std::size_t count = std::size_t(bytes.size()) * 8;
    return Make(MagFromBits(count,
                            [&](std::size_t bit) {
                                const auto byte =
                                    static_cast<unsigned char>(bytes[qsizetype(bit / 8)]);
                                return (byte >> (7 - bit % 8)) & 1;
                            }),
                false);
}

QByteArray BytesToBitText(const QByteArray& bytes) {
    QByteArray text;
    text.reserve(bytes.size() * 8);
    for (const char c : bytes)
        for (int bit = 7; bit >= 0; --bit)
            text.append(((static_cast<unsigned char>(c) >> bit) & 1) ? '1' : '0');
    return text;
}

QByteArray BitTextToBytes(const QByteArray& bitText) {
    // Padding goes at the front so the value does not change: 10 characters get 6 leading zeros
    // and make 2 bytes.
    const qsizetype padding = (8 - bitText.size() % 8) % 8;
    const QByteArray padded = QByteArray(padding, '0') + bitText;
    QByteArray bytes(padded.size() / 8, '\0');
    for (qsizetype i = 0; i < padded.size(); ++i)
        if (padded[i] == '1') bytes[i / 8] = char(bytes[i / 8] | (0x80 >> (i % 8)));
    return bytes;
}

QByteArray BigIntToBitText(const TBigInt& value) {
    // Only the magnitude is written; the sign is dropped.
    const Mag a = MagOf(value);
    const std::size_t bits = BitLength(a);
    if (bits == 0) return QByteArrayLiteral("0");
    QByteArray text(qsizetype(bits), '0');
    for (std::size_t i = 0; i < bits; ++i)
        if (TestBit(a, i)) text[qsizetype(bits - 1 - i)] = '1';
    return text;
}

TBigInt BitTextToBigInt(const QByteArray& bitText) {
    return Make(MagFromBits(std::size_t(bitText.size()),
                            [&](std::size_t i) { return bitText[qsizetype(i)] == '1'; }),
                false);
}

void FreeBigInt(TBigInt& value) {
    // The empty digit array left here counts as zero to every routine, because MagOf reads it as
    // an empty magnitude.
    value.digits.clear();
    value.digits.shrink_to_fit();
    value.sign = 1;
}

TBigInt DecimalTextToBigInt(const QByteArray& text) {
    qsizetype pos = 0;
    const bool negative = !text.isEmpty() && text[0] == '-';
    if (negative) ++pos;
    qsizetype end = pos;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    // Groups of four decimal digits, the first group taking what is left over.
    Mag a;
    // The first group takes (digit count mod 4) characters, or four when that is zero, so every
    // later group has exactly four. "123456" is read as 12, then 3456, giving 12·10000 + 3456.
    // With no digits the loop does not run, and "-" alone gives positive zero through Make.
    qsizetype groupEnd = pos + (end - pos) % 4;
    if (groupEnd == pos) groupEnd += 4;
    while (pos < end) {
        std::uint32_t group = 0;
        for (; pos < groupEnd; ++pos) group = group * 10 + std::uint32_t(text[pos] - '0');
        MulWord(a, 10000);
        a = Add(a, group ? Mag{group} : Mag{});
        groupEnd += 4;
    }
    return Make(std::move(a), negative);
}

QByteArray BigIntToDecimalText(const TBigInt& value) {
    Mag a = MagOf(value);
    if (a.empty()) return QByteArrayLiteral("0");
    std::vector<std::uint32_t> groups; // base 10000, least significant first
    while (!a.empty()) groups.push_back(DivWord(a, 10000));
    QByteArray text = IsNegative(value) ? QByteArrayLiteral("-") : QByteArray();
    // The top group is written as is and every lower group is padded to four digits, so 1000005
    // becomes "100" followed by "0005".
    text += QByteArray::number(groups.back());
    for (std::size_t i = groups.size() - 1; i-- > 0;)
        text += QByteArray::number(groups[i]).rightJustified(4, '0');
    return text;
}

// --- Arithmetic ---

TBigInt BigIntAbs(const TBigInt& value) {
    return Make(MagOf(value), false);
}

TBigInt BigIntNegate(const TBigInt& value) {
    // Make turns a zero result positive, so negating zero keeps it positive.
    return Make(MagOf(value), !IsNegative(value));
}

int BigIntCompareMagnitude(const TBigInt& a, const TBigInt& b) {
    return Compare(MagOf(a), MagOf(b));
}

TBigInt BigIntAdd(const TBigInt& a, const TBigInt& b) {
    return SignedAdd(MagOf(a), IsNegative(a), MagOf(b), IsNegative(b));
}

TBigInt BigIntSubtract(const TBigInt& a, const TBigInt& b) {
    // Subtraction is addition with the sign of b flipped.
    return SignedAdd(MagOf(a), IsNegative(a), MagOf(b), !IsNegative(b));
}

TBigInt BigIntMultiply(const TBigInt& a, const TBigInt& b) {
    return Make(Mul(MagOf(a), MagOf(b)), IsNegative(a) != IsNegative(b));
}

TBigInt BigIntSquare(const TBigInt& a) {
    const Mag m = MagOf(a);
    return Make(Mul(m, m), false);
}

void BigIntMultiplyByWord(TBigInt& value, std::uint32_t factor) {
    Mag a = MagOf(value);
    MulWord(a, factor);
    value = Make(std::move(a), IsNegative(value));
}

std::uint32_t BigIntDivideByWord(TBigInt& value, std::uint32_t divisor) {
    // Returns before the value is read, so a zero divisor leaves it untouched.
    if (divisor == 0) return 0;
    Mag a = MagOf(value);
    const std::uint32_t rem = DivWord(a, divisor);
    value = Make(std::move(a), IsNegative(value));
    return rem;
}

TBigInt BigIntShiftDigitLeft(const TBigInt& value) {
    Mag a = MagOf(value);
    // A new lowest zero digit multiplies the magnitude by 2^31.
    if (!a.empty()) a.insert(a.begin(), 0);
    return Make(std::move(a), IsNegative(value));
}

TBigInt BigIntShiftDigitRight(const TBigInt& value) {
    Mag a = MagOf(value);
    // Dropping the lowest digit divides the magnitude by 2^31 and discards what is left over.
    if (!a.empty()) a.erase(a.begin());
    return Make(std::move(a), IsNegative(value));
}

void BigIntDivMod(const TBigInt& a, const TBigInt& b, TBigInt& quotient, TBigInt& remainder) {
    const Mag divisor = MagOf(b);
    if (divisor.empty()) {
        const TBigInt dividend = Make(MagOf(a), IsNegative(a)); // a may alias an output
        quotient = TBigInt{};
        remainder = dividend;
        return;
    }
    Mag q, r;
    DivModMag(MagOf(a), divisor, q, r);
    // Both signs are read before either output is assigned, so a or b may also be one of the
    // outputs. For example, −7 divided by 2 gives quotient −3 and remainder −1.
    const bool aNegative = IsNegative(a), bNegative = IsNegative(b);
    quotient = Make(std::move(q), aNegative != bNegative);
    remainder = Make(std::move(r), aNegative);
}

TBigInt BigIntMod(const TBigInt& a, const TBigInt& n) {
    const Mag modulus = MagOf(n);
    // The modulus's sign is ignored; a zero modulus returns a unchanged, in normalised form.
    if (modulus.empty()) return Make(MagOf(a), IsNegative(a));
    return Make(Residue(MagOf(a), IsNegative(a), modulus), false);
}

TBigInt BigIntAddMod(const TBigInt& a, const TBigInt& b, const TBigInt& n) {
    return BigIntMod(BigIntAdd(a, b), n);
}

TBigInt BigIntMulMod(const TBigInt& a, const TBigInt& b, const TBigInt& n) {
    return BigIntMod(BigIntMultiply(a, b), n);
}

TBigInt BigIntGcd(const TBigInt& a, const TBigInt& b) {
    // Euclid's algorithm on the magnitudes: when one input is zero the other comes back, and two
    // zeros give zero.
    Mag x = MagOf(a), y = MagOf(b);
    while (!y.empty()) {
        Mag r = ModMag(x, y);
        x = std::move(y);
        y = std::move(r);
    }
    return Make(std::move(x), false);
}

TBigInt BigIntModInverse(const TBigInt& a, const TBigInt& n) {
    const Mag modulus = MagOf(n);
    // Moduli 0 and 1 give zero, and so does an a with no inverse, through the empty result of
    // InverseMag.
    if (Compare(modulus, Mag{1}) <= 0) return TBigInt{};
    return Make(InverseMag(Residue(MagOf(a), IsNegative(a), modulus), modulus), false);
}

TBigInt BigIntPowMod(const TBigInt& base, const TBigInt& exponent, const TBigInt& modulus) {
    const Mag n = MagOf(modulus);
    if (Compare(n, Mag{1}) <= 0) return TBigInt{};
    // The base is reduced first, so a base that is a multiple of n gives zero even for an exponent
    // of 0.
    Mag b = Residue(MagOf(base), IsNegative(base), n);
    if (b.empty()) return TBigInt{};
    // A negative exponent raises the inverse of the base to the magnitude of the exponent.
    if (IsNegative(exponent)) {
        b = InverseMag(b, n);
        if (b.empty()) return TBigInt{};
    }
    return Make(PowModMag(b, MagOf(exponent), n), false);
}
