/*
 * Checks the picture loaders and helpers of utilities/pictureload.h, together with the tag merge
 * functions that fill a TQVFileClass record. Pictures are made in memory with TestPicture and
 * encoded by Qt's own writers through Encode. They are then written to files or wrapped in a
 * QBuffer, and the decoded result is compared pixel by pixel with MaxDifference. Failure tests
 * preload a magenta Marker and require it unchanged, and stream tests also check the read position
 * afterwards. The TagMerge fixture routes the global TagStateReporter into a list so reported
 * events can be compared, and removes it again after each test.
 */
#include "utilities/pictureload.h"

#include "testenv.h"

#include <QBuffer>
#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using testenv::ReadFile;
using testenv::WriteFile;

// A 7x5 picture of distinct colours, so that a mirrored, shifted or channel-swapped decode shows.
QImage TestPicture(QImage::Format format = QImage::Format_RGB32) {
    // Channel values stay in range: red runs 0..216, green 0..240, blue 255..75 and alpha 255..95,
    // so each pixel differs from its neighbours in several channels.
    QImage image(7, 5, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgba(x * 36, y * 60, 255 - x * 30, 255 - y * 40));
    // Formats with alpha keep the varying alpha; all others pass through RGB32 first, so they
    // start from opaque colours.
    if (format == QImage::Format_ARGB32 || format == QImage::Format_RGBA64)
        return image.convertToFormat(format);
    return image.convertToFormat(QImage::Format_RGB32).convertToFormat(format);
}

QByteArray Encode(const QImage& image, const char* format, int quality = 100) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    // EXPECT rather than ASSERT, since gtest's fatal assertions only work in functions returning
    // void.
    EXPECT_TRUE(image.save(&buffer, format, quality)) << format;
    return data;
}

// Largest difference of any channel of any pixel; alpha is compared only when asked.
int MaxDifference(const QImage& a, const QImage& b, bool alpha = false) {
    // b must be at least as large as a; pixel() returns ARGB values for any format, so images in
    // differing formats compare directly.
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
            if (alpha) worst = std::max(worst, std::abs(qAlpha(p) - qAlpha(q)));
        }
    }
    return worst;
}

QImage Marker() {
    // A one-pixel magenta picture put into the output beforehand; equality with a fresh Marker
    // afterwards shows that a failed load wrote nothing.
    QImage marker(1, 1, QImage::Format_RGB32);
    marker.fill(Qt::magenta);
    return marker;
}

// --- Decoding by extension ---

struct EncodedCase {
    // File name whose extension picks the loader.
    const char* name;
    // Format the picture is built in before encoding.
    QImage::Format source;
    // Qt writer format used for encoding.
    const char* format;
    // Pixel format LoadPictureFile must hand back.
    QImage::Format loaded;
    // Largest channel difference allowed.
    int tolerance;
    // Whether alpha is compared as well.
    bool alpha;
};

class PictureFormats : public ::testing::TestWithParam<EncodedCase> {};

