/*
 * Builds the audio renderer filters and the list of outputs they can play to. ProbeSystemOutputs
 * asks a GStreamer device monitor for audio sinks and puts a device flagged as default in front.
 * MakeDefaultSink fills the shared Outputs() list once under outputsLock and takes a sink from its
 * first device, falling back to a clocked fakesink. MakeAudioBin wraps any sink in the conversion,
 * volume and panorama chain, and AudioRendererFilter finds the volume and panorama elements in
 * that bin by name to serve IBasicAudio. EnumerateAudioOutputs probes again, registers one filter
 * class per device and replaces the shared list, so later default renderers use the fresh probe.
 */
#include "platform/graph/audiorenderer.h"

#include "platform/graph/elementfilter.h"
#include "platform/graph/filtergraph.h"

#include <gst/gst.h>

#include <cmath>
#include <mutex>

namespace platform::graph {

namespace {

// Lower end of the IBasicAudio volume range, in hundredths of a decibel; the upper end is 0.
constexpr long kMinVolume = -10000;
// The balance runs from -kMaxBalance to kMaxBalance, both ends inclusive.
constexpr long kMaxBalance = 10000;
constexpr int kPanoramaSimple = 1; // audiopanorama's "method": scale the other channel only

// With QOVRA_TEST_ROOT set no device is probed, so every default renderer gets the fakesink.
bool IsTestEnvironment() {
    return qEnvironmentVariableIsSet("QOVRA_TEST_ROOT");
}

// The system's audio sinks, found once per enumeration. The device objects stay referenced so
// that the registered classes can make their sinks later.
struct SystemOutput {
    QString name;
    GstDevice* device = nullptr; // owned reference
    bool isDefault = false;
};

std::mutex outputsLock; // guards Outputs() and outputsProbed
QList<SystemOutput>& Outputs() {
    static QList<SystemOutput> outputs;
    return outputs;
}
// Set once a probe has filled Outputs(), even with nothing found, so MakeDefaultSink probes at
// most once; EnumerateAudioOutputs replaces the list later.
bool outputsProbed = false;

// Empty in the test environment or when GStreamer cannot start; each listed device carries its own
// reference, which whoever keeps the list must release.
QList<SystemOutput> ProbeSystemOutputs() {
    QList<SystemOutput> found;
    if (IsTestEnvironment() || !EnsureGStreamer()) return found;
    GstDeviceMonitor* monitor = gst_device_monitor_new();
    gst_device_monitor_add_filter(monitor, "Audio/Sink", nullptr);
    if (gst_device_monitor_start(monitor)) {
        GList* devices = gst_device_monitor_get_devices(monitor);
        for (GList* item = devices; item; item = item->next) {
            auto* device = GST_DEVICE(item->data);
            SystemOutput output;
            gchar* name = gst_device_get_display_name(device);
            output.name = QString::fromUtf8(name);
            g_free(name);
            if (GstStructure* properties = gst_device_get_properties(device)) {
                gboolean isDefault = FALSE;
                if (gst_structure_get_boolean(properties, "is-default", &isDefault))
                    output.isDefault = isDefault;
                gst_structure_free(properties);
            }
            // An extra reference, because g_list_free_full below drops the list's own reference to
            // every device.
            output.device = GST_DEVICE(gst_object_ref(device));
            // Prepending keeps a device flagged "is-default" in front, so Outputs().first() is
            // that device; without such a flag the first device the monitor reported leads.
            if (output.isDefault)
                found.prepend(output);
            else
                found.append(output);
        }
        g_list_free_full(devices, gst_object_unref);
        gst_device_monitor_stop(monitor);
    }
    gst_object_unref(monitor);
    return found;
}

// The sink of the default output: the system's default device, else the clocked null sink.
GstElement* MakeDefaultSink() {
    {
        std::lock_guard guard(outputsLock);
        // The probe runs under the lock, so concurrent first calls probe only once.
        if (!outputsProbed) {
            Outputs() = ProbeSystemOutputs();
            outputsProbed = true;
        }
        if (!Outputs().isEmpty()) {
            // gst_device_create_element can return null; then the fakesink below is used instead.
            if (GstElement* sink = gst_device_create_element(Outputs().first().device, "sink"))
                return sink;
        }
    }
    // sync=TRUE makes the fakesink wait for each buffer's time on the clock, so playback advances
    // at real speed though nothing is heard.
    GstElement* sink = gst_element_factory_make("fakesink", "sink");
    if (sink) g_object_set(sink, "sync", TRUE, nullptr);
    return sink;
}

// audioconvert ! audioresample ! volume ! audiopanorama ! audioconvert ! sink, with a ghost sink
// pad. Takes sink; null when an element is missing.
GstElement* MakeAudioBin(GstElement* sink) {
    if (!sink) return nullptr;
    GstElement* convert = gst_element_factory_make("audioconvert", "convert");
    GstElement* resample = gst_element_factory_make("audioresample", "resample");
    GstElement* volume = gst_element_factory_make("volume", "volume");
    GstElement* panorama = gst_element_factory_make("audiopanorama", "panorama");
    GstElement* output = gst_element_factory_make("audioconvert", "output");
    // On a missing element every created element and the sink are sunk and unreffed, so no
    // floating reference is left and the caller never frees sink itself.
    if (!convert || !resample || !volume || !panorama || !output) {
        for (GstElement* element : {convert, resample, volume, panorama, output, sink})
            if (element) gst_object_unref(gst_object_ref_sink(element));
        return nullptr;
    }
    g_object_set(panorama, "method", kPanoramaSimple, nullptr);
    GstElement* bin = gst_bin_new(nullptr);
    // The bin takes over all six elements; the names "volume" and "panorama" given above are what
    // AudioRendererFilter looks up.
    gst_bin_add_many(GST_BIN(bin), convert, resample, volume, panorama, output, sink, nullptr);
    gst_element_link_many(convert, resample, volume, panorama, output, sink, nullptr);
    GstPad* target = gst_element_get_static_pad(convert, "sink");
    // The ghost pad lets the graph link into the bin as if it were one element; the static pad's
    // reference is released right after because the ghost pad holds its own.
    gst_element_add_pad(bin, gst_ghost_pad_new("sink", target));
    gst_object_unref(target);
    return bin;
}

class AudioRendererFilter final : public ElementFilter, public IBasicAudio {
public:
    AudioRendererFilter(GstElement* bin, const CLSID& clsid, const QString& description)
        : ElementFilter(bin, clsid, description) {
        // gst_bin_get_by_name returns new references, released in the destructor; both lookups
        // depend on the element names set in MakeAudioBin.
        volume_ = gst_bin_get_by_name(GST_BIN(Element()), "volume");
        panorama_ = gst_bin_get_by_name(GST_BIN(Element()), "panorama");
    }
    ~AudioRendererFilter() override {
        gst_object_unref(volume_);
        gst_object_unref(panorama_);
    }

