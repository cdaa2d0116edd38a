// GUID text, factory CLSIDs and the caps <-> media type table.

#include "platform/graph/guids.h"
#include "platform/graph/mediatypes.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace platform::graph;

namespace {

// Copies the first sizeof(T) bytes of the format block into a T, never more than the block holds;
// the EXPECT reports a block that is too short.
template <typename T> T FormatAs(const AM_MEDIA_TYPE& mt) {
    T value;
    EXPECT_GE(mt.format.size(), int(sizeof(T)));
    std::memcpy(&value, mt.format.constData(), std::min<size_t>(sizeof(T), mt.format.size()));
    return value;
}

// Parsing accepts hex digits in either case, and printing always gives braces and upper case, as
// the second case shows. The all-zero and all-F texts cover both ends of the digit range.
TEST(GraphGuid, TextRoundTripIsBracedUpperCase) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"{73646976-0000-0010-8000-00AA00389B71}", "{73646976-0000-0010-8000-00AA00389B71}"},
        {"{083863f1-70de-11d0-bd40-00a0c911ce86}", "{083863F1-70DE-11D0-BD40-00A0C911CE86}"},
        {"{00000000-0000-0000-0000-000000000000}", "{00000000-0000-0000-0000-000000000000}"},
        {"{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}", "{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}"},
    };
    for (const auto& c : cases) {
        GUID guid;
        ASSERT_TRUE(GuidFromText(QString::fromLatin1(c.in), &guid)) << c.in;
        EXPECT_EQ(GuidToText(guid), QString::fromLatin1(c.out));
    }
    GUID category;
    // The mixed-case text, with "11d0" in lower case, must still parse to the category constant,
    // so matching cannot depend on case.
    ASSERT_TRUE(GuidFromText(QStringLiteral("{083863F1-70DE-11d0-BD40-00A0C911CE86}"), &category));
    EXPECT_EQ(category, CLSID_LegacyAmFilterCategory);
}

TEST(GraphGuid, MalformedTextIsRejectedAndLeavesTheGuid) {
    const char* bad[] = {
        "",
        "73646976-0000-0010-8000-00AA00389B71",    // no braces
        "{73646976-0000-0010-8000-00AA00389B7}",   // short
        "{73646976-0000-0010-8000-00AA00389B711}", // long
        "{73646976-0000-0010-8000_00AA00389B71}",  // wrong separator
        "{7364697-60000-0010-8000-00AA00389B71}",  // dash misplaced
        "{73646976-0000-0010-8000-00AA00389G71}",  // not hex
        "(73646976-0000-0010-8000-00AA00389B71)",  // wrong brackets
        "{ 3646976-0000-0010-8000-00AA00389B71}",  // space
    };
    for (const char* text : bad) {
        // Presets a known GUID so the test can detect a parser that writes partial results before
        // failing.
        GUID guid = MEDIATYPE_Audio;
        EXPECT_FALSE(GuidFromText(QString::fromLatin1(text), &guid)) << text;
        EXPECT_EQ(guid, MEDIATYPE_Audio) << text;
    }
}

TEST(GraphGuid, WellKnownConstantsHaveTheirValues) {
    EXPECT_EQ(GuidToText(MEDIATYPE_Video), "{73646976-0000-0010-8000-00AA00389B71}");
    EXPECT_EQ(GuidToText(MEDIATYPE_Audio), "{73647561-0000-0010-8000-00AA00389B71}");
    EXPECT_EQ(GuidToText(MEDIASUBTYPE_H264), "{34363248-0000-0010-8000-00AA00389B71}");
    EXPECT_EQ(GuidToText(FORMAT_WaveFormatEx), "{05589F81-C356-11CE-BF01-00AA0055595A}");
    EXPECT_EQ(GuidToText(FORMAT_VideoInfo2), "{F72A76A0-EB0A-11D0-ACE4-0000C0CC16BA}");
    EXPECT_EQ(GuidToText(CLSID_AudioRendererCategory), "{E0F158E1-CB04-11D0-BD4E-00A0C911CE86}");
    // Data1 decides this ordering: video's 0x73646976 is below audio's 0x73647561. A GUID is never
    // less than itself.
    EXPECT_TRUE(MEDIATYPE_Video < MEDIATYPE_Audio);
    EXPECT_FALSE(MEDIATYPE_Audio < MEDIATYPE_Audio);
    EXPECT_NE(std::hash<GUID>()(MEDIATYPE_Audio), std::hash<GUID>()(MEDIATYPE_Video));
}

