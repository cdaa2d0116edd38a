// Video renderer creation with the player's settings: VMR-7, VMR-9 (windowed, windowless,
// renderless with our presenter) and EVR; mixer and mirroring preferences; colour-control ranges;
// the Windows Media helpers of the ASF routes.

#include "graph/directshowcode.h"

#include "app/settingvars.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

using namespace platform::graph;

namespace {

// Input pin count requested from the VMR-9 in windowed and renderless modes; windowless mode
// leaves the filter's own count.
constexpr DWORD kVmr9StreamCount = 4;
// Requested only when OPVMR7NonMixing is off; asking a VMR-7 for a number of streams is what puts
// it into mixing mode.
constexpr DWORD kVmr7MixingStreamCount = 2;
// Both mixer functions start from this value: the VMR-7 path always does, and the VMR-9 path only
// when GetMixingPrefs fails.
constexpr DWORD kDefaultMixingPrefs = 277; // no decimation, aspect adjustment, bilinear, RGB

// Source and output rectangle of stream 0 as the mirroring settings want it.
template <class Rect> Rect FlipRect() {
    // With only OPVMR9FlipH set, the rectangle is left 1, right 0, top 0, bottom 1, so the
    // normalised output runs right to left and the picture is mirrored horizontally; with neither
    // flag set it is the identity 0..1 rectangle.
    Rect rect;
    rect.left = OPVMR9FlipH ? 1.0f : 0.0f;
    rect.right = OPVMR9FlipH ? 0.0f : 1.0f;
    rect.top = OPVMR9FlipV ? 1.0f : 0.0f;
    rect.bottom = OPVMR9FlipV ? 0.0f : 1.0f;
    return rect;
}

// The geometry of the screen that shows the main window (or the primary one); empty without any.
QRect MonitorGeometry() {
    QScreen* screen = nullptr;
    // This prefers the screen of the panel's top-level window. A null screen falls back to the
    // primary one, and with no screen at all the empty QRect makes the renderless branch skip
    // moving the panel.
    if (VideoPanel && VideoPanel->window()) screen = VideoPanel->window()->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect();
}

PresenterMovieSnapshot SnapshotOf(const MovieRecord& movie) {
    // Only the top-left corner of VideoArea is copied, not its size; later changes to the movie do
    // not reach this value copy.
    PresenterMovieSnapshot snapshot;
    snapshot.VideoWidth = movie.VideoWidth;
    snapshot.VideoHeight = movie.VideoHeight;
    snapshot.VideoArea = movie.VideoArea.topLeft();
    snapshot.VideoRect = movie.VideoRect;
    return snapshot;
}

double FixedToDouble(const DXVA2_Fixed32& value) {
    // Value is the signed integer part and Fraction counts 65536ths, so Value -1 with Fraction
    // 32768 gives -1 + 0.5 = -0.5.
    return value.Value + value.Fraction / 65536.0;
}

} // namespace

// This is the renderer last configured by a Create function. Both Apply*MixerSettings functions
// query this global rather than a parameter, so it must be set before they run.
FilterPtr VideoRendererFilter;
// It is filled by the windowed VMR-7 path; the QueryInterface result is ignored there, so this may
// stay empty.
std::shared_ptr<IVMRAspectRatioControl> VMRAspectControl;
std::shared_ptr<IVMRAspectRatioControl9> VMR9AspectControl;
// It holds the presenter as soon as the presenter reports successful construction, even if the
// later advise calls fail.
std::shared_ptr<IVMRSurfaceAllocator9> SurfaceAllocator;
bool ExclusiveModeSwitching = false;
// The Read*ColorRanges functions fill this. Each of them first clears every availability flag;
// GammaAvailable is only ever cleared in this code.
TColorRanges ColorRanges;

// Unlike the VMR-9 and EVR functions, this one does not add the filter to a graph. The results of
// the config calls are ignored, so S_OK comes back even when a setting was refused.
HRESULT CreateVmr7Renderer(FilterPtr& filter, std::shared_ptr<IVMRMixerControl>& mixer) {
    if (FAILED(CoCreateInstance(CLSID_VideoMixingRenderer, &filter))) return E_FAIL;
    std::shared_ptr<IVMRFilterConfig> config;
    if (FAILED(QueryInterface(filter, &config))) {
        filter.reset();
        return E_FAIL;
    }
    QueryInterface(filter, &VMRAspectControl);
    config->SetRenderingMode(VMRMode_Windowed);
    config->SetRenderingPrefs(OPVMR7Overlay ? RenderPrefs_ForceOffscreen
                                            : RenderPrefs_AllowOverlays);
    // With the non-mixing option, the stream count stays at the filter's default.
    if (!OPVMR7NonMixing) config->SetNumberOfStreams(kVmr7MixingStreamCount);
    // This must come before ApplyVmr7MixerSettings, which finds the mixer through this global.
    VideoRendererFilter = filter;
    ApplyVmr7MixerSettings(mixer);
    return S_OK;
}

