// Throughput of the picture resampler beside Qt's smooth scaling of the same pictures: a video
// frame shrunk to a third (box average) and a navigation icon enlarged four times (bilinear), and
// the mask blend of a skin-sized picture beside a plain copy of it.

#include "audio/resampler.h"

#include <benchmark/benchmark.h>

#include <QImage>

#include <cstring>
#include <random>
#include <vector>

namespace {

// Fills every pixel with the next 32-bit output of a generator seeded with 7. Two calls with the
// same size therefore give identical pictures, and every run repeats exactly. This means the blend
// benchmark's destination, source and mask all start as the same pixels.
QImage RandomImage(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    std::mt19937 random(7);
    for (int y = 0; y < height; ++y) {
        // Each row is reached through scanLine, so any padding past the last of the width pixels
        // is never written.
        auto* row = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) row[x] = random();
    }
    return image;
}

// Wraps the image's own pixel memory, with the row stride taken from bytesPerLine, and copies no
// pixels. The image must outlive the returned value and must not have its buffer replaced while
// the value is in use.
ResamplerPixmap PixmapOf(QImage& image) {
    return {image.bits(), 0, image.width(), image.height(), int(image.bytesPerLine())};
}

struct Job {
    int srcWidth, srcHeight, dstWidth, dstHeight, filter;
};
// Each axis shrinks by exactly three (1920 / 3 = 640, 1080 / 3 = 360), giving 230,400 output
// pixels per iteration. Enlarge gives 256 × 256 = 65,536.
constexpr Job Shrink{1920, 1080, 640, 360, ResamplerBoxAverage};
constexpr Job Enlarge{64, 64, 256, 256, ResamplerBilinear};

void Resample(benchmark::State& state, Job job) {
    // Init comes before the context is created, and Shutdown after it is destroyed, so the
    // teardown runs in the reverse order.
    ResamplerInit(-1);
    ResamplerContext context = ResamplerCreateContext();
    QImage source = RandomImage(job.srcWidth, job.srcHeight);
    QImage destination(job.dstWidth, job.dstHeight, QImage::Format_RGB32);
    const ResamplerPixmap src = PixmapOf(source), dst = PixmapOf(destination);
    for (auto _ : state) {
        // The mapping is set inside the timed loop, so its cost counts in every frame. The same
        // filter value is passed for both filter arguments.
        ResamplerSetMapping(context, job.dstWidth, job.dstHeight, 8, job.srcWidth, job.srcHeight, 8,
                            job.filter, job.filter, 0);
        ResamplerProcessPixmap(context, &dst, 0, 0, job.dstWidth, job.dstHeight, &src, 0, 0, 0, 0);
        benchmark::DoNotOptimize(destination.constBits());
    }
    // Items are destination pixels, so both members of a pair report the same unit.
    state.SetItemsProcessed(state.iterations() * job.dstWidth * job.dstHeight);
    ResamplerDestroyContext(context);
    ResamplerShutdown();
}

void QtSmoothScale(benchmark::State& state, Job job) {
    const QImage source = RandomImage(job.srcWidth, job.srcHeight);
    for (auto _ : state) {
        // A new picture is allocated on every pass, so allocation is timed here. Resample, by
        // contrast, writes into one destination made before its loop.
        QImage scaled = source.scaled(job.dstWidth, job.dstHeight, Qt::IgnoreAspectRatio,
                                      Qt::SmoothTransformation);
        benchmark::DoNotOptimize(scaled.constBits());
    }
    state.SetItemsProcessed(state.iterations() * job.dstWidth * job.dstHeight);
}

// Each pair runs the same Job through both scalers, so their item rates can be compared directly.
BENCHMARK_CAPTURE(Resample, ShrinkFrameBox, Shrink)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(QtSmoothScale, ShrinkFrame, Shrink)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Resample, EnlargeIconBilinear, Enlarge)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(QtSmoothScale, EnlargeIcon, Enlarge)->Unit(benchmark::kMicrosecond);

constexpr int BlendWidth = 800, BlendHeight = 600;

void ResamplerMaskBlend(benchmark::State& state) {
    QImage destination = RandomImage(BlendWidth, BlendHeight);
    QImage source = RandomImage(BlendWidth, BlendHeight);
    QImage mask = RandomImage(BlendWidth, BlendHeight);
    const ResamplerPixmap d = PixmapOf(destination), s = PixmapOf(source), m = PixmapOf(mask);
    for (auto _ : state) {
        // The blend writes into destination in place, so every pass after the first starts from
        // the previous pass's result.
        ResamplerAlphaBlend(&d, 0, 0, &s, 0, 0, &m, 0, 0, BlendWidth, BlendHeight);
        benchmark::DoNotOptimize(destination.constBits());
    }
    state.SetItemsProcessed(state.iterations() * BlendWidth * BlendHeight);
}
BENCHMARK(ResamplerMaskBlend)->Unit(benchmark::kMicrosecond);

void CopyOfTheSamePicture(benchmark::State& state) {
    QImage destination = RandomImage(BlendWidth, BlendHeight);
    const QImage source = RandomImage(BlendWidth, BlendHeight);
    for (auto _ : state) {
        // Copies sizeInBytes, which is 800 × 600 × 4 = 1,920,000 bytes for this 32-bit format, as
        // a baseline beside the blend's 480,000 pixels.
        std::memcpy(destination.bits(), source.constBits(), source.sizeInBytes());
        benchmark::DoNotOptimize(destination.constBits());
    }
    state.SetItemsProcessed(state.iterations() * BlendWidth * BlendHeight);
}
BENCHMARK(CopyOfTheSamePicture)->Unit(benchmark::kMicrosecond);

} // namespace
