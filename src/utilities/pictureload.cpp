/*
 * Decodes BMP, JPEG and PNG data into a QImage, and copies the texts that media tag readers
 * collected into an entry's tag record. LoadPictureFile picks a single-format loader by extension,
 * falls back to LoadPictureFromStream's signature check on the same open file, and converts the
 * result to a 32-bit format. Each single-format loader goes through LoadFromStream, which rewinds
 * on failure so the fallback sees the data from the start. The Merge functions pass every reader
 * field through Fill or FillTitle, converting 8-bit texts with FromCodePage first, and end by
 * sending the completion event through TagStateReporter.
 */
#include "utilities/pictureload.h"

#include "platform/imagecodecs.h"
#include "utilities/general_txt.h"
#include "utilities/pathfuncs.h"
#include "utilities/stringfuncs.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QStringDecoder>

// Empty until set; ReportTagsComplete tests it before each call, so the adapters work without a
// reporter.
std::function<void(int event, const QString& text)> TagStateReporter;

namespace {

using Decoder = bool (*)(const QByteArray&, QImage&);

// Decodes from the stream's position to its end; puts the stream back on failure.
bool LoadFromStream(QIODevice& stream, QImage& bitmap, Decoder decode) {
    // The position is kept before readAll moves the stream to its end; seeking back lets a second
    // loader read the same bytes, which LoadPictureFile relies on.
    const qint64 start = stream.pos();
    if (decode(stream.readAll(), bitmap)) return true;
    stream.seek(start);
    return false;
}

// The lower-cased extension, with its dot, of the file-name part.
QString LowerExtension(const QString& path) {
    // Only the text after the last '/' is searched, so a dot in a folder name is not taken for an
    // extension: "a.b/file" gives an empty result, "dir/Cover.JPG" gives ".jpg".
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot).toLower();
}

// --- Tag adapters ---

QString CodePageName(unsigned codePage) {
    // Maps code-page numbers to names QStringDecoder can look up; 0 shares the UTF-8 case, and any
    // other number becomes "windows-N", e.g. 1252 gives "windows-1252".
    switch (codePage) {
    case 0:
    case 65001:
        return QStringLiteral("UTF-8");
    case 932:
        return QStringLiteral("Shift_JIS");
    case 936:
        return QStringLiteral("GBK");
    case 949:
        return QStringLiteral("EUC-KR");
    case 950:
        return QStringLiteral("Big5");
    case 437:
        return QStringLiteral("IBM437");
    case 10000:
        return QStringLiteral("macintosh");
    default:
        return QStringLiteral("windows-%1").arg(codePage);
    }
}

// 8-bit text in a Windows code page as UTF-16. A code page this platform cannot convert is read
// as its own ANSI code page, UTF-8.
QString FromCodePage(const QByteArray& text, unsigned codePage) {
    // Empty input returns before any decoder is built, so Fill sees an empty value and copies
    // nothing for an absent field.
    if (text.isEmpty()) return {};
    QStringDecoder decoder(CodePageName(codePage).toLatin1().constData());
    // A name the decoder does not know, such as "windows-N" for an unsupported N, falls back to
    // UTF-8 instead of dropping the text.
    if (!decoder.isValid()) return QString::fromUtf8(text);
    return decoder.decode(text);
}

// Title is the one field that is never left empty: without a reader title the entry's FileName is
// used, and after that a later reader's title no longer replaces it.
void FillTitle(TQVFileClass& entry, const QString& title) {
    if (entry.Tag.Title.isEmpty()) entry.Tag.Title = title.isEmpty() ? entry.FileName : title;
}

// First writer wins: a field already set is kept, and an empty value neither clears nor fills
// anything.
void Fill(QString& field, const QString& value) {
    if (field.isEmpty() && !value.isEmpty()) field = value;
}

// An empty track skips the padding so Fill ignores it; "3" becomes "03".
void FillTrack(QString& field, const QString& track) {
    Fill(field, track.isEmpty() ? track : PadLeftZerosW(track, 2));
}

// A numeric track of 0 means none and is skipped; 7 becomes "7" and then "07".
void FillTrackNumber(QString& field, std::uint8_t track) {
    if (track != 0) FillTrack(field, QString::number(track));
}

// Sent once per Merge call, even when that call filled nothing.
void ReportTagsComplete() {
    if (TagStateReporter) TagStateReporter(2400, QStringLiteral("*NO MORE DATA*"));
}

} // namespace

// --- Pictures ---

bool LoadBmpFromStream(QIODevice& stream, QImage& bitmap) {
    return LoadFromStream(stream, bitmap, platform::DecodeBmp);
}

bool LoadJpegFromStream(QIODevice& stream, QImage& bitmap) {
    return LoadFromStream(stream, bitmap, platform::DecodeJpeg);
}

