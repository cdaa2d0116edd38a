// The caps <-> media type table and the format blocks built from caps fields.

#include "platform/graph/mediatypes.h"

#include <gst/audio/audio.h>
#include <gst/gst.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <vector>

namespace platform::graph {

namespace {

// Selects how a row is described on both sides: Pcm, Float and Audio rows carry a WAVEFORMATEX
// block, RawVideo and Video rows carry a video info header, and Stream and Text rows carry no
// format block (FORMAT_None).
enum class Kind { Pcm, Float, Audio, RawVideo, Video, Stream, Text };

struct Row {
    const char* caps; // the caps structure that matches (and the fields written back)
    GUID major;
    GUID subtype;
    Kind kind;
    // Zero for compressed and container rows. For raw audio it also decides which row
    // CapsFromMediaType picks, by matching it against wBitsPerSample.
    int bits; // sample or pixel bits of the raw formats
};

// More specific rows come first: the first row whose structure can intersect the caps wins.
const Row kRows[] = {
    {"audio/x-raw, format=(string)U8, layout=(string)interleaved", MEDIATYPE_Audio,
     MEDIASUBTYPE_PCM, Kind::Pcm, 8},
    {"audio/x-raw, format=(string)S16LE, layout=(string)interleaved", MEDIATYPE_Audio,
     MEDIASUBTYPE_PCM, Kind::Pcm, 16},
    {"audio/x-raw, format=(string)S24LE, layout=(string)interleaved", MEDIATYPE_Audio,
     MEDIASUBTYPE_PCM, Kind::Pcm, 24},
    {"audio/x-raw, format=(string)S32LE, layout=(string)interleaved", MEDIATYPE_Audio,
     MEDIASUBTYPE_PCM, Kind::Pcm, 32},
    {"audio/x-raw, format=(string)F32LE, layout=(string)interleaved", MEDIATYPE_Audio,
     MEDIASUBTYPE_IEEE_FLOAT, Kind::Float, 32},
    {"audio/x-raw, format=(string)F64LE, layout=(string)interleaved", MEDIATYPE_Audio,
     MEDIASUBTYPE_IEEE_FLOAT, Kind::Float, 64},
    {"audio/mpeg, mpegversion=(int)1, layer=(int)3", MEDIATYPE_Audio, MEDIASUBTYPE_MP3, Kind::Audio,
     0},
    {"audio/mpeg, mpegversion=(int)1, layer=(int){2, 1}", MEDIATYPE_Audio,
     MEDIASUBTYPE_MPEG1AudioPayload, Kind::Audio, 0},
    {"audio/mpeg, mpegversion=(int){4, 2}", MEDIATYPE_Audio, MEDIASUBTYPE_RAW_AAC1, Kind::Audio, 0},
    {"audio/x-ac3", MEDIATYPE_Audio, MEDIASUBTYPE_DOLBY_AC3, Kind::Audio, 0},
    {"audio/x-wma, wmaversion=(int)3", MEDIATYPE_Audio, MEDIASUBTYPE_WMAUDIO3, Kind::Audio, 0},
    {"video/x-raw, format=(string)BGRx", MEDIATYPE_Video, MEDIASUBTYPE_RGB32, Kind::RawVideo, 32},
    {"video/x-raw, format=(string)BGR", MEDIATYPE_Video, MEDIASUBTYPE_RGB24, Kind::RawVideo, 24},
    {"video/x-raw, format=(string)YUY2", MEDIATYPE_Video, MEDIASUBTYPE_YUY2, Kind::RawVideo, 16},
    {"video/x-raw, format=(string)YV12", MEDIATYPE_Video, MEDIASUBTYPE_YV12, Kind::RawVideo, 12},
    {"video/x-raw, format=(string)I420", MEDIATYPE_Video, MEDIASUBTYPE_I420, Kind::RawVideo, 12},
    {"video/x-raw, format=(string)NV12", MEDIATYPE_Video, MEDIASUBTYPE_NV12, Kind::RawVideo, 12},
    {"video/x-h264", MEDIATYPE_Video, MEDIASUBTYPE_H264, Kind::Video, 0},
    {"video/x-h265", MEDIATYPE_Video, MEDIASUBTYPE_HEVC, Kind::Video, 0},
    {"video/mpeg, mpegversion=(int)1, systemstream=(boolean)false", MEDIATYPE_Video,
     MEDIASUBTYPE_MPEG1Payload, Kind::Video, 0},
    {"video/mpeg, mpegversion=(int)2, systemstream=(boolean)false", MEDIATYPE_Video,
     MEDIASUBTYPE_MPEG2_VIDEO, Kind::Video, 0},
    {"video/mpeg, mpegversion=(int)4, systemstream=(boolean)false", MEDIATYPE_Video,
     MEDIASUBTYPE_MP4V, Kind::Video, 0},
    {"video/mpeg, mpegversion=(int)1, systemstream=(boolean)true", MEDIATYPE_Stream,
     MEDIASUBTYPE_MPEG1System, Kind::Stream, 0},
    {"video/mpeg, mpegversion=(int)2, systemstream=(boolean)true", MEDIATYPE_Stream,
     MEDIASUBTYPE_MPEG2_PROGRAM, Kind::Stream, 0},
    {"video/mpegts, systemstream=(boolean)true", MEDIATYPE_Stream, MEDIASUBTYPE_MPEG2_TRANSPORT,
     Kind::Stream, 0},
    {"audio/x-wav", MEDIATYPE_Stream, MEDIASUBTYPE_WAVE, Kind::Stream, 0},
    {"video/x-msvideo", MEDIATYPE_Stream, MEDIASUBTYPE_Avi, Kind::Stream, 0},
    {"text/x-raw", MEDIATYPE_Text, GUID_NULL, Kind::Text, 0},
};

// Indexes kRows and RowStructures() in parallel, so the two must stay the same length and order.
constexpr int kRowCount = int(sizeof(kRows) / sizeof(kRows[0]));

// The rows' structures, parsed once and freed at exit.
struct RowTable {
    // One entry is pushed per row even when parsing fails (a null pointer), so index i of
    // structures always belongs to kRows[i]; callers skip null entries.
    RowTable() {
        EnsureGStreamer();
        for (const Row& row : kRows)
            structures.push_back(gst_structure_from_string(row.caps, nullptr));
    }
    ~RowTable() {
        for (GstStructure* s : structures) {
            if (s) gst_structure_free(s);
        }
    }
    std::vector<GstStructure*> structures;
};

// The function-local static parses the table on first use, and C++ runs that initialisation once
// even with concurrent callers.
const std::vector<GstStructure*>& RowStructures() {
    static const RowTable table;
    return table.structures;
}

bool IsAudio(Kind kind) {
    return kind == Kind::Pcm || kind == Kind::Float || kind == Kind::Audio;
}

bool IsVideo(Kind kind) {
    return kind == Kind::RawVideo || kind == Kind::Video;
}

// A missing field, or one that is not an int, reads as 0, so absent channels, rate, width or
// bitrate show up as zero in the format block.
int IntField(const GstStructure* s, const char* name) {
    int value = 0;
    return gst_structure_get_int(s, name, &value) ? value : 0;
}

// The format block is a raw byte copy of the struct, exactly sizeof(T) bytes long.
template <typename T> QByteArray Block(const T& value) {
    return QByteArray(reinterpret_cast<const char*>(&value), int(sizeof(T)));
}

// Fails unless the format type matches and the block holds at least sizeof(T) bytes; any trailing
// bytes are ignored.
template <typename T> bool ReadBlock(const AM_MEDIA_TYPE& mt, const GUID& formatType, T* value) {
    if (mt.formattype != formatType || mt.format.size() < int(sizeof(T))) return false;
    std::memcpy(value, mt.format.constData(), sizeof(T));
    return true;
}

// RGB rows pad each line to a 4-byte boundary, e.g. width 3 at 24 bits gives (72 + 31) / 32 * 4 =
// 12 bytes per line, so 24 bytes for height 2. Other raw rows use width * height * bits / 8, e.g.
// 640x480 NV12 gives 460800.
DWORD ImageSize(const Row& row, int width, int height) {
    if (row.kind != Kind::RawVideo) return 0;
    if (row.subtype == MEDIASUBTYPE_RGB32 || row.subtype == MEDIASUBTYPE_RGB24)
        return DWORD((width * row.bits + 31) / 32 * 4) * DWORD(height);
    return DWORD(std::int64_t(width) * height * row.bits / 8);
}

// The third tag case applies when the subtype equals the GUID FourCCGuid builds from its own Data1
// and that Data1 fits in a WORD; the tag is then that Data1. Any other compressed subtype gets
// WAVE_FORMAT_MPEG.
void AudioFormat(const Row& row, const GstStructure* s, AM_MEDIA_TYPE* mt) {
    WAVEFORMATEX wf;
    if (row.kind == Kind::Pcm)
        wf.wFormatTag = WAVE_FORMAT_PCM;
    else if (row.kind == Kind::Float)
        wf.wFormatTag = WAVE_FORMAT_IEEE_FLOAT;
    else if (row.subtype == FourCCGuid(row.subtype.Data1) && row.subtype.Data1 <= 0xFFFF)
        wf.wFormatTag = WORD(row.subtype.Data1);
    else
        wf.wFormatTag = WAVE_FORMAT_MPEG;
    wf.nChannels = WORD(IntField(s, "channels"));
    wf.nSamplesPerSec = DWORD(IntField(s, "rate"));
    wf.wBitsPerSample = WORD(row.bits);
    // Raw rows get one frame of all channels as the block and sample size, e.g. stereo S16LE at
    // 44100 Hz gives nBlockAlign 4 and 176400 bytes per second. Compressed rows use block align 1
    // and the caps bitrate in bytes, e.g. 128000 becomes 16000, or 0 when there is no bitrate.
    if (row.bits > 0) {
        wf.nBlockAlign = WORD(wf.nChannels * row.bits / 8);
        wf.nAvgBytesPerSec = wf.nSamplesPerSec * wf.nBlockAlign;
        mt->bFixedSizeSamples = true;
        mt->lSampleSize = wf.nBlockAlign;
    } else {
        wf.nBlockAlign = 1;
        wf.nAvgBytesPerSec = DWORD(IntField(s, "bitrate") / 8);
    }
    mt->formattype = FORMAT_WaveFormatEx;
    mt->format = Block(wf);
}

// Frame time is in 100 ns units, e.g. 30000/1001 fps gives round(10000000 * 1001 / 30000) =
// 333667. A missing or non-positive rate leaves it at 0.
void VideoFormat(const Row& row, const GstStructure* s, AM_MEDIA_TYPE* mt) {
    const int width = IntField(s, "width");
    const int height = IntField(s, "height");
    REFERENCE_TIME frameTime = 0;
    int fpsN = 0, fpsD = 1;
    if (gst_structure_get_fraction(s, "framerate", &fpsN, &fpsD) && fpsN > 0)
        frameTime = REFERENCE_TIME(std::llround(10000000.0 * fpsD / fpsN));
    // A missing, zero or negative pixel aspect ratio is treated as square.
    int parN = 1, parD = 1;
    if (!gst_structure_get_fraction(s, "pixel-aspect-ratio", &parN, &parD) || parN <= 0 ||
        parD <= 0)
        parN = parD = 1;

    BITMAPINFOHEADER bih;
    bih.biWidth = width;
    // RGB rows are top-down in GStreamer; a DIB says so with a negative height.
    const bool rgb = row.subtype == MEDIASUBTYPE_RGB32 || row.subtype == MEDIASUBTYPE_RGB24;
    bih.biHeight = rgb ? -height : height;
    bih.biBitCount = WORD(row.bits);
    // Non-RGB rows store the subtype's Data1 as the compression code.
    bih.biCompression = rgb ? BI_RGB : row.subtype.Data1;
    bih.biSizeImage = ImageSize(row, width, height);
    const RECT rect{0, 0, width, height};

    // Raw frames have a fixed size equal to biSizeImage. Compressed rows are marked as temporally
    // compressed and keep whatever sample size mt already had.
    if (row.kind == Kind::RawVideo) {
        mt->bFixedSizeSamples = true;
        mt->lSampleSize = bih.biSizeImage;
    } else {
        mt->bTemporalCompression = true;
    }
    // Square pixels fit VIDEOINFOHEADER. Otherwise VIDEOINFOHEADER2 stores the display aspect
    // width*parN : height*parD reduced by their gcd, e.g. 720x576 with PAR 16:15 gives 11520:8640,
    // which reduces to 4:3.
    if (parN == parD) {
        VIDEOINFOHEADER vih;
        vih.rcSource = vih.rcTarget = rect;
        vih.AvgTimePerFrame = frameTime;
        vih.bmiHeader = bih;
        mt->formattype = FORMAT_VideoInfo;
        mt->format = Block(vih);
    } else {
        VIDEOINFOHEADER2 vih;
        vih.rcSource = vih.rcTarget = rect;
        vih.AvgTimePerFrame = frameTime;
        std::int64_t x = std::int64_t(width) * parN, y = std::int64_t(height) * parD;
        const std::int64_t g = std::gcd(x, y);
        if (g > 0) {
            x /= g;
            y /= g;
        }
        vih.dwPictAspectRatioX = DWORD(x);
        vih.dwPictAspectRatioY = DWORD(y);
        vih.bmiHeader = bih;
        mt->formattype = FORMAT_VideoInfo2;
        mt->format = Block(vih);
    }
}

// The frame rate of a frame duration: exact for whole rates and for the NTSC family (n/1001).
void FrameRate(REFERENCE_TIME frameTime, int* n, int* d) {
    // Tries a denominator of 1, then 1001, and keeps the first numerator that maps back to the
    // same frame time. E.g. 333667 fails with den 1 (30 fps gives 333333) but passes with 1001,
    // giving 30000/1001; 400000 gives 25/1. Other durations are approximated by GStreamer. The
    // caller guarantees frameTime > 0.
    for (int den : {1, 1001}) {
        const long long num = std::llround(10000000.0 * den / double(frameTime));
        if (num > 0 && std::llround(10000000.0 * den / double(num)) == frameTime) {
            *n = int(num);
            *d = den;
            return;
        }
    }
    gst_util_double_to_fraction(10000000.0 / double(frameTime), n, d);
}

// VIDEOINFOHEADER2 is tried first because only it carries an aspect ratio. Pixel aspect is arX*h :
// arY*w reduced, e.g. 4:3 at 720x576 gives 2304:2160, which reduces to 16:15. Results above
// G_MAXINT leave it at 1:1.
void SetVideoFields(const AM_MEDIA_TYPE& mt, GstStructure* s) {
    VIDEOINFOHEADER2 v2;
    VIDEOINFOHEADER v1;
    const BITMAPINFOHEADER* bih = nullptr;
    REFERENCE_TIME frameTime = 0;
    int parN = 1, parD = 1;
    if (ReadBlock(mt, FORMAT_VideoInfo2, &v2)) {
        bih = &v2.bmiHeader;
        frameTime = v2.AvgTimePerFrame;
        const std::int64_t w = std::abs(std::int64_t(bih->biWidth));
        const std::int64_t h = std::abs(std::int64_t(bih->biHeight));
        if (v2.dwPictAspectRatioX > 0 && v2.dwPictAspectRatioY > 0 && w > 0 && h > 0) {
            std::int64_t x = v2.dwPictAspectRatioX * h, y = v2.dwPictAspectRatioY * w;
            const std::int64_t g = std::gcd(x, y);
            x /= g;
            y /= g;
            if (x <= G_MAXINT && y <= G_MAXINT) {
                parN = int(x);
                parD = int(y);
            }
        }
    } else if (ReadBlock(mt, FORMAT_VideoInfo, &v1)) {
        bih = &v1.bmiHeader;
        frameTime = v1.AvgTimePerFrame;
    }
    // Without a usable video block, the caps keep only the fixed fields copied from the row.
    if (!bih) return;
    const std::int64_t width = std::abs(std::int64_t(bih->biWidth));
    const std::int64_t height = std::abs(std::int64_t(bih->biHeight));
    // The absolute value accepts top-down (negative height) headers. Width and height are written
    // only when both are nonzero and fit an int.
    if (width > 0 && width <= G_MAXINT && height > 0 && height <= G_MAXINT)
        gst_structure_set(s, "width", G_TYPE_INT, int(width), "height", G_TYPE_INT, int(height),
                          nullptr);
    if (frameTime > 0) {
        int n = 0, d = 1;
        FrameRate(frameTime, &n, &d);
        gst_structure_set(s, "framerate", GST_TYPE_FRACTION, n, d, nullptr);
    }
    // Always written once a block was read, as 1:1 for a plain VIDEOINFOHEADER.
    gst_structure_set(s, "pixel-aspect-ratio", GST_TYPE_FRACTION, parN, parD, nullptr);
}

// Sample format is not written here, because the chosen row's structure already fixes it. Zero
// rate or channels are left out.
void SetAudioFields(const AM_MEDIA_TYPE& mt, const Row& row, GstStructure* s) {
    WAVEFORMATEX wf;
    if (!ReadBlock(mt, FORMAT_WaveFormatEx, &wf)) return;
    if (wf.nSamplesPerSec > 0 && wf.nSamplesPerSec <= G_MAXINT)
        gst_structure_set(s, "rate", G_TYPE_INT, int(wf.nSamplesPerSec), nullptr);
    if (wf.nChannels > 0) {
        gst_structure_set(s, "channels", G_TYPE_INT, int(wf.nChannels), nullptr);
        // Raw audio with more than two channels needs a channel mask, so GStreamer's fallback mask
        // for that channel count is used.
        if ((row.kind == Kind::Pcm || row.kind == Kind::Float) && wf.nChannels > 2) {
            gst_structure_set(s, "channel-mask", GST_TYPE_BITMASK,
                              gst_audio_channel_get_fallback_mask(wf.nChannels), nullptr);
        }
    }
}

} // namespace

// Only the first structure of the caps is examined, and the first row that can intersect it wins.
// Null, empty or ANY caps, or no matching row, return false and leave *mediaType unchanged.
bool MediaTypeFromCaps(const GstCaps* caps, AM_MEDIA_TYPE* mediaType) {
    if (!caps || !mediaType || gst_caps_is_empty(caps) || gst_caps_is_any(caps)) return false;
    const GstStructure* s = gst_caps_get_structure(caps, 0);
    const auto& structures = RowStructures();
    for (int i = 0; i < kRowCount; ++i) {
        if (!structures[i] || !gst_structure_can_intersect(s, structures[i])) continue;
        const Row& row = kRows[i];
        AM_MEDIA_TYPE mt;
        mt.majortype = row.major;
        mt.subtype = row.subtype;
        mt.formattype = FORMAT_None;
        if (IsAudio(row.kind))
            AudioFormat(row, s, &mt);
        else if (IsVideo(row.kind))
            VideoFormat(row, s, &mt);
        *mediaType = mt;
        return true;
    }
    return false;
}

// Rows match on major type and subtype; raw audio rows must also match wBitsPerSample, e.g. PCM
// with 24 bits skips the U8 and S16LE rows and picks S24LE. Returns new caps owned by the caller,
// or nullptr when no row matches.
GstCaps* CapsFromMediaType(const AM_MEDIA_TYPE& mediaType) {
    const auto& structures = RowStructures();
    WAVEFORMATEX wf;
    const bool haveWave = ReadBlock(mediaType, FORMAT_WaveFormatEx, &wf);
    int found = -1;
    for (int i = 0; i < kRowCount && found < 0; ++i) {
        const Row& row = kRows[i];
        if (row.major != mediaType.majortype || row.subtype != mediaType.subtype || !structures[i])
            continue;
        // Raw audio rows differ by sample size; without a format block the first one serves.
        if ((row.kind == Kind::Pcm || row.kind == Kind::Float) && haveWave &&
            wf.wBitsPerSample != row.bits)
            continue;
        found = i;
    }
    if (found < 0) return nullptr;
    const Row& row = kRows[found];
    // The shared table structure is copied so the fields set below never alter it.
    GstStructure* s = gst_structure_copy(structures[found]);
    if (IsAudio(row.kind))
        SetAudioFields(mediaType, row, s);
    else if (IsVideo(row.kind))
        SetVideoFields(mediaType, s);
    // The caps take ownership of s, and fixation reduces list fields such as mpegversion {4, 2} to
    // a single value.
    GstCaps* caps = gst_caps_new_full(s, nullptr);
    return gst_caps_fixate(caps);
}

// GStreamer is brought up before parsing, since the caps string is parsed here before the row
// table is first touched. Unparsable text returns false.
bool MediaTypeFromCapsText(const QByteArray& caps, AM_MEDIA_TYPE* mediaType) {
    EnsureGStreamer();
    GstCaps* parsed = gst_caps_from_string(caps.constData());
    if (!parsed) return false;
    const bool ok = MediaTypeFromCaps(parsed, mediaType);
    gst_caps_unref(parsed);
    return ok;
}

// An unmatched media type yields an empty array; the string and caps are freed once the text is
// copied.
QByteArray CapsTextFromMediaType(const AM_MEDIA_TYPE& mediaType) {
    GstCaps* caps = CapsFromMediaType(mediaType);
    if (!caps) return {};
    gchar* text = gst_caps_to_string(caps);
    QByteArray result(text);
    g_free(text);
    gst_caps_unref(caps);
    return result;
}

} // namespace platform::graph