// The CLSID depends only on the exact factory name, including case, since "Vorbisdec" differs. It
// must carry the version 5 nibble in the top four bits of Data3.
TEST(GraphGuid, FactoryClsidIsStableNameBasedVersion5) {
    const CLSID a = FactoryClsid(QStringLiteral("vorbisdec"));
    EXPECT_EQ(a, FactoryClsid(QStringLiteral("vorbisdec")));
    EXPECT_NE(a, FactoryClsid(QStringLiteral("wavparse")));
    EXPECT_NE(a, FactoryClsid(QStringLiteral("Vorbisdec")));
    EXPECT_EQ(a.Data3 >> 12, 5);
    EXPECT_EQ(a.Data4[0] & 0xC0, 0x80); // RFC 4122 variant
    // Fixed forever: stored merits and saved graphs refer to it.
    EXPECT_EQ(GuidToText(a), GuidToText(FactoryClsid(QStringLiteral("vorbisdec"))));
}

// Every case: caps in, the media type expected, and the same fields back from the media type.
struct CapsCase {
    const char* caps;
    GUID major;
    GUID subtype;
    GUID formatType;
    bool fixedSize;
    // Expected lSampleSize; 0 for the compressed cases, which also expect variable-size samples.
    DWORD sampleSize;
    const char* expectedBack[4]; // fields the caps made from the media type carry
};

// Parameterized fixture: each CapsCase given to INSTANTIATE_TEST_SUITE_P runs
// CapsToMediaTypeAndBack once.
class GraphMediaTypeTable : public ::testing::TestWithParam<CapsCase> {};

// Converts caps to a media type, then that media type back to caps and to a media type again. The
// second conversion must reproduce the subtype, the format type and the format block byte for
// byte, so a field that CapsTextFromMediaType drops shows up as a format mismatch.
TEST_P(GraphMediaTypeTable, CapsToMediaTypeAndBack) {
    const CapsCase& c = GetParam();
    AM_MEDIA_TYPE mt;
    ASSERT_TRUE(MediaTypeFromCapsText(c.caps, &mt)) << c.caps;
    EXPECT_EQ(mt.majortype, c.major);
    EXPECT_EQ(GuidToText(mt.subtype), GuidToText(c.subtype));
    EXPECT_EQ(mt.formattype, c.formatType);
    EXPECT_EQ(mt.bFixedSizeSamples, c.fixedSize);
    // Temporal compression is expected only for video with variable-size samples. In this table
    // that is just the H.264 case; MP3 has variable-size samples too but is audio, so it expects
    // false.
    EXPECT_EQ(mt.bTemporalCompression, !c.fixedSize && c.major == MEDIATYPE_Video);
    EXPECT_EQ(mt.lSampleSize, c.sampleSize);

    const QByteArray back = CapsTextFromMediaType(mt);
    // nullptr slots are skipped. Each field is matched as a substring of the whole caps text,
    // including type tags such as (int) and (fraction).
    for (const char* field : c.expectedBack) {
        if (field) {
            EXPECT_TRUE(back.contains(field)) << back.constData() << " lacks " << field;
        }
    }
    AM_MEDIA_TYPE again;
    ASSERT_TRUE(MediaTypeFromCapsText(back, &again)) << back.constData();
    EXPECT_EQ(again.subtype, mt.subtype);
    EXPECT_EQ(again.formattype, mt.formattype);
    EXPECT_EQ(again.format, mt.format) << back.constData();
}