    bool IsRenderer() const override { return true; }

    HRESULT put_Volume(long volume) override {
        if (volume < kMinVolume || volume > 0) return E_INVALIDARG;
        // The long is stored so get_Volume returns exactly what was put. Example: -2000 gives the
        // factor 10^(-1) = 0.1, -10000 gives 0.00001.
        volume_value_ = volume;
        g_object_set(volume_, "volume", VolumeFactor(volume), nullptr);
        return S_OK;
    }
    HRESULT get_Volume(long* volume) override {
        if (!volume) return E_POINTER;
        *volume = volume_value_;
        return S_OK;
    }
    HRESULT put_Balance(long balance) override {
        if (balance < -kMaxBalance || balance > kMaxBalance) return E_INVALIDARG;
        // Stored for get_Balance as given, like the volume.
        balance_ = balance;
        g_object_set(panorama_, "panorama", static_cast<gfloat>(PanoramaForBalance(balance)),
                     nullptr);
        return S_OK;
    }
    HRESULT get_Balance(long* balance) override {
        if (!balance) return E_POINTER;
        *balance = balance_;
        return S_OK;
    }

private:
    GstElement* volume_ = nullptr; // owned references
    GstElement* panorama_ = nullptr;
    long volume_value_ = 0;
    long balance_ = 0;
};

std::shared_ptr<IUnknown> MakeRenderer(GstElement* sink, const CLSID& clsid, const QString& name) {
    GstElement* bin = MakeAudioBin(sink);
    if (!bin) return nullptr;
    return std::make_shared<AudioRendererFilter>(bin, clsid, name);
}

CLSID OutputClsid(const QString& name) {
    return FactoryClsid(QStringLiteral("qovra-audio-output:") + name);
}

} // namespace

double VolumeFactor(long volume) {
    // Example: -6000 gives 10^(-3) = 0.001; 0 gives 1, unity gain.
    return std::pow(10.0, double(volume) / 2000.0);
}

double PanoramaForBalance(long balance) {
    // Positive balance attenuates the left channel (panorama > 0 scales left by 1 - p), negative
    // the right one (panorama < 0 scales right by 1 + p).
    const double other = std::pow(10.0, -std::abs(double(balance)) / 2000.0);
    // Example: balance 2000 gives other = 0.1 and panorama 0.9, so the left channel is scaled by
    // 0.1 (-20 dB); -2000 gives -0.9 and scales the right by 0.1; 0 gives 0 and leaves both alone.
    return balance >= 0 ? 1.0 - other : other - 1.0;
}

std::shared_ptr<IUnknown> CreateAudioRenderer(const CLSID& clsid) {
    if (!EnsureGStreamer()) return nullptr;
    // Only CLSID_AudioRender gets "Audio Renderer"; every other class id, CLSID_DSoundRender
    // included, is named "DirectSound Renderer".
    const QString name = clsid == CLSID_AudioRender ? QStringLiteral("Audio Renderer")
                                                    : QStringLiteral("DirectSound Renderer");
    // MakeDefaultSink may probe devices on first use; a null sink from it makes MakeRenderer
    // return null.
    return MakeRenderer(MakeDefaultSink(), clsid, name);
}

void RegisterAudioRendererClasses() {
    for (const CLSID& clsid : {CLSID_DSoundRender, CLSID_AudioRender}) {
        const QString name = clsid == CLSID_AudioRender
                                 ? QStringLiteral("Default WaveOut Device")
                                 : QString::fromLatin1(kDefaultAudioOutputName);
        // The factory captures clsid by value, so each class creates a renderer on the default
        // output that reports its own id.
        RegisterFilterClass(clsid, name, [clsid] { return CreateAudioRenderer(clsid); });
    }
}

QList<AudioOutput> EnumerateAudioOutputs() {
    // The list's first entry uses CLSID_DSoundRender, so the two default classes are registered
    // before it is returned.
    RegisterAudioRendererClasses(); // the default output's class must create
    QList<SystemOutput> probed = ProbeSystemOutputs();
    QList<AudioOutput> result;
    result.append(
        AudioOutput{QString::fromLatin1(kDefaultAudioOutputName), CLSID_DSoundRender, true});
    for (const SystemOutput& output : probed) {
        // Derived from the display name alone, so two devices with the same name get the same
        // class id.
        const CLSID clsid = OutputClsid(output.name);
        result.append(AudioOutput{output.name, clsid, false});
        // The class keeps its device while it is registered.
        std::shared_ptr<GstDevice> device(GST_DEVICE(gst_object_ref(output.device)),
                                          [](GstDevice* d) { gst_object_unref(d); });
        const QString name = output.name;
        RegisterFilterClass(clsid, name, [device, clsid, name] {
            // Each creation asks the device for a new sink element; when that fails MakeRenderer
            // returns null.
            return MakeRenderer(gst_device_create_element(device.get(), "sink"), clsid, name);
        });
    }
    std::lock_guard guard(outputsLock);
    // The old list's device references are released before the new probe's take their place; the
    // references held by registered classes are separate and stay.
    for (SystemOutput& old : Outputs()) gst_object_unref(old.device);
    Outputs() = std::move(probed);
    // Marks the probe done so MakeDefaultSink uses the first of these devices without probing
    // again.
    outputsProbed = true;
    return result;
}

} // namespace platform::graph
