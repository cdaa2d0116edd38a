#pragma once
// zlib streams (RFC 1950), for file formats that carry one.

#include <QByteArray>

namespace platform {

// The first bytes (at most limit) that the zlib stream in compressed inflates to. Stops as soon as
// limit bytes came out, so a stream that would inflate to a huge size costs only what is asked
// for; the stream's checksum is therefore not verified. Fewer bytes (possibly none) when the
// stream ends, is cut short or is corrupt before limit bytes came out. Any thread.
QByteArray InflateZlibPrefix(const QByteArray& compressed, qsizetype limit);

// data as one whole zlib stream at the default compression level; empty when zlib fails (out of
// memory). Any thread.
QByteArray DeflateZlib(const QByteArray& data);

} // namespace platform