HRESULT CreateVmr9Renderer(FilterPtr& filter, std::shared_ptr<IVMRWindowlessControl9>& windowless,
                           std::shared_ptr<IVMRMixerControl9>& mixer, const GraphBuilderPtr& graph,
                           MovieRecord& movie, int mode, bool exclusive) {
    if (FAILED(CoCreateInstance(CLSID_VideoMixingRenderer9, &filter))) return E_FAIL;
    // The filter joins the graph before its rendering mode is set, since the mode has to be chosen
    // before any pin connects. A null graph or a failed AddFilter drops the filter.
    if (!graph || FAILED(graph->AddFilter(filter, QStringLiteral("Video Mixing Renderer 9")))) {
        filter.reset();
        return E_FAIL;
    }
    std::shared_ptr<IVMRFilterConfig9> config;
    if (FAILED(QueryInterface(filter, &config))) return E_FAIL;

    HRESULT result = E_FAIL;
    switch (mode) {
    case VMR9ModeWindowed:
        // Windowed is the filter's default mode, so no SetRenderingMode call is needed; the
        // aspect-ratio control is kept globally and may stay empty.
        QueryInterface(filter, &VMR9AspectControl);
        config->SetNumberOfStreams(kVmr9StreamCount);
        result = S_OK;
        break;
    case VMR9ModeWindowless: {
        config->SetRenderingMode(VMR9Mode_Windowless);
        // The chain stops at its first failure. VMR9ARMode_None leaves letterboxing to the player,
        // and the video is clipped to VideoPanel.
        const bool ok = SUCCEEDED(QueryInterface(filter, &windowless)) &&
                        SUCCEEDED(windowless->SetAspectRatioMode(VMR9ARMode_None)) &&
                        SUCCEEDED(windowless->SetVideoClippingWindow(VideoPanel));
        result = ok ? S_OK : E_FAIL;
        break;
    }
    case VMR9ModeRenderless: {
        config->SetRenderingMode(VMR9Mode_Renderless);
        config->SetNumberOfStreams(kVmr9StreamCount);
        std::shared_ptr<IVMRSurfaceAllocatorNotify9> notify;
        QueryInterface(filter, &notify);

        // The panel covers a whole monitor out of sight until the layout places it.
        const QRect monitor = MonitorGeometry();
        // On a 1920x1080 monitor, the panel is placed at (-1920, -1080) with size 1920x1080 in its
        // parent's coordinates, wholly above and to the left of the origin.
        if (VideoPanel && !monitor.isEmpty())
            VideoPanel->setGeometry(-monitor.width(), -monitor.height(), monitor.width(),
                                    monitor.height());

        // There is no exclusive device here: the presenter composes in software into the panel
        // either way, so the main window is not taken out of its maximised state.
        HRESULT created = E_FAIL;
        // The constructor reports its own success through created. CurrentPresenter is set even
        // when that failed.
        auto presenter = std::make_shared<TAllocator>(exclusive, VideoPanel, &created);
        CurrentPresenter = presenter;
        // The presenter gets a copy of the movie's fields, never their addresses.
        presenter->SetMovieSnapshot(SnapshotOf(movie));

        // The VMR must be given the presenter and the presenter the notify interface; only when
        // both advise calls succeed does renderless mode count as active and the result become
        // S_OK.
        if (SUCCEEDED(created) && notify) {
            SurfaceAllocator = presenter;
            if (SUCCEEDED(notify->AdviseSurfaceAllocator(kPresenterUserId, presenter)) &&
                SUCCEEDED(presenter->AdviseNotify(notify))) {
                RenderlessActive = true;
                result = S_OK;
            }
        }
        break;
    }
    default:
        // An unknown mode returns before the filter is stored or the mixer touched, though the
        // filter is already in the graph.
        return E_FAIL;
    }
    // For the three known modes, the filter is stored and mixer settings applied even when result
    // is E_FAIL.
    VideoRendererFilter = filter;
    ApplyVmr9MixerSettings(mixer);
    return result;
}

