#pragma once
// The video renderers of the graph layer: the old video renderer, VMR-7, VMR-9 (windowed,
// windowless, renderless) and the EVR are modes of one sink of ours. Its bin converts the video to
// 32-bit BGRx (videoconvert), applies the process amplifier (videobalance) and mirroring
// (videoflip), and an appsink on the clock hands each frame to a presenter (TAllocator), which
// composes it with the overlay layers and shows it in a VideoSurface widget on the GUI thread:
// - windowed (old renderer, VMR-7, VMR-9 mode 1): the surface is a child of the IVideoWindow owner
//   at the window position;
// - windowless (VMR-7/VMR-9 mode 2, EVR): the surface is a child of the clipping (video) window at
//   the destination rectangle;
// - renderless (VMR-9 mode 4): frames go to the allocator-presenter the player advises.
// Each new frame format posts EC_VIDEO_SIZE_CHANGED (param1: width | height << 16) to the graph.
// The last frame is kept for GetCurrentImage.
//
// Threads: the interfaces are called on the GUI thread; frames arrive on the streaming thread.

#include "platform/graph/interfaces.h"

#include <memory>

namespace platform::graph {

enum class VideoRendererKind {
    VideoRenderer, // CLSID_VideoRenderer: windowed only
    Vmr7,          // CLSID_VideoMixingRenderer: windowed or windowless
    Vmr9,          // CLSID_VideoMixingRenderer9: windowed, windowless or renderless
    Evr,           // CLSID_EnhancedVideoRenderer: draws into its video window
};

// A new renderer of that kind (an ElementFilter answering the kind's interfaces, stopped, outside
// any graph), or null when GStreamer lacks one of the bin's elements.
std::shared_ptr<IUnknown> CreateVideoRenderer(VideoRendererKind kind);

// Registers the four video renderer classes with RegisterFilterClass (CLSID_VideoRenderer,
// CLSID_VideoMixingRenderer, CLSID_VideoMixingRenderer9, CLSID_EnhancedVideoRenderer). Called
// once at start-up; calling it again does no harm.
void RegisterVideoRendererClasses();

} // namespace platform::graph
