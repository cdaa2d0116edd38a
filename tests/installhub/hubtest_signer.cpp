/*
 * Builds the files a mirror serves: a key made once from a fixed seed, and a body made of the
 * signed marker followed by each line signed, each ending with lineBreak.
 */
#include "hubtest_signer.h"

namespace hubtest {

const TestKey& SharedKey() {
    static const TestKey key = MakeKey(0x51C0FFEE);
    return key;
}

QByteArray SignList(const QList<QByteArray>& plainLines, const TestKey& key,
                    const QByteArray& lineBreak) {
    QByteArray body = SignLine("QOVRAHUB100", key) + lineBreak;
    for (const QByteArray& line : plainLines) body += SignLine(line, key) + lineBreak;
    return body;
}

} // namespace hubtest