TEST_P(PictureFormats, LoadsIntoTheStandardPixelFormat) {
    const EncodedCase& c = GetParam();
    const QImage original = TestPicture(c.source);
    const QString path = testenv::NewFolder("pic") + QString::fromLatin1(c.name);
    WriteFile(path, Encode(original, c.format));
    QImage bitmap = Marker();
    ASSERT_TRUE(LoadPictureFile(bitmap, path));
    EXPECT_EQ(bitmap.format(), c.loaded);
    ASSERT_EQ(bitmap.size(), original.size());
    // A JPEG is compared with Qt's own decoding of the same file, other formats with the original.
    const QImage reference = QByteArray(c.format) == "JPEG" ? QImage(path, "JPEG") : original;
    EXPECT_LE(MaxDifference(bitmap, reference.convertToFormat(QImage::Format_ARGB32), c.alpha),
              c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, PictureFormats,
    ::testing::Values(
        EncodedCase{"rgb.bmp", QImage::Format_RGB32, "BMP", QImage::Format_RGB32, 0, false},
        EncodedCase{"rgb24.BMP", QImage::Format_RGB888, "BMP", QImage::Format_RGB32, 0, false},
        EncodedCase{"rgb.png", QImage::Format_RGB32, "PNG", QImage::Format_RGB32, 0, false},
        EncodedCase{"alpha.png", QImage::Format_ARGB32, "PNG", QImage::Format_ARGB32, 0, true},
        EncodedCase{"grey.png", QImage::Format_Grayscale8, "PNG", QImage::Format_RGB32, 0, false},
        EncodedCase{"deep.png", QImage::Format_RGBA64, "PNG", QImage::Format_ARGB32, 1, true},
        EncodedCase{"palette.png", QImage::Format_Indexed8, "PNG", QImage::Format_RGB32, 0, false},
        EncodedCase{"mono.png", QImage::Format_Mono, "PNG", QImage::Format_RGB32, 0, false},
        EncodedCase{"photo.jpg", QImage::Format_RGB32, "JPEG", QImage::Format_RGB32, 2, false},
        EncodedCase{"photo.JPEG", QImage::Format_RGB32, "JPEG", QImage::Format_RGB32, 2, false},
        EncodedCase{"stereo.jps", QImage::Format_RGB32, "JPEG", QImage::Format_RGB32, 2, false},
        EncodedCase{"grey.jpg", QImage::Format_Grayscale8, "JPEG", QImage::Format_RGB32, 2, false}),
    [](const auto& info) {
        // gtest names may hold only letters, digits and underscores, so the dot in each file name
        // becomes '_'.
        QString name = QString::fromLatin1(info.param.name);
        return name.replace('.', '_').toStdString();
    });

TEST(LoadPictureFile, PaletteTransparencyBecomesAlpha) {
    // Converting the alpha picture to Indexed8 keeps alpha in the palette; the loader must turn it
    // into ARGB32 with no difference at all, alpha included.
    const QImage original =
        TestPicture(QImage::Format_ARGB32).convertToFormat(QImage::Format_Indexed8);
    const QString path = testenv::NewFolder("pic") + "palette.png";
    WriteFile(path, Encode(original, "PNG"));
    QImage bitmap;
    ASSERT_TRUE(LoadPictureFile(bitmap, path));
    EXPECT_EQ(bitmap.format(), QImage::Format_ARGB32);
    EXPECT_EQ(MaxDifference(bitmap, original.convertToFormat(QImage::Format_ARGB32), true), 0);
}

// --- Content fallback and failures ---

TEST(LoadPictureFile, ContentDecidesWhenTheExtensionLies) {
    const QString dir = testenv::NewFolder("pic");
    const QImage original = TestPicture();
    // Each file holds a different format from the one its extension names; loading still succeeds,
    // into RGB32 because the picture has no alpha.
    WriteFile(dir + "cover.jpg", Encode(original, "PNG"));
    WriteFile(dir + "photo.png", Encode(original, "JPEG"));
    WriteFile(dir + "picture.bmp", Encode(original, "PNG"));
    WriteFile(dir + "scan.jpeg", Encode(original, "BMP"));
    for (const char* name : {"cover.jpg", "photo.png", "picture.bmp", "scan.jpeg"}) {
        QImage bitmap;
        EXPECT_TRUE(LoadPictureFile(bitmap, dir + name)) << name;
        EXPECT_EQ(bitmap.size(), original.size()) << name;
        EXPECT_EQ(bitmap.format(), QImage::Format_RGB32) << name;
    }
}

TEST(LoadPictureFile, OtherExtensionsLoadNothing) {
    const QString dir = testenv::NewFolder("pic");
    const QByteArray jpeg = Encode(TestPicture(), "JPEG");
    // Valid JPEG data is refused under any extension other than the five picture ones, including
    // no extension and a double extension, and the bitmap stays untouched.
    for (const char* name : {"cover.gif", "cover", "cover.jpg.txt", "cover.tif"}) {
        WriteFile(dir + name, jpeg);
        QImage bitmap = Marker();
        EXPECT_FALSE(LoadPictureFile(bitmap, dir + name)) << name;
        EXPECT_EQ(bitmap, Marker()) << name;
    }
}

TEST(LoadPictureFile, ExifJpegIsNotRecognisedByContent) {
    const QString dir = testenv::NewFolder("pic");
    QByteArray exif = Encode(TestPicture(), "JPEG");
    // Qt's JPEG writer starts with the JFIF APP0 marker; this check makes sure the byte changed
    // next is that marker.
    ASSERT_EQ(quint8(exif[3]), 0xE0);
    exif[3] = char(0xE1); // the JFIF segment relabelled APP1, as in an Exif file
    WriteFile(dir + "exif.jpg", exif);
    WriteFile(dir + "exif.png", exif);
    QImage bitmap;
    EXPECT_TRUE(LoadPictureFile(bitmap, dir + "exif.jpg")) << "the JPEG loader reads it";
    // Under .png the PNG loader fails, and content detection doesn't recognise the APP1 form, so
    // nothing loads.
    EXPECT_FALSE(LoadPictureFile(bitmap, dir + "exif.png"));
}

TEST(LoadPictureFile, DamagedFilesFailAndLeaveTheBitmapAlone) {
    const QString dir = testenv::NewFolder("pic");
    const QImage big = TestPicture().scaled(64, 48);
    // Covers truncated files of each format at several points, noise behind a valid signature, an
    // empty file and a bare JPEG start marker; each must fail and leave the bitmap as it was.
    const struct {
        const char* name;
        QByteArray data;
    } cases[] = {
        {"half.jpg", Encode(big, "JPEG").left(Encode(big, "JPEG").size() / 2)},
        {"head.jpg", Encode(big, "JPEG").left(20)},
        {"half.png", Encode(big, "PNG").left(Encode(big, "PNG").size() / 2)},
        {"noend.png", Encode(big, "PNG").chopped(12)},
        {"half.bmp", Encode(big, "BMP").left(Encode(big, "BMP").size() / 2)},
        {"header.bmp", Encode(big, "BMP").left(30)},
        {"garbage.jpg", QByteArray("\xFF\xD8\xFF\xE0 this is not a picture at all")},
        {"garbage.png", QByteArray("\x89PNG\r\n\x1a\n") + QByteArray(200, '\x7f')},
        {"garbage.bmp", QByteArray("BM") + QByteArray(100, '\x01')},
        {"empty.png", QByteArray()},
        {"three.jpg", QByteArray("\xFF\xD8\xFF", 3)},
    };
    for (const auto& c : cases) {
        WriteFile(dir + c.name, c.data);
        QImage bitmap = Marker();
        EXPECT_FALSE(LoadPictureFile(bitmap, dir + c.name)) << c.name;
        EXPECT_EQ(bitmap, Marker()) << c.name;
    }
    QImage bitmap = Marker();
    // A missing file and a folder fail as well.
    EXPECT_FALSE(LoadPictureFile(bitmap, dir + "missing.png"));
    EXPECT_FALSE(LoadPictureFile(bitmap, dir)) << "a folder";
}

TEST(LoadPictureFromStream, EveryCutShortPictureFails) {
    // Every prefix length, from empty to one byte short of the whole encoding, is tried for each
    // format. ASSERT ends the test at the first cut that loads or alters the bitmap, instead of
    // reporting hundreds of lines.
    const QImage original = TestPicture().scaled(24, 16);
    for (const char* format : {"BMP", "PNG", "JPEG"}) {
        const QByteArray whole = Encode(original, format);
        for (qsizetype length = 0; length < whole.size(); ++length) {
            QByteArray data = whole.left(length);
            QBuffer buffer(&data);
            buffer.open(QIODevice::ReadOnly);
            QImage bitmap = Marker();
            ASSERT_FALSE(LoadPictureFromStream(buffer, bitmap)) << format << " cut at " << length;
            ASSERT_EQ(bitmap, Marker()) << format << " cut at " << length;
        }
        // The whole encoding must load, so the failures above come from the cuts alone.
        QByteArray data = whole;
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        QImage bitmap;
        EXPECT_TRUE(LoadPictureFromStream(buffer, bitmap)) << format;
    }
}

TEST(LoadPictureFile, ProgressiveJpegLoads) {
    const QString dir = testenv::NewFolder("pic");
    const QImage original = TestPicture().scaled(40, 30);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "JPEG");
    writer.setQuality(95);
    // Progressive JPEG stores the picture in several scans; the loose bound only checks that the
    // picture came out, not its exact colours.
    writer.setProgressiveScanWrite(true);
    ASSERT_TRUE(writer.write(original));
    WriteFile(dir + "progressive.jpg", data);
    QImage bitmap;
    ASSERT_TRUE(LoadPictureFile(bitmap, dir + "progressive.jpg"));
    EXPECT_LE(MaxDifference(bitmap, original), 40);
}

