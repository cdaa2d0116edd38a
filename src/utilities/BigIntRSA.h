#pragma once
// The public-key RSA operation that checks signed lines (the component list, registry
// configuration files). Keeps no state; callable from any thread.

#include "utilities/BigInt.h"

#include <QByteArray>

// Recovers the plain bytes of a signed line already decoded with Text64ToBytes. The input bits,
// without leading zeros and padded in front to whole blocks of m bits (m the modulus's bit length),
// are raised block by block to the exponent modulo the modulus; each result is written with m − 1
// bits (more when it needs them); the bits after the first "111" of that text are the message,
// returned as bytes.
//
// Anything that cannot be a signed line gives an empty result: a modulus below 2, a block not below
// the modulus, or no "111" marker in the recovered bits. Callers check the result against the text
// they expect; an empty input gives an empty result.
QByteArray RsaDecrypt(const QByteArray& input, const TBigInt& exponent, const TBigInt& modulus);
