#pragma once
// Signed component lists for the install centre's tests, on the shared test signer.

#include "testsigner.h"

#include <QByteArray>
#include <QList>

namespace hubtest {

using testsigner::BytesToText64;
using testsigner::MakeKey;
using testsigner::SignLine;
using testsigner::TestKey;

// The key every test of the install centre shares (made once per process).
const TestKey& SharedKey();

// A server file: the signed marker line, then each plain line signed, joined with lineBreak.
QByteArray SignList(const QList<QByteArray>& plainLines, const TestKey& key,
                    const QByteArray& lineBreak = "\r\n");

} // namespace hubtest