// --- Streams ---

TEST(LoadPictureFromStream, ChoosesTheLoaderBySignatureFromTheCurrentPosition) {
    const QImage original = TestPicture();
    for (const char* format : {"BMP", "PNG", "JPEG"}) {
        // Three junk bytes precede the picture and reading starts past them, so the signature must
        // be read from the current position rather than from the start.
        QByteArray data = "xyz" + Encode(original, format);
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        buffer.seek(3);
        QImage bitmap;
        EXPECT_TRUE(LoadPictureFromStream(buffer, bitmap)) << format;
        EXPECT_EQ(bitmap.size(), original.size()) << format;
    }
}

TEST(LoadPictureFromStream, ShortOrUnknownStreamsFailWhereTheyWere) {
    const struct {
        const char* name;
        QByteArray data;
    } cases[] = {
        {"three bytes", QByteArray("\x89PN", 3)},
        {"empty", QByteArray()},
        {"gif", QByteArray("GIF89a........")},
        {"exif", QByteArray("\xFF\xD8\xFF\xE1......", 10)},
        {"damaged png", QByteArray("\x89PNG\r\n\x1a\n") + QByteArray(50, '\0')},
        {"damaged bmp", QByteArray("BMxxxxxxxxxxxxxxxx")},
    };
    for (const auto& c : cases) {
        // Two bytes precede each case, and reading starts at position 2. The cases are too short
        // for a signature, of an unknown format, a JPEG with the APP1 marker, or damaged PNG and
        // BMP bodies. After each failure the position must be back at 2 and the bitmap untouched.
        QByteArray data = "ab" + c.data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        buffer.seek(2);
        QImage bitmap = Marker();
        EXPECT_FALSE(LoadPictureFromStream(buffer, bitmap)) << c.name;
        EXPECT_EQ(buffer.pos(), 2) << c.name;
        EXPECT_EQ(bitmap, Marker()) << c.name;
    }
}

