#pragma once
// Picture loading and tag-record adapters.
//
// The picture loaders read BMP, JPEG and PNG files or streams into a QImage in the program's
// 32-bit formats (Format_RGB32, or Format_ARGB32 for pictures with alpha), choosing the decoder by
// extension and, when that fails, by the first bytes of the data. They also find cover pictures
// beside media files and let the graph open stereo ".jps" pictures as JPEG.
//
// The tag adapters copy what a tag reader found in a media file into the tag record of a media
// entry, filling only fields that are still empty, so that several readers can be applied to one
// file and the first one to supply a field wins.
//
// Everything here runs on its caller's thread (the GUI thread, or the playlist's tag scanner for
// the adapters) and keeps no state, except the reporter hook, which is set once at start-up.

#include "app/qvfilelist.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>

class QIODevice;

// --- Pictures ---

// Single-format loaders: decode the data from the stream's position to its end. On success
// bitmap holds the picture; on any failure the stream is put back where it was, bitmap is
// untouched and the result is false.
bool LoadBmpFromStream(QIODevice& stream, QImage& bitmap);
bool LoadJpegFromStream(QIODevice& stream, QImage& bitmap);
bool LoadPngFromStream(QIODevice& stream, QImage& bitmap);

// Picks the loader by the first four bytes: "BM" bitmap, FF D8 FF E0 JPEG (JFIF only: other JPEG
// variants are not recognised here), 89 50 4E 47 PNG. False, with the stream where it was, for a
// stream of fewer than 4 bytes or no known signature.
bool LoadPictureFromStream(QIODevice& stream, QImage& bitmap);

// Loads a ".jpg", ".jps", ".jpeg", ".png" or ".bmp" file (extension without case) by its
// extension's loader, then by content when that fails; files of other extensions load nothing.
// True with the picture in bitmap; false with bitmap untouched.
bool LoadPictureFile(QImage& bitmap, const QString& path);

// True for exactly ".jpg", ".jpeg", ".jps", ".bmp" and ".png" (case-sensitive, dot included).
bool IsImageExtension(const QString& extension);

// For each name of the "|"-separated list in order, the first existing of base + name + ".jpg",
// ".png" and ".bmp"; empty when none exists.
QString FindImageFile(const QString& base, const QString& names);

// The name the graph opens for path: the path itself, except for a ".jps" (side-by-side stereo
// JPEG), which is copied, replacing an older copy, into the temporary folder under its own name
// with the extension "jpg"; the copy's path is then the name to open and is put in tempCopy, which
// the media close deletes. When the copy fails the name to open is the path itself and tempCopy is
// left alone.
void MapJpsToJpeg(const QString& path, QString& tempCopy, QString& openName);

// --- Tag records ---

// Empties all twelve fields.
void ClearTagRecord(TQVTAGRec& tag);

// What each tag reader holds after reading a file, as far as the adapters use it. Wide readers
// hold QString, 8-bit readers QByteArray in the file's code page. Empty means absent.

// Windows Media attributes.
struct WMFTagFields {
    QString Title;        // "Title"
    QString Genre;        // "WM/Genre"
    QString Track;        // "WM/Track", else "WM/TrackNumber"
    QString Language;     // "WM/Language"
    QString Artist;       // "WM/OriginalArtist"
    QString Album;        // "WM/OriginalAlbumTitle"
    QString Year;         // "WM/Year", else "WM/OriginalReleaseYear"
    QString Author;       // "Author"
    QString EncodedBy;    // "WM/EncodedBy"
    QString Description;  // "Description"
    QString CopyrightURL; // "CopyrightURL"
    QString Copyright;    // "Copyright"
};

// APEv2 items.
struct APETagFields {
    QString Title; // with the subtitle item joined to it
    QString Genre;
    QString Track;
    QString Language;
    QString Artist;
    QString Album;
    QString Year; // item year, else the record date
    QString Publisher;
    QString Composer;
    QString Comment;
    QString Copyright;
};

// ID3v1 (8-bit).
struct ID3v1Fields {
    QByteArray Title;
    QByteArray Artist;
    QByteArray Album;
    QByteArray Year;
    QByteArray Comment;
    QByteArray Genre;       // the name of the genre index
    std::uint8_t Track = 0; // 0 = none
};

// ID3v2 frames (8-bit).
struct ID3v2Fields {
    QByteArray Title;     // TIT2
    QByteArray Genre;     // TCON, references resolved to names
    QByteArray Track;     // TRCK
    QByteArray Language;  // TLAN
    QByteArray Artist;    // TPE1
    QByteArray Album;     // TALB
    QByteArray Year;      // TYER or TDRC
    QByteArray Composer;  // TCOM
    QByteArray Encoder;   // TENC
    QByteArray Comment;   // COMM
    QByteArray Link;      // WXXX
    QByteArray Copyright; // TCOP
};

// FLAC Vorbis comments.
struct FLACFields {
    QString Title;       // TITLE
    QString Genre;       // GENRE
    QString TrackString; // TRACKNUMBER
    QString Language;    // LANGUAGE
    QString Artist;      // ARTIST
    QString Album;       // ALBUM
    QString Year;        // DATE
    QString Composer;    // COMPOSER
    QString Encoder;     // ENCODER
    QString Comment;     // COMMENT
    QString Link;        // URL
    QString Copyright;   // COPYRIGHT
};

// Ogg Vorbis comments (8-bit).
struct OggVorbisFields {
    QByteArray Title;       // TITLE
    QByteArray Genre;       // GENRE
    QByteArray Artist;      // ARTIST or PERFORMER
    QByteArray Album;       // ALBUM
    QByteArray Date;        // DATE
    QByteArray Vendor;      // the stream's vendor text
    QByteArray Comment;     // COMMENT or DESCRIPTION
    std::uint8_t Track = 0; // 0 = none
};

// The adapters. Common rules: an empty Title receives the reader's title, or the entry's FileName
// when the reader has none, so Title is never empty afterwards; every other field is copied only
// when the reader's value is not empty and the entry's field is; tracks are padded with "0" to two
// digits (a numeric track of 0 is none). The 8-bit readers' texts are converted with codePage (a
// Windows code-page number, 0 for this platform's ANSI code page, UTF-8). At the end each adapter
// reports event 2400 "*NO MORE DATA*" through TagStateReporter.
void MergeWMFTag(TQVFileClass& entry, const WMFTagFields& reader);
void MergeAPETag(TQVFileClass& entry, const APETagFields& reader);
void MergeFLACTag(TQVFileClass& entry, const FLACFields& reader);
void MergeID3v1Tag(TQVFileClass& entry, const ID3v1Fields& reader, unsigned codePage);
void MergeID3v2Tag(TQVFileClass& entry, const ID3v2Fields& reader, unsigned codePage);
void MergeOggVorbisTag(TQVFileClass& entry, const OggVorbisFields& reader, unsigned codePage);

// Receives the adapters' external-control events (number, text). The remote-control unit sets it
// at start-up to its state reporter; while it is empty the events go nowhere.
extern std::function<void(int event, const QString& text)> TagStateReporter;