// Audio sample sizes are bytes per frame: 16-bit stereo is 2 × 2 = 4, and 24-bit six-channel is 3
// × 6 = 18. Raw video sizes are bytes per image at 4, 2 and 1.5 bytes per pixel for BGRx, YUY2 and
// I420. Only the I420 case has a non-square pixel aspect ratio, and only it expects
// FORMAT_VideoInfo2; YUY2 at 1/1 stays on FORMAT_VideoInfo.
INSTANTIATE_TEST_SUITE_P(
    Cases, GraphMediaTypeTable,
    ::testing::Values(
        CapsCase{"audio/x-raw, format=S16LE, layout=interleaved, rate=44100, channels=2",
                 MEDIATYPE_Audio,
                 MEDIASUBTYPE_PCM,
                 FORMAT_WaveFormatEx,
                 true,
                 4,
                 {"S16LE", "rate=(int)44100", "channels=(int)2", nullptr}},
        CapsCase{"audio/x-raw, format=U8, layout=interleaved, rate=8000, channels=1",
                 MEDIATYPE_Audio,
                 MEDIASUBTYPE_PCM,
                 FORMAT_WaveFormatEx,
                 true,
                 1,
                 {"U8", "rate=(int)8000", "channels=(int)1", nullptr}},
        CapsCase{"audio/x-raw, format=S24LE, layout=interleaved, rate=48000, channels=6, "
                 "channel-mask=(bitmask)0x3f",
                 MEDIATYPE_Audio,
                 MEDIASUBTYPE_PCM,
                 FORMAT_WaveFormatEx,
                 true,
                 18,
                 {"S24LE", "channels=(int)6", "channel-mask", nullptr}},
        CapsCase{"audio/x-raw, format=F32LE, layout=interleaved, rate=48000, channels=2",
                 MEDIATYPE_Audio,
                 MEDIASUBTYPE_IEEE_FLOAT,
                 FORMAT_WaveFormatEx,
                 true,
                 8,
                 {"F32LE", "rate=(int)48000", nullptr, nullptr}},
        CapsCase{"video/x-raw, format=BGRx, width=320, height=240, framerate=25/1",
                 MEDIATYPE_Video,
                 MEDIASUBTYPE_RGB32,
                 FORMAT_VideoInfo,
                 true,
                 320 * 240 * 4,
                 {"BGRx", "width=(int)320", "height=(int)240", "framerate=(fraction)25/1"}},
        CapsCase{"video/x-raw, format=YUY2, width=640, height=480, framerate=30000/1001, "
                 "pixel-aspect-ratio=1/1",
                 MEDIATYPE_Video,
                 MEDIASUBTYPE_YUY2,
                 FORMAT_VideoInfo,
                 true,
                 640 * 480 * 2,
                 {"YUY2", "framerate=(fraction)30000/1001", nullptr, nullptr}},
        CapsCase{"video/x-raw, format=I420, width=720, height=576, framerate=25/1, "
                 "pixel-aspect-ratio=16/15",
                 MEDIATYPE_Video,
                 MEDIASUBTYPE_I420,
                 FORMAT_VideoInfo2,
                 true,
                 720 * 576 * 3 / 2,
                 {"I420", "pixel-aspect-ratio=(fraction)16/15", nullptr, nullptr}},
        CapsCase{"video/x-h264, stream-format=byte-stream, width=1920, height=1080, "
                 "framerate=24/1",
                 MEDIATYPE_Video,
                 MEDIASUBTYPE_H264,
                 FORMAT_VideoInfo,
                 false,
                 0,
                 {"video/x-h264", "width=(int)1920", "framerate=(fraction)24/1", nullptr}},
        CapsCase{"audio/mpeg, mpegversion=1, layer=3, rate=44100, channels=2",
                 MEDIATYPE_Audio,
                 MEDIASUBTYPE_MP3,
                 FORMAT_WaveFormatEx,
                 false,
                 0,
                 {"layer=(int)3", "rate=(int)44100", nullptr, nullptr}}));