bool LoadPngFromStream(QIODevice& stream, QImage& bitmap) {
    return LoadFromStream(stream, bitmap, platform::DecodePng);
}

bool LoadPictureFromStream(QIODevice& stream, QImage& bitmap) {
    // peek leaves the position unchanged, so the chosen loader still reads from the signature
    // onward.
    const QByteArray head = stream.peek(4);
    // Fewer than four bytes cannot hold any of the signatures below, and the stream is left alone.
    if (head.size() < 4) return false;
    const auto* b = reinterpret_cast<const unsigned char*>(head.constData());
    if (b[0] == 'B' && b[1] == 'M') return LoadBmpFromStream(stream, bitmap);
    // Only FF D8 FF E0 is matched; data starting FF D8 FF with any other fourth byte returns false
    // here.
    if (b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF && b[3] == 0xE0)
        return LoadJpegFromStream(stream, bitmap);
    if (b[0] == 0x89 && b[1] == 'P' && b[2] == 'N' && b[3] == 'G')
        return LoadPngFromStream(stream, bitmap);
    return false;
}

bool LoadPictureFile(QImage& bitmap, const QString& path) {
    QFile file(path);
    // A directory or a missing path fails here, before the extension is looked at.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) return false;
    const QString ext = LowerExtension(path);
    bool (*loader)(QIODevice&, QImage&) = nullptr;
    if (ext == QLatin1String(".jpg") || ext == QLatin1String(".jps") ||
        ext == QLatin1String(".jpeg"))
        loader = LoadJpegFromStream;
    else if (ext == QLatin1String(".png"))
        loader = LoadPngFromStream;
    else if (ext == QLatin1String(".bmp"))
        loader = LoadBmpFromStream;
    // Unknown extensions return before any byte is read, so content sniffing never applies to,
    // say, a PNG named ".gif".
    if (!loader) return false;

    QImage picture;
    // The extension loader runs first; on failure it has rewound the file, so the signature check
    // sees the same bytes. A ".png" that really holds a BMP loads this way.
    if (!loader(file, picture) && !LoadPictureFromStream(file, picture)) return false;
    // Pictures leave in one of two formats, ARGB32 when the source has alpha and RGB32 otherwise,
    // so callers can rely on 4-byte pixels.
    const QImage::Format standard =
        picture.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    if (picture.format() != standard) picture = picture.convertToFormat(standard);
    // A failed conversion gives a null image; bitmap is assigned only after this check, so it
    // keeps its old picture on every false return.
    if (picture.isNull()) return false;
    bitmap = std::move(picture);
    return true;
}

bool IsImageExtension(const QString& extension) {
    // Exact comparison: ".JPG", or "jpg" without the dot, are not matched.
    static const QString known[] = {QStringLiteral(".jpg"), QStringLiteral(".jpeg"),
                                    QStringLiteral(".jps"), QStringLiteral(".bmp"),
                                    QStringLiteral(".png")};
    for (const QString& ext : known)
        if (extension == ext) return true;
    return false;
}

QString FindImageFile(const QString& base, const QString& names) {
    QStringList list;
    // Each name is tried with all three extensions before the next name, so for "cover|folder" the
    // order is cover.jpg, cover.png, cover.bmp, folder.jpg, and an earlier name's ".bmp" beats a
    // later name's ".jpg".
    SplitString(names, QLatin1Char('|'), list);
    for (const QString& name : list) {
        for (const char* ext : {".jpg", ".png", ".bmp"}) {
            // Plain concatenation: base must already end with a separator when the names are files
            // inside a folder.
            const QString candidate = base + name + QLatin1String(ext);
            if (QFileInfo::exists(candidate)) return candidate;
        }
    }
    return {};
}

void MapJpsToJpeg(const QString& path, QString& tempCopy, QString& openName) {
    // Set first, so every early return leaves it naming the original file.
    openName = path;
    if (LowerExtension(path) != QLatin1String(".jps")) return;
    // The copy gets the source's base name with ".jpg", so the JPEG path of the graph accepts it
    // by extension.
    const QString copy = GetTempFolder() + ExtractFileNameNoExt(path) + QStringLiteral(".jpg");
    // On a failed copy tempCopy keeps whatever it held and openName stays the original path.
    if (!CopyOneFile(path, copy, true)) return;
    tempCopy = copy;
    openName = copy;
}

// --- Tag records ---

void ClearTagRecord(TQVTAGRec& tag) {
    // Assigning a value-initialised record resets every field at once.
    tag = TQVTAGRec();
}