// Failures of creation or AddFilter return their own HRESULT rather than E_FAIL; a null graph
// gives E_POINTER, with the created filter left in filter.
HRESULT CreateEvrRenderer(FilterPtr& filter, std::shared_ptr<IMFVideoDisplayControl>& display,
                          std::shared_ptr<IMFVideoProcessor>& processor, int streamCount,
                          const GraphBuilderPtr& graph) {
    HRESULT hr = CoCreateInstance(CLSID_EnhancedVideoRenderer, &filter);
    if (FAILED(hr)) return hr;
    hr = graph ? graph->AddFilter(filter, QStringLiteral("Enhanced Video Renderer")) : E_POINTER;
    if (FAILED(hr)) return hr;

    // A count of 1 or less keeps the EVR default, and a missing IEVRFilterConfig is ignored.
    if (streamCount > 1) {
        if (auto config = QueryInterface<IEVRFilterConfig>(filter))
            config->SetNumberOfStreams(static_cast<DWORD>(streamCount));
    }
    auto services = QueryInterface<IMFGetService>(filter);
    if (!services) return E_NOINTERFACE;

    // A failure here becomes the return value, but the mixer service below is still tried.
    hr = GetServiceInterface(*services, MR_VIDEO_RENDER_SERVICE, &display);
    if (SUCCEEDED(hr)) {
        // MFVideoARMode_None stretches the picture to the destination rectangle; the non-linear
        // option combines the three preserve and stretch flags instead.
        display->SetAspectRatioMode(OPEVRNonLinear ? MFVideoARMode_PreservePicture |
                                                         MFVideoARMode_PreservePixel |
                                                         MFVideoARMode_NonLinearStretch
                                                   : MFVideoARMode_None);
        // DoNotClipToDevice keeps the EVR from clipping the video when the window spans two
        // monitors.
        if (OPEVRMonitorSpan) display->SetRenderingPrefs(MFVideoRenderPrefs_DoNotClipToDevice);
        display->SetVideoWindow(VideoPanel);
        VideoRendererFilter = filter;
    }
    // On failure the pointer is emptied so callers can test it; ReadEvrColorRanges then only
    // clears the flags.
    if (FAILED(GetServiceInterface(*services, MR_VIDEO_MIXER_SERVICE, &processor)))
        processor.reset();
    return hr;
}

void ApplyVmr7MixerSettings(std::shared_ptr<IVMRMixerControl>& mixer) {
    // This overwrites the caller's pointer from the global filter. A filter without
    // IVMRMixerControl gives null, and nothing is changed.
    mixer = QueryInterface<IVMRMixerControl>(VideoRendererFilter);
    if (!mixer) return;
    if (OPVMR9FlipH || OPVMR9FlipV) {
        const auto rect = FlipRect<NORMALIZEDRECT>();
        mixer->SetOutputRect(0, &rect);
    }
    if (OPVMRYUVMixing || OPPreventVMRAR) {
        // Example: with both options on, 277 loses the ARAdjustXorY bit, then the RGB target bit
        // is swapped for the YUV one. This path never reads the filter's current prefs.
        DWORD prefs =
            OPPreventVMRAR ? (kDefaultMixingPrefs & ~MixerPref_ARAdjustXorY) : kDefaultMixingPrefs;
        if (OPVMRYUVMixing)
            prefs = (prefs & ~MixerPref_RenderTargetRGB) | MixerPref_RenderTargetYUV;
        mixer->SetMixingPrefs(prefs);
    }
}

void ApplyVmr9MixerSettings(std::shared_ptr<IVMRMixerControl9>& mixer) {
    mixer = QueryInterface<IVMRMixerControl9>(VideoRendererFilter);
    if (!mixer) return;
    if (OPVMR9FlipH || OPVMR9FlipV) {
        const auto rect = FlipRect<VMR9NormalizedRect>();
        mixer->SetOutputRect(0, &rect);
    }
    if (OPVMRYUVMixing || OPPreventVMRAR) {
        DWORD prefs = kDefaultMixingPrefs;
        // The current prefs are read first so the filter's other bits survive, with the default as
        // the fallback.
        if (FAILED(mixer->GetMixingPrefs(&prefs))) prefs = kDefaultMixingPrefs;
        // Unlike VMR-7, preventing aspect adjustment here also clears NonSquareMixing.
        if (OPPreventVMRAR) prefs &= ~(MixerPref9_ARAdjustXorY | MixerPref9_NonSquareMixing);
        if (OPVMRYUVMixing)
            prefs = (prefs & ~MixerPref9_RenderTargetRGB) | MixerPref9_RenderTargetYUV;
        mixer->SetMixingPrefs(prefs);
    }
}

void ApplyOverlayFlip(const FilterPtr& filter) {
    if (!OPVMR9FlipH && !OPVMR9FlipV) return;
    auto overlay = QueryInterface<IAMOverlayFX>(filter);
    if (!overlay) return;
    DWORD caps = 0;
    // If the query fails, caps stays 0 and only AMOVERFX_NOFX is set. Effects the overlay does not
    // list are never requested, even when their option is on.
    overlay->QueryOverlayFXCaps(&caps);
    DWORD effects = AMOVERFX_NOFX;
    if (OPVMR9FlipH && (caps & AMOVERFX_MIRRORLEFTRIGHT)) effects |= AMOVERFX_MIRRORLEFTRIGHT;
    if (OPVMR9FlipV && (caps & AMOVERFX_MIRRORUPDOWN)) effects |= AMOVERFX_MIRRORUPDOWN;
    overlay->SetOverlayFX(effects);
}