TEST(SingleFormatLoaders, RefuseOtherFormatsAndPutTheStreamBack) {
    QByteArray png = Encode(TestPicture(), "PNG");
    QBuffer buffer(&png);
    buffer.open(QIODevice::ReadOnly);
    QImage bitmap;
    // Each single-format loader refuses data of another format and rewinds to where it began, so
    // the next loader can try the same stream.
    EXPECT_FALSE(LoadJpegFromStream(buffer, bitmap));
    EXPECT_EQ(buffer.pos(), 0);
    EXPECT_FALSE(LoadBmpFromStream(buffer, bitmap));
    EXPECT_EQ(buffer.pos(), 0);
    EXPECT_TRUE(LoadPngFromStream(buffer, bitmap));
    EXPECT_EQ(bitmap.size(), QSize(7, 5));
}

// --- Names ---

TEST(IsImageExtension, ExactlyTheFiveLowerCaseExtensions) {
    // Only these five count, with a dot and in lower case; upper case, a missing dot, a trailing
    // space and a partial extension do not.
    for (const char* ext : {".jpg", ".jpeg", ".jps", ".bmp", ".png"})
        EXPECT_TRUE(IsImageExtension(QString::fromLatin1(ext))) << ext;
    for (const char* ext : {".JPG", "jpg", ".gif", "", ".png ", ".pn"})
        EXPECT_FALSE(IsImageExtension(QString::fromLatin1(ext))) << ext;
}

