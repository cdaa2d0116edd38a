/*
 * Wraps zlib's one-shot compress and a bounded inflate loop around Qt byte arrays; the two
 * functions share no state.
 */
#include "platform/zlibstream.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace platform {

QByteArray InflateZlibPrefix(const QByteArray& compressed, qsizetype limit) {
    if (limit <= 0 || compressed.isEmpty()) return {};
    // zlib counts in unsigned int; a larger input is fed as far as that reaches.
    constexpr qsizetype kMaxChunk = std::numeric_limits<uInt>::max();
    // The output is sized once to the limit, so inflate never needs to grow it and avail_out alone
    // marks how far it got.
    QByteArray out(std::min(limit, kMaxChunk), Qt::Uninitialized);

    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return {};
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.constData()));
    stream.avail_in = static_cast<uInt>(std::min(compressed.size(), kMaxChunk));
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    int status = Z_OK;
    // The loop ends when the output is full, or as soon as inflate returns anything but Z_OK: the
    // stream's end, a data error or a buffer error.
    while (status == Z_OK && stream.avail_out > 0) {
        status = inflate(&stream, Z_NO_FLUSH);
        // Z_BUF_ERROR: no progress possible, the input is used up (cut short).
    }
    const qsizetype produced = out.size() - static_cast<qsizetype>(stream.avail_out);
    inflateEnd(&stream);
    out.truncate(produced);
    return out;
}

QByteArray DeflateZlib(const QByteArray& data) {
    // compressBound gives the worst-case size, so compress fits in one call; the array is then
    // truncated to the size compress reports back.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    QByteArray out(static_cast<qsizetype>(size), Qt::Uninitialized);
    if (compress(reinterpret_cast<Bytef*>(out.data()), &size,
                 reinterpret_cast<const Bytef*>(data.constData()),
                 static_cast<uLong>(data.size())) != Z_OK)
        return {};
    out.truncate(static_cast<qsizetype>(size));
    return out;
}

} // namespace platform
