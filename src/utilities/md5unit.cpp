/*
 * Computes MD5 digests incrementally. Update sends whole 64-byte blocks straight to Transform and
 * keeps any shorter remainder in buffer_, along with a 64-bit bit count. Final pads copies of the
 * buffered tail and the chaining values, so the running state stays untouched and more input can
 * follow. pending_ records whether digest_ must be computed again. HexDigest and the three free
 * functions all build on Final, and each free function uses its own short-lived TMD5 object.
 */
#include "utilities/md5unit.h"

#include <QFile>

#include <algorithm>
#include <cstring>

namespace {

// The four MD5 starting chaining values of RFC 1321, copied into state_ by Reset.
constexpr std::uint32_t InitialState[4] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u};

// Bytes read from a file per Update call in UpdateFile; it is also the size of that function's
// stack buffer.
constexpr std::int64_t FileBlockSize = 8192;

// Every shift count passed in lies between 4 and 23, so neither shift reaches 32.
inline std::uint32_t Rotl(std::uint32_t x, int s) {
    return (x << s) | (x >> (32 - s));
}

// Assembles four bytes little-endian: bytes 01 02 03 04 give 0x04030201, the byte order MD5 uses
// for message words and for the length.
inline std::uint32_t LoadLE(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

// The inverse of LoadLE: the lowest byte of v goes to p[0].
inline void StoreLE(std::uint8_t* p, std::uint32_t v) {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
    p[2] = std::uint8_t(v >> 16);
    p[3] = std::uint8_t(v >> 24);
}

// Bitwise choice: where x has a 1 the result takes y's bit, otherwise z's; the xor form needs no
// complement.
inline std::uint32_t F(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
    return z ^ (x & (y ^ z));
}
// The same choice with z as the selector: where z has a 1 the result takes x's bit, otherwise y's.
inline std::uint32_t G(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
    return y ^ (z & (x ^ y));
}
inline std::uint32_t H(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
    return x ^ y ^ z;
}
// The complement of z makes this the only one of the four round functions with a NOT.
inline std::uint32_t I(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
    return y ^ (x | ~z);
}

// One MD5 operation. The callers rotate which variable is passed as a, so four successive calls
// update a, d, c and b in turn.
template <std::uint32_t (*Fn)(std::uint32_t, std::uint32_t, std::uint32_t)>
inline void Step(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                 std::uint32_t x, std::uint32_t t, int s) {
    a = b + Rotl(a + Fn(b, c, d) + x + t, s);
}

} // namespace

TMD5::TMD5() {
    Reset();
}

void TMD5::Reset() {
    std::copy(std::begin(InitialState), std::end(InitialState), state_);
    bitCount_[0] = bitCount_[1] = 0;
    bufferFill_ = 0;
    // Starts as true, so even an empty message gets its digest computed on the first Final.
    pending_ = true;
}

void TMD5::Update(const void* buffer, std::int64_t length) {
    // Set before the early return, so even an empty call makes the next Final compute again.
    pending_ = true;
    if (length <= 0 || buffer == nullptr) return;
    const auto* in = static_cast<const std::uint8_t*>(buffer);

    // The bit count is the message length in bits modulo 2^64.
    const std::uint64_t bits =
        (std::uint64_t(bitCount_[1]) << 32 | bitCount_[0]) + (std::uint64_t(length) << 3);
    // Example: 100 bytes added to an empty message give 800 bits, stored as low word 800 and high
    // word 0. The sum wraps modulo 2^64, which is what the padding expects.
    bitCount_[0] = std::uint32_t(bits);
    bitCount_[1] = std::uint32_t(bits >> 32);

    // Completes a partial block first. Example: with 60 bytes buffered and 10 added, 4 bytes
    // complete the block, it is transformed, and the other 6 go on to the loop and the tail.
    if (bufferFill_ > 0) {
        const auto take = std::min<std::int64_t>(length, 64 - bufferFill_);
        std::memcpy(buffer_ + bufferFill_, in, std::size_t(take));
        bufferFill_ += std::uint32_t(take);
        in += take;
        length -= take;
        // Input too short to complete the block stays buffered, and there is nothing to transform
        // yet.
        if (bufferFill_ < 64) return;
        Transform(state_, buffer_);
        bufferFill_ = 0;
    }
    // Whole blocks are read straight from the caller's memory without being copied into buffer_.
    while (length >= 64) {
        Transform(state_, in);
        in += 64;
        length -= 64;
    }
    // Fewer than 64 bytes remain here, which keeps bufferFill_ between 0 and 63.
    std::memcpy(buffer_, in, std::size_t(length));
    bufferFill_ = std::uint32_t(length);
}

