#pragma once
// MD5 digests (RFC 1321) and their text form: 32 upper-case hexadecimal characters. Both programs
// use this unit. A TMD5 object belongs to one thread at a time; the free functions keep no state
// and may run on any thread.

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>
#include <cstdint>

class TMD5 {
public:
    using Digest = std::array<std::uint8_t, 16>;

    TMD5(); // reset

    // Starts a new message: no bits counted, buffer empty, initial chaining values.
    void Reset();

    // Adds length bytes at buffer to the message. A length of 0 or less adds nothing.
    void Update(const void* buffer, std::int64_t length);

    // Adds the bytes of an ANSI text (no terminator).
    void UpdateString(const QByteArray& text);

    // Adds the contents of the file. True when the whole file was read; false when it could not be
    // opened or a read failed, in which case the message holds whatever was read before the failure
    // and the caller should discard it.
    bool UpdateFile(const QString& path);

    // The digest of everything added so far. The message is not closed: further Update calls
    // continue it, and a second Final without Update between returns the same digest.
    Digest Final();

    // Final as 32 characters of "0123456789ABCDEF", two per digest byte, high half first.
    QByteArray HexDigest();

    // The MD5 compression function: folds one 64-byte block into the four chaining values.
    static void Transform(std::uint32_t state[4], const std::uint8_t block[64]);

private:
    Digest digest_{};
    std::uint32_t state_[4];
    std::uint32_t bitCount_[2]; // low word first
    std::uint8_t buffer_[64];
    std::uint32_t bufferFill_ = 0; // 0 to 63 between calls
    bool pending_ = true;          // Final must compute again
};

// The digest of an ANSI text.
QByteArray MD5StringHex(const QByteArray& text);

// The digest of a file's contents, or an empty text when the file cannot be opened or read (so a
// missing file never passes for an empty one).
QByteArray MD5FileHex(const QString& path);

// The digest of lines first to last (0-based, inclusive; last is cut to the list's last index)
// added one after another with nothing between them. The digest of the empty message when first is
// not below the line count or last is below first; a negative first counts as 0.
QByteArray MD5LinesHex(const QList<QByteArray>& lines, qsizetype first, qsizetype last);
