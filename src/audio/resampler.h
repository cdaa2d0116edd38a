#pragma once
// The picture resampler: scales and alpha-blends 32-bit pixmaps for the skin, OSD, playlist,
// equalizer and navigation drawing. Built into the player; the drawing code uses it when the main
// window holds a context and draws by its own routines otherwise.
//
// Pixels are four bytes each, in memory order blue, green, red, fourth byte. Scaling treats the
// four bytes alike; blending follows the rules written at each entry point.
//
// Threads: ResamplerInit and ResamplerShutdown on the GUI thread; a context is used by one thread
// at a time; the blend entry points need no context and may run on any thread.

#include <cstdint>

// One picture or one rectangle of a picture: Bits points at its first (top-left) pixel.
struct ResamplerPixmap {
    std::uint8_t* Bits = nullptr;
    std::int32_t Format = 0; // 0: four bytes per pixel (the only format known)
    std::int32_t Width = 0;  // pixels
    std::int32_t Height = 0; // pixels
    std::int32_t Stride = 0; // signed byte distance from one row to the next
};

// Filters of ResamplerSetMapping, for each direction.
inline constexpr int ResamplerBilinear = 1;   // the two nearest source pixels, weighted by distance
inline constexpr int ResamplerBoxAverage = 2; // the mean of the source area each pixel covers
inline constexpr int ResamplerCubic = 3; // the four nearest source pixels, cubic spline weights

// Results: 0 success, ResamplerBadArgument when the call was refused and nothing was drawn.
inline constexpr int ResamplerBadArgument = -1;

// A resampler context: the mapping and filters of one scaling job. Owned by whoever created it.
struct ResamplerContextRec;
using ResamplerContext = ResamplerContextRec*;

// Makes the resampler ready; flags -1 takes the defaults (the only setting there is). Returns 0.
// Calls are counted: each needs its ResamplerShutdown.
int ResamplerInit(int flags);

// Undoes one ResamplerInit. Contexts already made stay usable until destroyed.
void ResamplerShutdown();

// A new context with mapping 1:1 and bilinear filters, or null when the resampler is not
// initialised.
ResamplerContext ResamplerCreateContext();

// Frees a context made by ResamplerCreateContext; null is ignored.
void ResamplerDestroyContext(ResamplerContext context);

// The parameter a of the cubic filter's kernel (the weight curve's slope at distance 1); -0.5 at
// creation. Values outside -3 .. 0 are refused.
int ResamplerSetSplineFactor(ResamplerContext context, double factor);

// Sets how a source picture of srcWidth x srcHeight maps onto dstWidth x dstHeight pixels, and the
// filter of each direction. bitsPerChannel is 8 for both pictures (nothing else is known); flags
// is 0. Sizes must be at least 1. Refused arguments leave the context as it was.
int ResamplerSetMapping(ResamplerContext context, double dstWidth, double dstHeight,
                        int dstBitsPerChannel, double srcWidth, double srcHeight,
                        int srcBitsPerChannel, int filterX, int filterY, int flags);

// Scales the source pixmap into the destination rectangle (left, top) - (right, bottom) of the
// destination pixmap, by the context's mapping: destination point (left, top) meets the source's
// top-left corner, and one destination pixel spans srcWidth / dstWidth source pixels across. A
// destination pixel is written when its centre lies inside the rectangle and inside the pixmap.
// Source pixels beyond the edges repeat the edge pixel. The four reserved arguments are 0. Each
// channel is rounded to the nearest value and limited to 0..255.
int ResamplerProcessPixmap(ResamplerContext context, const ResamplerPixmap* destination,
                           double left, double top, double right, double bottom,
                           const ResamplerPixmap* source, int reserved1, int reserved2,
                           int reserved3, int reserved4);

// Blends width x height pixels of source at (srcX, srcY) onto destination at (dstX, dstY) through
// mask at (maskX, maskY). Per pixel, M is the mask pixel read as a 32-bit little-endian value:
// 0x00FFFFFF copies the source pixel (all four bytes); 0 leaves the destination; otherwise, with
// a the mask's first byte (blue; the grey level of a grey mask), each of the first three bytes
// becomes D + floor(((S - D) * a + 128) / 256) and the fourth byte becomes 0. Every rectangle must
// lie inside its pixmap; otherwise nothing is drawn and the call is refused.
int ResamplerAlphaBlend(const ResamplerPixmap* destination, int dstX, int dstY,
                        const ResamplerPixmap* source, int srcX, int srcY,
                        const ResamplerPixmap* mask, int maskX, int maskY, int width, int height);

// As ResamplerAlphaBlend, but a is the mask's first byte shifted right by shift bits (0..8), and
// there is no copy for M = 0x00FFFFFF: only M = 0 leaves the destination as it is.
int ResamplerAlphaBlendShifted(const ResamplerPixmap* destination, int dstX, int dstY,
                               const ResamplerPixmap* source, int srcX, int srcY,
                               const ResamplerPixmap* mask, int maskX, int maskY, int width,
                               int height, int shift);