void TMD5::UpdateString(const QByteArray& text) {
    Update(text.constData(), text.size());
}

bool TMD5::UpdateFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    char block[FileBlockSize];
    for (;;) {
        const qint64 got = file.read(block, FileBlockSize);
        if (got < 0) return false;
        Update(block, got);
        // A short read is taken as the end of the file. A file of exactly 8192 bytes needs one
        // more read that returns 0, which Update ignores, before true is returned.
        if (got < FileBlockSize) return true;
    }
}

TMD5::Digest TMD5::Final() {
    // With no Update since the last Final, the cached digest_ is returned unchanged.
    if (pending_) {
        std::uint32_t words[4];
        // Works on copies of the chaining values and the buffered bytes, so state_ and buffer_
        // still describe the open message afterwards.
        std::copy(std::begin(state_), std::end(state_), words);
        std::uint8_t block[64];
        std::memcpy(block, buffer_, bufferFill_);
        std::size_t fill = bufferFill_;
        // bufferFill_ is at most 63, so the 0x80 marker always fits in the block.
        block[fill++] = 0x80;
        // More than 56 bytes leaves no room for the 8-byte length. With 56 bytes buffered, fill
        // becomes 57, the block is zero-filled and transformed, and the length goes into a second
        // block of padding only. With 55 bytes buffered, fill becomes 56 and one block suffices.
        if (fill > 56) {
            std::memset(block + fill, 0, 64 - fill);
            Transform(words, block);
            fill = 0;
        }
        std::memset(block + fill, 0, 56 - fill);
        // The bit count goes low word first, each word little-endian, into the last eight bytes.
        StoreLE(block + 56, bitCount_[0]);
        StoreLE(block + 60, bitCount_[1]);
        Transform(words, block);
        // Each chaining value becomes four digest bytes, lowest byte first.
        for (int i = 0; i < 4; ++i) StoreLE(digest_.data() + 4 * i, words[i]);
        pending_ = false;
    }
    return digest_;
}

QByteArray TMD5::HexDigest() {
    // Upper-case digits; a byte 0xA5 becomes 'A' followed by '5'.
    static constexpr char Hex[] = "0123456789ABCDEF";
    const Digest digest = Final();
    QByteArray text(32, Qt::Uninitialized);
    for (std::size_t i = 0; i < digest.size(); ++i) {
        text[qsizetype(2 * i)] = Hex[digest[i] >> 4];
        text[qsizetype(2 * i + 1)] = Hex[digest[i] & 0x0F];
    }
    return text;
}

