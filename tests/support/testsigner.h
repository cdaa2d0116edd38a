#pragma once
// The publisher's side of signed lines, for tests: RSA keys made with the project's own big
// integers, lines signed in the form that RsaDecrypt undoes, and the 64-character text alphabet.

#include "utilities/BigInt.h"

#include <QByteArray>

#include <cstdint>

namespace testsigner {

struct TestKey {
    TBigInt modulus, publicExponent, privateExponent;
    QByteArray modulusText, exponentText; // the build-constant form in the text alphabet
};

// A key of two primes of primeBits bits each (the modulus has 2 × primeBits bits), public exponent
// 65537, found deterministically from seed. 508-bit primes give the build's 1016-bit modulus.
TestKey MakeKey(std::uint64_t seed, int primeBits = 508);

// Writes bytes in the 64-character alphabet (6 bits per character, the last group padded with
// zero bits that the decoder drops).
QByteArray BytesToText64(const QByteArray& bytes);

// One signed line: "111" and the message bits in blocks, each raised to the private exponent.
QByteArray SignLine(const QByteArray& message, const TestKey& key);

} // namespace testsigner