namespace {

// One row links a process-amplifier property to the range and flag it fills, through pointers to
// members, so one table serves both the EVR and VMR-9 readers. Gamma has no row.
struct ColorControl {
    DWORD property;
    TColorRange TColorRanges::*range;
    bool TColorRanges::*available;
};
constexpr ColorControl kColorControls[] = {
    {ProcAmpControl9_Brightness, &TColorRanges::Brightness, &TColorRanges::BrightnessAvailable},
    {ProcAmpControl9_Contrast, &TColorRanges::Contrast, &TColorRanges::ContrastAvailable},
    {ProcAmpControl9_Hue, &TColorRanges::Hue, &TColorRanges::HueAvailable},
    {ProcAmpControl9_Saturation, &TColorRanges::Saturation, &TColorRanges::SaturationAvailable},
};

// Only the flags are reset; earlier range values stay in place but count as unavailable.
void ClearColorFlags() {
    ColorRanges.BrightnessAvailable = false;
    ColorRanges.ContrastAvailable = false;
    ColorRanges.GammaAvailable = false;
    ColorRanges.HueAvailable = false;
    ColorRanges.SaturationAvailable = false;
}

void StoreRange(const ColorControl& control, double min, double max, double defaultValue) {
    ColorRanges.*control.range = TColorRange{min, max, defaultValue};
    // A control counts as available only when its range has width, so a reported 0..0 range stays
    // unavailable.
    ColorRanges.*control.available = max != min;
}

} // namespace

void ReadEvrColorRanges(const std::shared_ptr<IMFVideoProcessor>& processor) {
    ClearColorFlags();
    if (!processor) return;
    QList<GUID> modes;
    // A failed query or an empty mode list leaves every flag false.
    if (FAILED(processor->GetAvailableVideoProcessorModes(&modes)) || modes.isEmpty()) return;
    // The mode offering the most process-amplifier controls; the first of equal ones.
    GUID best;
    // Example: modes with caps 0x3, 0xF and 0xF pick the second, since a later mode must be
    // strictly greater. found makes the first mode win even when its caps are 0.
    UINT bestCaps = 0;
    bool found = false;
    for (const GUID& mode : modes) {
        DXVA2_VideoProcessorCaps caps;
        // A single failed caps query abandons the whole read with all flags false.
        if (FAILED(processor->GetVideoProcessorCaps(mode, &caps))) return;
        if (!found || caps.ProcAmpControlCaps > bestCaps) {
            best = mode;
            bestCaps = caps.ProcAmpControlCaps;
            found = true;
        }
    }
    // The ranges are read only after this mode is selected; failing to select it leaves all flags
    // false.
    if (FAILED(processor->SetVideoProcessorMode(best))) return;
    for (const ColorControl& control : kColorControls) {
        DXVA2_ValueRange range;
        // A control whose range cannot be read keeps the false flag set by ClearColorFlags.
        if (FAILED(processor->GetProcAmpRange(control.property, &range))) continue;
        StoreRange(control, FixedToDouble(range.MinValue), FixedToDouble(range.MaxValue),
                   FixedToDouble(range.DefaultValue));
    }
}

void ReadVmr9ColorRanges(const std::shared_ptr<IVMRMixerControl9>& mixer) {
    ClearColorFlags();
    if (!mixer) return;
    for (const ColorControl& control : kColorControls) {
        VMR9ProcAmpControlRange range;
        // dwSize and dwProperty are inputs the call checks, so they are filled before it; the
        // ranges are read for stream 0.
        range.dwSize = sizeof range;
        range.dwProperty = control.property;
        if (FAILED(mixer->GetProcAmpControlRange(0, &range))) continue;
        StoreRange(control, range.MinValue, range.MaxValue, range.DefaultValue);
    }
}

HRESULT CreateWmaProDecoder(FilterPtr& filter, int /*speakerValue*/) {
    // The Windows Media Audio decoder exists only as a DMO, and the layer has no DMO wrapper:
    // the callers then let automatic rendering choose a decoder.
    filter.reset();
    // This always fails with an empty filter, whatever speaker value is passed.
    return E_FAIL;
}

HRESULT ReadAsfPixelAspect(const FilterPtr& /*reader*/, MovieRecord& /*movie*/) {
    // No filter of the layer answers the Windows Media header interface; PixelAspect stays.
    return E_FAIL;
}
