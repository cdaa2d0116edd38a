#pragma once
// Media types of the graph layer: a connection's type as DirectShow describes it (major type,
// subtype, format block), and its translation to and from GStreamer caps by one table.

#include "platform/graph/guids.h"
#include "platform/wintypes.h"

#include <QByteArray>

#include <cstdint>

typedef struct _GstCaps GstCaps;

namespace platform::graph {

using REFERENCE_TIME = std::int64_t; // 100 ns units

struct AM_MEDIA_TYPE {
    GUID majortype;
    GUID subtype;
    bool bFixedSizeSamples = false;
    bool bTemporalCompression = false;
    DWORD lSampleSize = 0;
    GUID formattype;
    QByteArray format; // the format block (cbFormat is its size)
};

inline constexpr WORD WAVE_FORMAT_PCM = 0x0001;
inline constexpr WORD WAVE_FORMAT_IEEE_FLOAT = 0x0003;
inline constexpr WORD WAVE_FORMAT_MPEG = 0x0050;
inline constexpr DWORD BI_RGB = 0;

#pragma pack(push, 1)
struct WAVEFORMATEX {
    WORD wFormatTag = 0;
    WORD nChannels = 0;
    DWORD nSamplesPerSec = 0;
    DWORD nAvgBytesPerSec = 0;
    WORD nBlockAlign = 0;
    WORD wBitsPerSample = 0;
    WORD cbSize = 0;
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18);

struct BITMAPINFOHEADER {
    DWORD biSize = 40;
    LONG biWidth = 0;
    LONG biHeight = 0; // negative: rows top-down
    WORD biPlanes = 1;
    WORD biBitCount = 0;
    DWORD biCompression = 0;
    DWORD biSizeImage = 0;
    LONG biXPelsPerMeter = 0;
    LONG biYPelsPerMeter = 0;
    DWORD biClrUsed = 0;
    DWORD biClrImportant = 0;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

struct VIDEOINFOHEADER {
    RECT rcSource{};
    RECT rcTarget{};
    DWORD dwBitRate = 0;
    DWORD dwBitErrorRate = 0;
    REFERENCE_TIME AvgTimePerFrame = 0;
    BITMAPINFOHEADER bmiHeader;
};
static_assert(sizeof(VIDEOINFOHEADER) == 88);

struct VIDEOINFOHEADER2 {
    RECT rcSource{};
    RECT rcTarget{};
    DWORD dwBitRate = 0;
    DWORD dwBitErrorRate = 0;
    REFERENCE_TIME AvgTimePerFrame = 0;
    DWORD dwInterlaceFlags = 0;
    DWORD dwCopyProtectFlags = 0;
    DWORD dwPictAspectRatioX = 0;
    DWORD dwPictAspectRatioY = 0;
    DWORD dwControlFlags = 0;
    DWORD dwReserved2 = 0;
    BITMAPINFOHEADER bmiHeader;
};
static_assert(sizeof(VIDEOINFOHEADER2) == 112);

// The media type of the first structure of caps. Audio gets a WAVEFORMATEX (rate, channels, bits),
// video a VIDEOINFOHEADER, or a VIDEOINFOHEADER2 when the pixels are not square (size, frame
// rate, picture aspect). False when the caps are empty or not in the table.
bool MediaTypeFromCaps(const GstCaps* caps, AM_MEDIA_TYPE* mediaType);

// Fixed caps for a media type (a new reference the caller unrefs), or null when its major type and
// subtype are not in the table. A format block too short for its format type is ignored.
GstCaps* CapsFromMediaType(const AM_MEDIA_TYPE& mediaType);

// The same translations on the caps' text form ("audio/x-raw, rate=(int)44100, ...").
bool MediaTypeFromCapsText(const QByteArray& caps, AM_MEDIA_TYPE* mediaType);
QByteArray CapsTextFromMediaType(const AM_MEDIA_TYPE& mediaType); // empty when not in the table

} // namespace platform::graph
