#pragma once
// The audio renderers of the graph layer. Every audio renderer is one bin of ours:
// audioconvert ! audioresample ! volume ! audiopanorama ! audioconvert ! the output's sink. It
// answers IBasicAudio: the volume in hundredths of a decibel (-10000 to 0) sets the volume
// element's linear factor 10^(v/2000); the balance (-10000 left only to 10000 right only)
// attenuates the other channel by |b|/100 dB through audiopanorama's simple method.
//
// Outputs: the system's audio sinks (GstDeviceMonitor, class "Audio/Sink"), listed by
// EnumerateAudioOutputs (filtergraph.h) after the default output "Default DirectSound Device".
// Where there is no audio device, and always in the test environment (QOVRA_TEST_ROOT set), the
// default output is a sink that runs on the clock and plays nothing (fakesink sync=true), so
// playback, positions and events stay real.
//
// Threads: GUI thread; the volume and balance may change while the stream plays.

#include "platform/graph/interfaces.h"

#include <memory>

namespace platform::graph {

// The friendly name of the default output, as the audio renderer category lists it.
inline constexpr char kDefaultAudioOutputName[] = "Default DirectSound Device";

// A renderer playing to the default output (an ElementFilter answering IBasicAudio, stopped,
// outside any graph), with clsid as its class id; null when an element is missing.
std::shared_ptr<IUnknown> CreateAudioRenderer(const CLSID& clsid);

// Registers CLSID_DSoundRender and CLSID_AudioRender (both the default output) with
// RegisterFilterClass. Called once at start-up; calling it again does no harm.
// EnumerateAudioOutputs registers them again, and the outputs' own class ids.
void RegisterAudioRendererClasses();

// The volume element's linear factor for a volume in hundredths of a decibel (0 for -10000 or
// below is not special-cased: 10^(v/2000)).
double VolumeFactor(long volume);
// audiopanorama's "panorama" value (simple method) for a balance: the other channel is scaled by
// 10^(-|b|/2000).
double PanoramaForBalance(long balance);

} // namespace platform::graph