void TMD5::Transform(std::uint32_t state[4], const std::uint8_t block[64]) {
    std::uint32_t x[16];
    // The block read as sixteen little-endian words.
    for (int i = 0; i < 16; ++i) x[i] = LoadLE(block + 4 * i);
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];

    // Round 1 takes the words in order 0 to 15 with shifts 7, 12, 17 and 22.
    Step<F>(a, b, c, d, x[0], 0xd76aa478, 7);
    Step<F>(d, a, b, c, x[1], 0xe8c7b756, 12);
    Step<F>(c, d, a, b, x[2], 0x242070db, 17);
    Step<F>(b, c, d, a, x[3], 0xc1bdceee, 22);
    Step<F>(a, b, c, d, x[4], 0xf57c0faf, 7);
    Step<F>(d, a, b, c, x[5], 0x4787c62a, 12);
    Step<F>(c, d, a, b, x[6], 0xa8304613, 17);
    Step<F>(b, c, d, a, x[7], 0xfd469501, 22);
    Step<F>(a, b, c, d, x[8], 0x698098d8, 7);
    Step<F>(d, a, b, c, x[9], 0x8b44f7af, 12);
    Step<F>(c, d, a, b, x[10], 0xffff5bb1, 17);
    Step<F>(b, c, d, a, x[11], 0x895cd7be, 22);
    Step<F>(a, b, c, d, x[12], 0x6b901122, 7);
    Step<F>(d, a, b, c, x[13], 0xfd987193, 12);
    Step<F>(c, d, a, b, x[14], 0xa679438e, 17);
    Step<F>(b, c, d, a, x[15], 0x49b40821, 22);

    // Round 2 takes the words 1, 6, 11, 0, ..., each index 5 more than the last, modulo 16.
    Step<G>(a, b, c, d, x[1], 0xf61e2562, 5);
    Step<G>(d, a, b, c, x[6], 0xc040b340, 9);
    Step<G>(c, d, a, b, x[11], 0x265e5a51, 14);
    Step<G>(b, c, d, a, x[0], 0xe9b6c7aa, 20);
    Step<G>(a, b, c, d, x[5], 0xd62f105d, 5);
    Step<G>(d, a, b, c, x[10], 0x02441453, 9);
    Step<G>(c, d, a, b, x[15], 0xd8a1e681, 14);
    Step<G>(b, c, d, a, x[4], 0xe7d3fbc8, 20);
    Step<G>(a, b, c, d, x[9], 0x21e1cde6, 5);
    Step<G>(d, a, b, c, x[14], 0xc33707d6, 9);
    Step<G>(c, d, a, b, x[3], 0xf4d50d87, 14);
    Step<G>(b, c, d, a, x[8], 0x455a14ed, 20);
    Step<G>(a, b, c, d, x[13], 0xa9e3e905, 5);
    Step<G>(d, a, b, c, x[2], 0xfcefa3f8, 9);
    Step<G>(c, d, a, b, x[7], 0x676f02d9, 14);
    Step<G>(b, c, d, a, x[12], 0x8d2a4c8a, 20);

    // Round 3 starts at word 5 and steps by 3 modulo 16.
    Step<H>(a, b, c, d, x[5], 0xfffa3942, 4);
    Step<H>(d, a, b, c, x[8], 0x8771f681, 11);
    Step<H>(c, d, a, b, x[11], 0x6d9d6122, 16);
    Step<H>(b, c, d, a, x[14], 0xfde5380c, 23);
    Step<H>(a, b, c, d, x[1], 0xa4beea44, 4);
    Step<H>(d, a, b, c, x[4], 0x4bdecfa9, 11);
    Step<H>(c, d, a, b, x[7], 0xf6bb4b60, 16);
    Step<H>(b, c, d, a, x[10], 0xbebfbc70, 23);
    Step<H>(a, b, c, d, x[13], 0x289b7ec6, 4);
    Step<H>(d, a, b, c, x[0], 0xeaa127fa, 11);
    Step<H>(c, d, a, b, x[3], 0xd4ef3085, 16);
    Step<H>(b, c, d, a, x[6], 0x04881d05, 23);
    Step<H>(a, b, c, d, x[9], 0xd9d4d039, 4);
    Step<H>(d, a, b, c, x[12], 0xe6db99e5, 11);
    Step<H>(c, d, a, b, x[15], 0x1fa27cf8, 16);
    Step<H>(b, c, d, a, x[2], 0xc4ac5665, 23);

    // Round 4 starts at word 0 and steps by 7 modulo 16.
    Step<I>(a, b, c, d, x[0], 0xf4292244, 6);
    Step<I>(d, a, b, c, x[7], 0x432aff97, 10);
    Step<I>(c, d, a, b, x[14], 0xab9423a7, 15);
    Step<I>(b, c, d, a, x[5], 0xfc93a039, 21);
    Step<I>(a, b, c, d, x[12], 0x655b59c3, 6);
    Step<I>(d, a, b, c, x[3], 0x8f0ccc92, 10);
    Step<I>(c, d, a, b, x[10], 0xffeff47d, 15);
    Step<I>(b, c, d, a, x[1], 0x85845dd1, 21);
    Step<I>(a, b, c, d, x[8], 0x6fa87e4f, 6);
    Step<I>(d, a, b, c, x[15], 0xfe2ce6e0, 10);
    Step<I>(c, d, a, b, x[6], 0xa3014314, 15);
    Step<I>(b, c, d, a, x[13], 0x4e0811a1, 21);
    Step<I>(a, b, c, d, x[4], 0xf7537e82, 6);
    Step<I>(d, a, b, c, x[11], 0xbd3af235, 10);
    Step<I>(c, d, a, b, x[2], 0x2ad7d2bb, 15);
    Step<I>(b, c, d, a, x[9], 0xeb86d391, 21);

    // Adds the block's result to the incoming chaining values instead of replacing them; the
    // additions wrap modulo 2^32.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

QByteArray MD5StringHex(const QByteArray& text) {
    TMD5 md5;
    md5.UpdateString(text);
    return md5.HexDigest();
}

QByteArray MD5FileHex(const QString& path) {
    TMD5 md5;
    // An unreadable file yields an empty text, never the digest of the bytes read before the
    // failure.
    if (!md5.UpdateFile(path)) return {};
    return md5.HexDigest();
}

QByteArray MD5LinesHex(const QList<QByteArray>& lines, qsizetype first, qsizetype last) {
    TMD5 md5;
    // Example: with 3 lines, a first of -2 and a last of 10 become 0 and 2. With first 5 the loop
    // does not run, and the digest of the empty message results.
    first = std::max<qsizetype>(first, 0);
    last = std::min(last, lines.size() - 1);
    for (qsizetype i = first; i <= last; ++i) md5.UpdateString(lines[i]);
    return md5.HexDigest();
}
