#include "utilities/BigIntRSA.h"

QByteArray RsaDecrypt(const QByteArray& input, const TBigInt& exponent, const TBigInt& modulus) {
    const TBigInt n = BigIntAbs(modulus);
    const qsizetype m = BigIntToBitText(n).size();
    // A modulus of 0 or 1 has no blocks to work on (and would give blocks of no output bits).
    if (m < 2) return {};

    QByteArray bits = BytesToBitText(input);
    const qsizetype firstOne = bits.indexOf('1');
    if (firstOne < 0) return {};
    bits.remove(0, firstOne);
    bits.prepend(QByteArray((m - bits.size() % m) % m, '0'));

    QByteArray output;
    for (qsizetype start = 0; start < bits.size(); start += m) {
        const TBigInt block = BitTextToBigInt(bits.mid(start, m));
        // A signature block is always below the modulus; a larger one was not made with the key.
        if (BigIntCompareMagnitude(block, n) >= 0) return {};
        const QByteArray value = BigIntToBitText(BigIntPowMod(block, exponent, n));
        output += QByteArray((m - 1 - value.size() % (m - 1)) % (m - 1), '0');
        output += value;
    }

    const qsizetype marker = output.indexOf("111");
    if (marker < 0) return {};
    return BitTextToBytes(output.mid(marker + 3));
}