TEST(FindImageFile, NameOrderFirstThenExtensionOrder) {
    const QString dir = testenv::NewFolder("cover");
    // Names are separated by '|' and tried in order, with every extension of one name checked
    // before the next name; an empty folder gives an empty string.
    EXPECT_EQ(FindImageFile(dir, "folder|cover"), QString());
    WriteFile(dir + "cover.bmp", "x");
    WriteFile(dir + "cover.png", "x");
    // For the same name, png wins over bmp.
    EXPECT_EQ(FindImageFile(dir, "folder|cover"), dir + "cover.png");
    WriteFile(dir + "folder.bmp", "x");
    // folder comes first in the list, so folder.bmp wins over cover.png.
    EXPECT_EQ(FindImageFile(dir, "folder|cover"), dir + "folder.bmp");
    WriteFile(dir + "folder.jpg", "x");
    // For the same name, jpg wins over bmp.
    EXPECT_EQ(FindImageFile(dir, "folder|cover"), dir + "folder.jpg");
    EXPECT_EQ(FindImageFile(dir, "Folder"), QString()) << "names keep their case";
}

TEST(MapJpsToJpeg, CopiesStereoPicturesToTheTemporaryFolderAsJpg) {
    const QString dir = testenv::NewFolder("jps");
    WriteFile(dir + "Stereo Shot.JPS", "first");
    QString temp = "untouched", name;
    // A .jps file, its extension matched without case, is copied into TMPDIR under its base name
    // with .jpg; temp and name both receive the copy's path.
    MapJpsToJpeg(dir + "Stereo Shot.JPS", temp, name);
    const QString expected = qEnvironmentVariable("TMPDIR") + "/Stereo Shot.jpg";
    // Absolute paths are compared, so differences in how TMPDIR is spelt don't matter.
    EXPECT_EQ(QFileInfo(name).absoluteFilePath(), QFileInfo(expected).absoluteFilePath());
    EXPECT_EQ(temp, name);
    EXPECT_EQ(ReadFile(name), "first");

    WriteFile(dir + "Stereo Shot.JPS", "second");
    MapJpsToJpeg(dir + "Stereo Shot.JPS", temp, name);
    EXPECT_EQ(ReadFile(name), "second") << "an older copy is replaced";

    temp = "untouched";
    // A name that isn't .jps comes back as given and temp is left alone; a .jps that can't be
    // copied also returns the original path.
    MapJpsToJpeg(dir + "photo.jpg", temp, name);
    EXPECT_EQ(name, dir + "photo.jpg");
    EXPECT_EQ(temp, "untouched");
    MapJpsToJpeg(dir + "missing.jps", temp, name);
    EXPECT_EQ(name, dir + "missing.jps") << "a failed copy opens the path itself";
    EXPECT_EQ(temp, "untouched");
}

// --- Tag adapters ---

class TagMerge : public ::testing::Test {
protected:
    void SetUp() override {
        // Records each event as "<code> <text>"; TearDown removes the reporter, so no later code
        // calls into a destroyed fixture.
        TagStateReporter = [this](int event, const QString& text) {
            events_ << QStringLiteral("%1 %2").arg(event).arg(text);
        };
        // The file name the title falls back to.
        entry_.FileName = "Track Name";
    }
    void TearDown() override { TagStateReporter = nullptr; }

    TQVFileClass entry_;
    QStringList events_;
};