void MergeWMFTag(TQVFileClass& entry, const WMFTagFields& reader) {
    TQVTAGRec& tag = entry.Tag;
    FillTitle(entry, reader.Title);
    Fill(tag.Genre, reader.Genre);
    FillTrack(tag.Track, reader.Track);
    Fill(tag.Language, reader.Language);
    Fill(tag.Artist, reader.Artist);
    Fill(tag.Album, reader.Album);
    Fill(tag.Year, reader.Year);
    Fill(tag.Author, reader.Author);
    Fill(tag.Encoder, reader.EncodedBy);
    Fill(tag.Comment, reader.Description);
    Fill(tag.URL, reader.CopyrightURL);
    Fill(tag.Copyright, reader.Copyright);
    ReportTagsComplete();
}

// APE supplies no URL; Publisher fills Author and Composer fills Encoder.
void MergeAPETag(TQVFileClass& entry, const APETagFields& reader) {
    TQVTAGRec& tag = entry.Tag;
    FillTitle(entry, reader.Title);
    Fill(tag.Genre, reader.Genre);
    FillTrack(tag.Track, reader.Track);
    Fill(tag.Language, reader.Language);
    Fill(tag.Artist, reader.Artist);
    Fill(tag.Album, reader.Album);
    Fill(tag.Year, reader.Year);
    Fill(tag.Author, reader.Publisher);
    Fill(tag.Encoder, reader.Composer);
    Fill(tag.Comment, reader.Comment);
    Fill(tag.Copyright, reader.Copyright);
    ReportTagsComplete();
}

// The textual TRACKNUMBER is padded like the other tracks; Composer fills Author and Link fills
// URL.
void MergeFLACTag(TQVFileClass& entry, const FLACFields& reader) {
    TQVTAGRec& tag = entry.Tag;
    FillTitle(entry, reader.Title);
    Fill(tag.Genre, reader.Genre);
    FillTrack(tag.Track, reader.TrackString);
    Fill(tag.Language, reader.Language);
    Fill(tag.Artist, reader.Artist);
    Fill(tag.Album, reader.Album);
    Fill(tag.Year, reader.Year);
    Fill(tag.Author, reader.Composer);
    Fill(tag.Encoder, reader.Encoder);
    Fill(tag.Comment, reader.Comment);
    Fill(tag.URL, reader.Link);
    Fill(tag.Copyright, reader.Copyright);
    ReportTagsComplete();
}

void MergeID3v1Tag(TQVFileClass& entry, const ID3v1Fields& reader, unsigned codePage) {
    TQVTAGRec& tag = entry.Tag;
    FillTitle(entry, FromCodePage(reader.Title, codePage));
    Fill(tag.Genre, FromCodePage(reader.Genre, codePage));
    FillTrackNumber(tag.Track, reader.Track);
    Fill(tag.Artist, FromCodePage(reader.Artist, codePage));
    Fill(tag.Album, FromCodePage(reader.Album, codePage));
    Fill(tag.Year, FromCodePage(reader.Year, codePage));
    Fill(tag.Comment, FromCodePage(reader.Comment, codePage));
    ReportTagsComplete();
}

// Every text, the track included, is converted before Fill; the track is padded after conversion.
void MergeID3v2Tag(TQVFileClass& entry, const ID3v2Fields& reader, unsigned codePage) {
    TQVTAGRec& tag = entry.Tag;
    FillTitle(entry, FromCodePage(reader.Title, codePage));
    Fill(tag.Genre, FromCodePage(reader.Genre, codePage));
    FillTrack(tag.Track, FromCodePage(reader.Track, codePage));
    Fill(tag.Language, FromCodePage(reader.Language, codePage));
    Fill(tag.Artist, FromCodePage(reader.Artist, codePage));
    Fill(tag.Album, FromCodePage(reader.Album, codePage));
    Fill(tag.Year, FromCodePage(reader.Year, codePage));
    Fill(tag.Author, FromCodePage(reader.Composer, codePage));
    Fill(tag.Encoder, FromCodePage(reader.Encoder, codePage));
    Fill(tag.Comment, FromCodePage(reader.Comment, codePage));
    Fill(tag.URL, FromCodePage(reader.Link, codePage));
    Fill(tag.Copyright, FromCodePage(reader.Copyright, codePage));
    ReportTagsComplete();
}

// The vendor text fills Encoder and Date fills Year; the numeric track goes through
// FillTrackNumber.
void MergeOggVorbisTag(TQVFileClass& entry, const OggVorbisFields& reader, unsigned codePage) {
    TQVTAGRec& tag = entry.Tag;
    FillTitle(entry, FromCodePage(reader.Title, codePage));
    Fill(tag.Genre, FromCodePage(reader.Genre, codePage));
    FillTrackNumber(tag.Track, reader.Track);
    Fill(tag.Artist, FromCodePage(reader.Artist, codePage));
    Fill(tag.Album, FromCodePage(reader.Album, codePage));
    Fill(tag.Year, FromCodePage(reader.Date, codePage));
    Fill(tag.Encoder, FromCodePage(reader.Vendor, codePage));
    Fill(tag.Comment, FromCodePage(reader.Comment, codePage));
    ReportTagsComplete();
}