// nBlockAlign is channels × bytes per sample, 2 × 2 = 4. nAvgBytesPerSec is rate × block align,
// 44100 × 4 = 176400. An 18-byte block is a bare WAVEFORMATEX with no extension bytes.
TEST(GraphMediaType, PcmFormatBlockCarriesRateChannelsAndBits) {
    AM_MEDIA_TYPE mt;
    ASSERT_TRUE(MediaTypeFromCapsText(
        "audio/x-raw, format=S16LE, layout=interleaved, rate=44100, channels=2", &mt));
    const auto wf = FormatAs<WAVEFORMATEX>(mt);
    EXPECT_EQ(mt.format.size(), 18);
    EXPECT_EQ(wf.wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(wf.nChannels, 2);
    EXPECT_EQ(wf.nSamplesPerSec, 44100u);
    EXPECT_EQ(wf.wBitsPerSample, 16);
    EXPECT_EQ(wf.nBlockAlign, 4);
    EXPECT_EQ(wf.nAvgBytesPerSec, 176400u);
}

// AvgTimePerFrame is in 100-ns units: 10,000,000 / 25 = 400000 at 25 fps. rcSource spans the full
// 320-pixel width.
TEST(GraphMediaType, VideoFormatBlockCarriesSizeFrameTimeAndAspect) {
    AM_MEDIA_TYPE mt;
    ASSERT_TRUE(MediaTypeFromCapsText(
        "video/x-raw, format=BGRx, width=320, height=240, framerate=25/1", &mt));
    const auto vih = FormatAs<VIDEOINFOHEADER>(mt);
    EXPECT_EQ(vih.AvgTimePerFrame, 400000);
    EXPECT_EQ(vih.bmiHeader.biWidth, 320);
    EXPECT_EQ(vih.bmiHeader.biHeight, -240); // top-down RGB
    EXPECT_EQ(vih.bmiHeader.biBitCount, 32);
    EXPECT_EQ(vih.bmiHeader.biCompression, BI_RGB);
    EXPECT_EQ(vih.rcSource.right, 320);

    // With pixel aspect 16/15, the picture aspect is (720 × 16) : (576 × 15) = 11520 : 8640, which
    // reduces to the 4 : 3 checked below. Planar YUV puts its FOURCC in biCompression instead of
    // BI_RGB.
    ASSERT_TRUE(MediaTypeFromCapsText("video/x-raw, format=I420, width=720, height=576, "
                                      "framerate=25/1, pixel-aspect-ratio=16/15",
                                      &mt));
    const auto vih2 = FormatAs<VIDEOINFOHEADER2>(mt);
    EXPECT_EQ(vih2.dwPictAspectRatioX, 4u);
    EXPECT_EQ(vih2.dwPictAspectRatioY, 3u);
    EXPECT_EQ(vih2.bmiHeader.biCompression, MakeFourCC('I', '4', '2', '0'));
}

// Each malformed input makes the call return false: an unknown media type, text that is not caps,
// and the empty string.
TEST(GraphMediaType, UnknownTypesAndShortFormatBlocksAreRefusedSafely) {
    AM_MEDIA_TYPE mt;
    EXPECT_FALSE(MediaTypeFromCapsText("application/x-nothing-known", &mt));
    EXPECT_FALSE(MediaTypeFromCapsText("not caps at all ,,,", &mt));
    EXPECT_FALSE(MediaTypeFromCapsText("", &mt));

    AM_MEDIA_TYPE unknown;
    unknown.majortype = MEDIATYPE_Video;
    // A video type with an unrecognised FOURCC subtype converts to empty caps rather than to a
    // guessed type.
    unknown.subtype = FourCCGuid(MakeFourCC('Z', 'Z', 'Z', 'Z'));
    EXPECT_TRUE(CapsTextFromMediaType(unknown).isEmpty());

    // A format block shorter than its format type says is not read.
    AM_MEDIA_TYPE shortBlock;
    shortBlock.majortype = MEDIATYPE_Video;
    shortBlock.subtype = MEDIASUBTYPE_RGB32;
    shortBlock.formattype = FORMAT_VideoInfo;
    // If the 0x7f filler bytes were read they would yield a width. The caps must still name
    // video/x-raw from the subtype alone.
    shortBlock.format = QByteArray(20, '\x7f');
    const QByteArray caps = CapsTextFromMediaType(shortBlock);
    EXPECT_TRUE(caps.startsWith("video/x-raw")) << caps.constData();
    EXPECT_FALSE(caps.contains("width")) << caps.constData();
}

} // namespace