TEST_F(TagMerge, EachReaderFillsTheRecordFieldsOfItsTable) {
    // The record each table-driven reader should produce; the track is expected padded to "07".
    TQVTAGRec expected;
    expected.Title = "T";
    expected.Genre = "G";
    expected.Track = "07";
    expected.Language = "L";
    expected.Artist = "A";
    expected.Album = "B";
    expected.Year = "Y";
    expected.Author = "H";
    expected.Encoder = "E";
    expected.Comment = "C";
    expected.URL = "U";
    expected.Copyright = "O";

    TQVFileClass e;
    // The brace lists fill each reader's struct in declaration order, so the order of the letters
    // decides which record field each value reaches.
    MergeWMFTag(e, {"T", "G", "7", "L", "A", "B", "Y", "H", "E", "C", "U", "O"});
    EXPECT_EQ(e.Tag, expected) << "WMF";

    e = TQVFileClass();
    MergeAPETag(e, {"T", "G", "7", "L", "A", "B", "Y", "H", "E", "C", "O"});
    TQVTAGRec ape = expected;
    ape.URL.clear();
    EXPECT_EQ(e.Tag, ape) << "APE: publisher is the author, composer the encoder, no URL";

    e = TQVFileClass();
    MergeFLACTag(e, {"T", "G", "7", "L", "A", "B", "Y", "H", "E", "C", "U", "O"});
    EXPECT_EQ(e.Tag, expected) << "FLAC";

    e = TQVFileClass();
    MergeID3v2Tag(e, {"T", "G", "7", "L", "A", "B", "Y", "H", "E", "C", "U", "O"}, 1252);
    EXPECT_EQ(e.Tag, expected) << "ID3v2";

    e = TQVFileClass();
    // ID3v1 carries only title, artist, album, year, comment, genre and a numeric track.
    MergeID3v1Tag(e, {"T", "A", "B", "Y", "C", "G", 7}, 1252);
    TQVTAGRec v1;
    v1.Title = "T";
    v1.Artist = "A";
    v1.Album = "B";
    v1.Year = "Y";
    v1.Comment = "C";
    v1.Genre = "G";
    v1.Track = "07";
    EXPECT_EQ(e.Tag, v1) << "ID3v1";

    e = TQVFileClass();
    MergeOggVorbisTag(e, {"T", "G", "A", "B", "Y", "vendor", "C", 7}, 1252);
    TQVTAGRec ogg = v1;
    ogg.Encoder = "vendor";
    EXPECT_EQ(e.Tag, ogg) << "Ogg Vorbis: the vendor text is the encoder";
}

TEST_F(TagMerge, FirstReaderToSupplyAFieldWins) {
    ID3v2Fields id3;
    id3.Title = "From ID3v2";
    id3.Artist = "Artist 1";
    // Fields already set are kept: the APE title and artist are ignored, while its album fills the
    // still-empty field.
    MergeID3v2Tag(entry_, id3, 0);
    APETagFields ape;
    ape.Title = "From APE";
    ape.Artist = "Artist 2";
    ape.Album = "Album 2";
    MergeAPETag(entry_, ape);
    EXPECT_EQ(entry_.Tag.Title, "From ID3v2");
    EXPECT_EQ(entry_.Tag.Artist, "Artist 1");
    EXPECT_EQ(entry_.Tag.Album, "Album 2");
}

TEST_F(TagMerge, ReaderWithoutTitleGivesTheFileName) {
    // An empty title from the reader takes the entry's file name, and later readers can't replace
    // it.
    MergeFLACTag(entry_, FLACFields{});
    EXPECT_EQ(entry_.Tag.Title, "Track Name");
    FLACFields later;
    later.Title = "Late title";
    MergeFLACTag(entry_, later);
    EXPECT_EQ(entry_.Tag.Title, "Track Name") << "the file name counts as supplied";
}

TEST_F(TagMerge, TracksArePaddedToTwoDigits) {
    const struct {
        const char* text;
        const char* padded;
    } texts[] = {{"7", "07"}, {"12", "12"}, {"123", "123"}, {"3/12", "3/12"}, {"", ""}};
    for (const auto& c : texts) {
        TQVFileClass e;
        WMFTagFields wmf;
        wmf.Track = c.text;
        MergeWMFTag(e, wmf);
        EXPECT_EQ(e.Tag.Track, c.padded) << c.text;
    }
    const struct {
        int number;
        const char* padded;
    } numbers[] = {{0, ""}, {7, "07"}, {12, "12"}, {123, "123"}, {255, "255"}};
    for (const auto& c : numbers) {
        TQVFileClass e;
        ID3v1Fields v1;
        v1.Track = std::uint8_t(c.number);
        MergeID3v1Tag(e, v1, 0);
        EXPECT_EQ(e.Tag.Track, c.padded) << c.number;
        TQVFileClass o;
        OggVorbisFields ogg;
        ogg.Track = std::uint8_t(c.number);
        MergeOggVorbisTag(o, ogg, 0);
        EXPECT_EQ(o.Tag.Track, c.padded) << c.number;
    }
}

TEST_F(TagMerge, EightBitTextsAreReadInTheGivenCodePage) {
    const QByteArray cyrillic("\xCF\xF0\xE8\xE2\xE5\xF2"); // "Привет" in 1251
    const QByteArray latin("Caf\xE9");                     // "Café" in 1252
    const QByteArray japanese("\x83\x65\x83\x58\x83\x67"); // "テスト" in 932
    // Eight-bit fields of ID3v1, ID3v2 and Ogg Vorbis are decoded in the code page passed in. With
    // 0 or 65001 the UTF-8 bytes of the literal come back as the same text, and an unknown page
    // still reads plain ASCII.
    const struct {
        QByteArray bytes;
        unsigned codePage;
        QString text;
    } cases[] = {
        {cyrillic, 1251, QString::fromUtf8("Привет")},
        {latin, 1252, QString::fromUtf8("Café")},
        {japanese, 932, QString::fromUtf8("テスト")},
        {QByteArray("Grüße"), 0, QString::fromUtf8("Grüße")},
        {QByteArray("Grüße"), 65001, QString::fromUtf8("Grüße")},
        {QByteArray("plain"), 99999, QString::fromUtf8("plain")},
    };
    for (const auto& c : cases) {
        TQVFileClass a, b, d;
        ID3v1Fields v1;
        v1.Artist = c.bytes;
        MergeID3v1Tag(a, v1, c.codePage);
        EXPECT_EQ(a.Tag.Artist, c.text) << c.codePage;
        ID3v2Fields v2;
        v2.Album = c.bytes;
        MergeID3v2Tag(b, v2, c.codePage);
        EXPECT_EQ(b.Tag.Album, c.text) << c.codePage;
        OggVorbisFields ogg;
        ogg.Comment = c.bytes;
        MergeOggVorbisTag(d, ogg, c.codePage);
        EXPECT_EQ(d.Tag.Comment, c.text) << c.codePage;
    }
}

TEST_F(TagMerge, EveryAdapterReportsThatTheTagDataIsComplete) {
    MergeWMFTag(entry_, {});
    MergeAPETag(entry_, {});
    MergeFLACTag(entry_, {});
    MergeID3v1Tag(entry_, {}, 0);
    MergeID3v2Tag(entry_, {}, 0);
    MergeOggVorbisTag(entry_, {}, 0);
    // Each of the six adapters reports the same event once, whatever its fields hold.
    EXPECT_EQ(events_, QStringList(6, "2400 *NO MORE DATA*"));
}

TEST_F(TagMerge, ClearTagRecordEmptiesAllFields) {
    // QVTAGFields lists member pointers into the record; each field is set to "x", and after the
    // clear the record must equal a default one.
    for (const TQVTAGField& f : QVTAGFields) entry_.Tag.*f.Field = "x";
    ClearTagRecord(entry_.Tag);
    EXPECT_EQ(entry_.Tag, TQVTAGRec());
}

} // namespace
