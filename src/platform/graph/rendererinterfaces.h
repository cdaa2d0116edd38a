#pragma once
// The video renderers' own interfaces, as the player's renderer set-up, layout, colour controls and
// presenter code call them: the VMR-7 and VMR-9 configuration, windowless, mixer, aspect-ratio and
// deinterlace controls, the renderless allocator-presenter pair, and the EVR's display control,
// video processor and services. Numbers are DirectShow's.
//
// Every video renderer of the layer is one sink of ours (videorenderer.h) whose frames go through a
// presenter to a widget; these interfaces configure it. A call a mode does not support answers as
// DirectShow does (VFW_E_WRONG_STATE, E_NOTIMPL).
//
// Threads: GUI thread, except where a comment says otherwise. The allocator-presenter side
// (IVMRSurfaceAllocator9, IVMRImagePresenter9) is called by the renderer on its streaming thread.

#include "platform/graph/interfaces.h"

#include <QByteArray>
#include <QImage>

#include <memory>

class QWidget;

namespace platform::graph {

struct SIZE {
    LONG cx = 0;
    LONG cy = 0;
};

using DWORD_PTR = std::uintptr_t;
using COLORREF = DWORD; // 0x00BBGGRR

// Result codes of the renderers.
inline constexpr HRESULT MF_E_UNSUPPORTED_SERVICE = static_cast<HRESULT>(0xC00D36BAu);

// ---------------------------------------------------------------------------------------------
// VMR-7 and VMR-9 configuration

// Rendering modes (IVMRFilterConfig and IVMRFilterConfig9 alike).
inline constexpr DWORD VMRMode_Windowed = 0x1;
inline constexpr DWORD VMRMode_Windowless = 0x2;
inline constexpr DWORD VMRMode_Renderless = 0x4;
inline constexpr DWORD VMR9Mode_Windowed = 0x1;
inline constexpr DWORD VMR9Mode_Windowless = 0x2;
inline constexpr DWORD VMR9Mode_Renderless = 0x4;

// Rendering preferences of the VMR-7.
inline constexpr DWORD RenderPrefs_AllowOverlays = 0x0;
inline constexpr DWORD RenderPrefs_ForceOffscreen = 0x1;
inline constexpr DWORD RenderPrefs_ForceOverlays = 0x2;
inline constexpr DWORD RenderPrefs_DoNotRenderColorKeyAndBorder = 0x8;
inline constexpr DWORD RenderPrefs_Mask = 0x3F;
// Rendering preferences of the VMR-9.
inline constexpr DWORD VMR9RenderPrefs_DoNotRenderBorder = 0x1;
inline constexpr DWORD VMR9RenderPrefs_Mask = 0x1;

// Aspect-ratio modes (VMR-7 and VMR-9).
inline constexpr DWORD VMR_ARMODE_NONE = 0;
inline constexpr DWORD VMR_ARMODE_LETTER_BOX = 1;
inline constexpr DWORD VMR9ARMode_None = 0;
inline constexpr DWORD VMR9ARMode_LetterBox = 1;

// Mixing preferences of the VMR-7.
inline constexpr DWORD MixerPref_NoDecimation = 0x1;
inline constexpr DWORD MixerPref_DecimateOutput = 0x2;
inline constexpr DWORD MixerPref_ARAdjustXorY = 0x4;
inline constexpr DWORD MixerPref_BiLinearFiltering = 0x10;
inline constexpr DWORD MixerPref_PointFiltering = 0x20;
inline constexpr DWORD MixerPref_RenderTargetRGB = 0x100;
inline constexpr DWORD MixerPref_RenderTargetYUV = 0x1000;
// Mixing preferences of the VMR-9.
inline constexpr DWORD MixerPref9_NoDecimation = 0x1;
inline constexpr DWORD MixerPref9_DecimateOutput = 0x2;
inline constexpr DWORD MixerPref9_ARAdjustXorY = 0x4;
inline constexpr DWORD MixerPref9_NonSquareMixing = 0x8;
inline constexpr DWORD MixerPref9_BiLinearFiltering = 0x10;
inline constexpr DWORD MixerPref9_PointFiltering = 0x20;
inline constexpr DWORD MixerPref9_RenderTargetRGB = 0x1000;
inline constexpr DWORD MixerPref9_RenderTargetYUV = 0x2000;

// Process-amplifier properties and flags (VMR-9; the EVR's DXVA2_ProcAmp_* have the same values).
inline constexpr DWORD ProcAmpControl9_Brightness = 0x1;
inline constexpr DWORD ProcAmpControl9_Contrast = 0x2;
inline constexpr DWORD ProcAmpControl9_Hue = 0x4;
inline constexpr DWORD ProcAmpControl9_Saturation = 0x8;
inline constexpr DWORD ProcAmpControl9_Mask = 0xF;

// A stream's place in the mixer's output, normalised: (0, 0, 1, 1) fills it; left > right mirrors
// left-right, top > bottom mirrors up-down.
struct NORMALIZEDRECT {
    float left = 0.0f;
    float top = 0.0f;
    float right = 1.0f;
    float bottom = 1.0f;
};
using VMR9NormalizedRect = NORMALIZEDRECT;

struct VMR9ProcAmpControl {
    DWORD dwSize = 24;
    DWORD dwFlags = 0; // ProcAmpControl9_*: which of the values below to apply
    float Brightness = 0.0f;
    float Contrast = 1.0f;
    float Hue = 0.0f;
    float Saturation = 1.0f;
};
static_assert(sizeof(VMR9ProcAmpControl) == 24);

struct VMR9ProcAmpControlRange {
    DWORD dwSize = 24;
    DWORD dwProperty = 0; // one ProcAmpControl9_* value
    float MinValue = 0.0f;
    float MaxValue = 0.0f;
    float DefaultValue = 0.0f;
    float StepSize = 0.0f;
};
static_assert(sizeof(VMR9ProcAmpControlRange) == 24);

class IVMRFilterConfig : public virtual IUnknown {
public:
    // Before the input is connected: VFW_E_WRONG_STATE afterwards; E_INVALIDARG for another mode.
    virtual HRESULT SetRenderingMode(DWORD mode) = 0;
    virtual HRESULT GetRenderingMode(DWORD* mode) = 0;
    // 1 to 16 input streams (mixing mode); VFW_E_WRONG_STATE once connected.
    virtual HRESULT SetNumberOfStreams(DWORD streams) = 0;
    virtual HRESULT GetNumberOfStreams(DWORD* streams) = 0;
    virtual HRESULT SetRenderingPrefs(DWORD prefs) = 0; // RenderPrefs_*
    virtual HRESULT GetRenderingPrefs(DWORD* prefs) = 0;
};

class IVMRFilterConfig9 : public virtual IUnknown {
public:
    virtual HRESULT SetRenderingMode(DWORD mode) = 0; // VMR9Mode_*
    virtual HRESULT GetRenderingMode(DWORD* mode) = 0;
    virtual HRESULT SetNumberOfStreams(DWORD streams) = 0;
    virtual HRESULT GetNumberOfStreams(DWORD* streams) = 0;
    virtual HRESULT SetRenderingPrefs(DWORD prefs) = 0; // VMR9RenderPrefs_*
    virtual HRESULT GetRenderingPrefs(DWORD* prefs) = 0;
};

class IVMRAspectRatioControl : public virtual IUnknown {
public:
    virtual HRESULT GetAspectRatioMode(DWORD* mode) = 0;
    virtual HRESULT SetAspectRatioMode(DWORD mode) = 0; // VMR_ARMODE_*
};

class IVMRAspectRatioControl9 : public virtual IUnknown {
public:
    virtual HRESULT GetAspectRatioMode(DWORD* mode) = 0;
    virtual HRESULT SetAspectRatioMode(DWORD mode) = 0; // VMR9ARMode_*
};

// The windowless control of the VMR-7 and of the VMR-9 (the same calls). In windowless mode the
// renderer draws into a surface widget placed over the clipping window at the destination
// rectangle. VFW_E_WRONG_STATE in another mode.
class IVMRWindowlessControlBase : public virtual IUnknown {
public:
    // The decoded size and the picture aspect ratio (cx:cy); E_POINTER for a null pointer.
    // VFW_E_WRONG_STATE before the input is connected.
    virtual HRESULT GetNativeVideoSize(LONG* width, LONG* height, LONG* aspectWidth,
                                       LONG* aspectHeight) = 0;
    virtual HRESULT GetMinIdealVideoSize(LONG* width, LONG* height) = 0;
    virtual HRESULT GetMaxIdealVideoSize(LONG* width, LONG* height) = 0;
    // Source rectangle in video pixels and destination in the clipping window's client
    // coordinates; either may be null (that one is unchanged). E_POINTER when both are.
    virtual HRESULT SetVideoPosition(const RECT* source, const RECT* destination) = 0;
    virtual HRESULT GetVideoPosition(RECT* source, RECT* destination) = 0;
    virtual HRESULT GetAspectRatioMode(DWORD* mode) = 0;
    virtual HRESULT SetAspectRatioMode(DWORD mode) = 0;
    // The window the video is drawn in (the renderer's surface becomes its child).
    virtual HRESULT SetVideoClippingWindow(QWidget* window) = 0;
    // Redraws the last frame (the window's paint handler calls it).
    virtual HRESULT RepaintVideo(QWidget* window) = 0;
    virtual HRESULT DisplayModeChanged() = 0;
    // The last frame as a packed DIB: BITMAPINFOHEADER, then bottom-up 32-bit rows. E_UNEXPECTED
    // before a frame was shown.
    virtual HRESULT GetCurrentImage(QByteArray* dib) = 0;
    virtual HRESULT SetBorderColor(COLORREF colour) = 0;
    virtual HRESULT GetBorderColor(COLORREF* colour) = 0;
};
class IVMRWindowlessControl : public IVMRWindowlessControlBase {};
class IVMRWindowlessControl9 : public IVMRWindowlessControlBase {};

class IVMRMixerControl : public virtual IUnknown {
public:
    // Stream 0 only on this platform (E_INVALIDARG for another).
    virtual HRESULT SetOutputRect(DWORD stream, const NORMALIZEDRECT* rect) = 0;
    virtual HRESULT GetOutputRect(DWORD stream, NORMALIZEDRECT* rect) = 0;
    virtual HRESULT SetMixingPrefs(DWORD prefs) = 0; // MixerPref_*
    virtual HRESULT GetMixingPrefs(DWORD* prefs) = 0;
};

class IVMRMixerControl9 : public virtual IUnknown {
public:
    virtual HRESULT SetOutputRect(DWORD stream, const VMR9NormalizedRect* rect) = 0;
    virtual HRESULT GetOutputRect(DWORD stream, VMR9NormalizedRect* rect) = 0;
    virtual HRESULT SetMixingPrefs(DWORD prefs) = 0; // MixerPref9_*
    virtual HRESULT GetMixingPrefs(DWORD* prefs) = 0;
    // range->dwSize must be 24 and dwProperty one ProcAmpControl9_* value (else E_INVALIDARG).
    // Brightness -100..100 (0), contrast 0..10 (1), hue -180..180 (0), saturation 0..10 (1).
    virtual HRESULT GetProcAmpControlRange(DWORD stream, VMR9ProcAmpControlRange* range) = 0;
    // Applies the values whose flags are set (dwSize 24); values are clamped to their ranges.
    virtual HRESULT SetProcAmpControl(DWORD stream, const VMR9ProcAmpControl* control) = 0;
    virtual HRESULT GetProcAmpControl(DWORD stream, VMR9ProcAmpControl* control) = 0;
};

// Deinterlacing preferences (VMR-7 and VMR-9).
inline constexpr DWORD DeinterlacePref_NextBest = 0x1;
inline constexpr DWORD DeinterlacePref_BOB = 0x2;
inline constexpr DWORD DeinterlacePref_Weave = 0x4;

class IVMRDeinterlaceControlBase : public virtual IUnknown {
public:
    virtual HRESULT GetDeinterlacePrefs(DWORD* prefs) = 0;
    virtual HRESULT SetDeinterlacePrefs(DWORD prefs) = 0; // DeinterlacePref_*
};
class IVMRDeinterlaceControl : public IVMRDeinterlaceControlBase {};
class IVMRDeinterlaceControl9 : public IVMRDeinterlaceControlBase {};

// ---------------------------------------------------------------------------------------------
// The renderless VMR-9: an allocator-presenter of the player's plugs into the renderer. Here
// there is no Direct3D: "surfaces" are the renderer's decoded frames, 32-bit BGRx pictures
// (QImage::Format_RGB32), handed to the presenter one by one.

// Allocation flags.
inline constexpr DWORD VMR9AllocFlag_3DRenderTarget = 0x1;
inline constexpr DWORD VMR9AllocFlag_DXVATarget = 0x2;
inline constexpr DWORD VMR9AllocFlag_TextureSurface = 0x4;
inline constexpr DWORD VMR9AllocFlag_OffscreenSurface = 0x8;

// The user id the player advises its presenter with.
inline constexpr DWORD_PTR kPresenterUserId = 0xACDCACDC;

struct VMR9AllocationInfo {
    DWORD dwFlags = VMR9AllocFlag_TextureSurface;
    DWORD dwWidth = 0; // decoded frame size
    DWORD dwHeight = 0;
    DWORD Format = 22; // D3DFMT_X8R8G8B8: frames come as 32-bit BGRx
    DWORD MinBuffers = 1;
    SIZE szAspectRatio; // picture aspect ratio (cx:cy)
    SIZE szNativeSize;  // decoded frame size
};

struct VMR9PresentationInfo {
    DWORD dwFlags = 0;
    QImage frame; // the frame to present (Format_RGB32, shared, not to be written)
    REFERENCE_TIME rtStart = 0;
    REFERENCE_TIME rtEnd = 0;
    SIZE szAspectRatio;
};

class IVMRSurfaceAllocator9;

// The renderer's side, answered by a VMR-9 in renderless mode.
class IVMRSurfaceAllocatorNotify9 : public virtual IUnknown {
public:
    // Plugs the player's allocator (which must also answer IVMRImagePresenter9, else
    // E_NOINTERFACE) into the renderer under userId; a null allocator unplugs it.
    // VFW_E_WRONG_STATE unless the renderer is in renderless mode.
    virtual HRESULT AdviseSurfaceAllocator(DWORD_PTR userId,
                                           const std::shared_ptr<IVMRSurfaceAllocator9>& alloc) = 0;
    // An event from the presenter to the graph (EC_* code); E_FAIL outside a graph.
    virtual HRESULT NotifyEvent(long eventCode, LONG_PTR param1, LONG_PTR param2) = 0;
};

// The allocator side of the player's presenter. Called on the renderer's streaming thread.
class IVMRSurfaceAllocator9 : public virtual IUnknown {
public:
    // The frame size or aspect changed (also the first frame's): *buffers is the wanted count
    // (E_POINTER when 0).
    virtual HRESULT InitializeDevice(DWORD_PTR userId, VMR9AllocationInfo* info,
                                     DWORD* buffers) = 0;
    virtual HRESULT TerminateDevice(DWORD_PTR userId) = 0;
    // The renderer's notify interface (the presenter keeps it as a plain reference).
    virtual HRESULT AdviseNotify(const std::shared_ptr<IVMRSurfaceAllocatorNotify9>& notify) = 0;
};

class IVMRImagePresenter9 : public virtual IUnknown {
public:
    virtual HRESULT StartPresenting(DWORD_PTR userId) = 0;
    virtual HRESULT StopPresenting(DWORD_PTR userId) = 0;
    // One frame to show (streaming thread).
    virtual HRESULT PresentImage(DWORD_PTR userId, VMR9PresentationInfo* info) = 0;
};

// ---------------------------------------------------------------------------------------------
// The Enhanced Video Renderer.

// Services of the EVR.
inline constexpr GUID MR_VIDEO_RENDER_SERVICE{
    0x1092A86C, 0xAB1A, 0x459A, {0xA3, 0x36, 0x83, 0x1F, 0xBC, 0x4D, 0x11, 0xFF}};
inline constexpr GUID MR_VIDEO_MIXER_SERVICE{
    0x073CD2FC, 0x6CF4, 0x40B7, {0x88, 0x59, 0xE8, 0x95, 0x52, 0xC8, 0x41, 0xF8}};

// Looks a service of an object up by its GUID.
class IMFGetService : public virtual IUnknown {
public:
    // The object serving service, or MF_E_UNSUPPORTED_SERVICE (and null).
    virtual HRESULT GetService(const GUID& service, std::shared_ptr<IUnknown>* object) = 0;
};
// The service asked for as interface I: E_NOINTERFACE (and null) when it lacks I.
template <class I>
HRESULT GetServiceInterface(IMFGetService& from, const GUID& service, std::shared_ptr<I>* out) {
    if (!out) return E_POINTER;
    out->reset();
    std::shared_ptr<IUnknown> object;
    const HRESULT hr = from.GetService(service, &object);
    if (FAILED(hr)) return hr;
    *out = std::dynamic_pointer_cast<I>(object);
    return *out ? S_OK : E_NOINTERFACE;
}

class IEVRFilterConfig : public virtual IUnknown {
public:
    virtual HRESULT SetNumberOfStreams(DWORD streams) = 0; // 1 to 16
    virtual HRESULT GetNumberOfStreams(DWORD* streams) = 0;
};

// Aspect-ratio modes of the EVR (a mask).
inline constexpr DWORD MFVideoARMode_None = 0x0;
inline constexpr DWORD MFVideoARMode_PreservePicture = 0x1;
inline constexpr DWORD MFVideoARMode_PreservePixel = 0x2;
inline constexpr DWORD MFVideoARMode_NonLinearStretch = 0x4;
inline constexpr DWORD MFVideoARMode_Mask = 0x7;
// Rendering preferences of the EVR.
inline constexpr DWORD MFVideoRenderPrefs_DoNotRenderBorder = 0x1;
inline constexpr DWORD MFVideoRenderPrefs_DoNotClipToDevice = 0x2;
inline constexpr DWORD MFVideoRenderPrefs_Mask = 0x3F;

struct MFVideoNormalizedRect {
    float left = 0.0f;
    float top = 0.0f;
    float right = 1.0f;
    float bottom = 1.0f;
};

class IMFVideoDisplayControl : public virtual IUnknown {
public:
    // Either pointer may be null.
    virtual HRESULT GetNativeVideoSize(SIZE* video, SIZE* aspectRatio) = 0;
    virtual HRESULT GetIdealVideoSize(SIZE* minimum, SIZE* maximum) = 0;
    // source: the shown part of the video, normalised (null: unchanged); destination: in the
    // video window's client coordinates (null: unchanged). E_POINTER when both are null.
    virtual HRESULT SetVideoPosition(const MFVideoNormalizedRect* source,
                                     const RECT* destination) = 0;
    virtual HRESULT GetVideoPosition(MFVideoNormalizedRect* source, RECT* destination) = 0;
    virtual HRESULT SetAspectRatioMode(DWORD mode) = 0; // MFVideoARMode_*
    virtual HRESULT GetAspectRatioMode(DWORD* mode) = 0;
    virtual HRESULT SetVideoWindow(QWidget* window) = 0;
    virtual HRESULT GetVideoWindow(QWidget** window) = 0;
    virtual HRESULT RepaintVideo() = 0;
    // The last frame: *header describes bottom-up 32-bit rows returned in *pixels; *timeStamp
    // (may be null) its time in 100 ns. E_UNEXPECTED before a frame was shown.
    virtual HRESULT GetCurrentImage(BITMAPINFOHEADER* header, QByteArray* pixels,
                                    LONGLONG* timeStamp) = 0;
    virtual HRESULT SetBorderColor(COLORREF colour) = 0;
    virtual HRESULT GetBorderColor(COLORREF* colour) = 0;
    virtual HRESULT SetRenderingPrefs(DWORD prefs) = 0; // MFVideoRenderPrefs_*
    virtual HRESULT GetRenderingPrefs(DWORD* prefs) = 0;
    virtual HRESULT SetFullscreen(BOOL fullscreen) = 0;
    virtual HRESULT GetFullscreen(BOOL* fullscreen) = 0;
};

// 16.16 fixed point (DXVA2_Fixed32): value + fraction / 65536.
struct DXVA2_Fixed32 {
    WORD Fraction = 0;
    std::int16_t Value = 0;
};
static_assert(sizeof(DXVA2_Fixed32) == 4);

struct DXVA2_ValueRange {
    DXVA2_Fixed32 MinValue;
    DXVA2_Fixed32 MaxValue;
    DXVA2_Fixed32 DefaultValue;
    DXVA2_Fixed32 StepSize;
};

struct DXVA2_ProcAmpValues {
    DXVA2_Fixed32 Brightness;
    DXVA2_Fixed32 Contrast;
    DXVA2_Fixed32 Hue;
    DXVA2_Fixed32 Saturation;
};

inline constexpr DWORD DXVA2_ProcAmp_None = 0x0;
inline constexpr DWORD DXVA2_ProcAmp_Brightness = 0x1;
inline constexpr DWORD DXVA2_ProcAmp_Contrast = 0x2;
inline constexpr DWORD DXVA2_ProcAmp_Hue = 0x4;
inline constexpr DWORD DXVA2_ProcAmp_Saturation = 0x8;

struct DXVA2_VideoProcessorCaps {
    UINT DeviceCaps = 0;
    UINT InputPool = 0;
    UINT NumForwardRefSamples = 0;
    UINT NumBackwardRefSamples = 0;
    UINT Reserved = 0;
    UINT DeinterlaceTechnology = 0;
    UINT ProcAmpControlCaps = 0; // DXVA2_ProcAmp_* the mode offers
    UINT VideoProcessorOperations = 0;
    UINT NoiseFilterTechnology = 0;
    UINT DetailFilterTechnology = 0;
};

// The one video-processor mode of the software renderer.
inline constexpr GUID DXVA2_VideoProcProgressiveDevice{
    0x5A54A0C9, 0xC7EC, 0x4BD9, {0x8E, 0xDE, 0xF3, 0xC7, 0x5D, 0xC4, 0x39, 0x3B}};

class IMFVideoProcessor : public virtual IUnknown {
public:
    virtual HRESULT GetAvailableVideoProcessorModes(QList<GUID>* modes) = 0;
    virtual HRESULT GetVideoProcessorCaps(const GUID& mode, DXVA2_VideoProcessorCaps* caps) = 0;
    virtual HRESULT GetVideoProcessorMode(GUID* mode) = 0;
    virtual HRESULT SetVideoProcessorMode(const GUID& mode) = 0; // E_INVALIDARG for another
    // One DXVA2_ProcAmp_* property: brightness -100..100 (0), contrast 0..10 (1),
    // hue -180..180 (0), saturation 0..10 (1).
    virtual HRESULT GetProcAmpRange(DWORD property, DXVA2_ValueRange* range) = 0;
    virtual HRESULT GetProcAmpValues(DWORD flags, DXVA2_ProcAmpValues* values) = 0;
    // Applies the values whose flags are set; values are clamped to their ranges.
    virtual HRESULT SetProcAmpValues(DWORD flags, const DXVA2_ProcAmpValues* values) = 0;
};

// ---------------------------------------------------------------------------------------------
// Overlay effects (mirroring), answered by the overlay mixer and by the video renderers.

inline constexpr DWORD AMOVERFX_NOFX = 0x0;
inline constexpr DWORD AMOVERFX_MIRRORLEFTRIGHT = 0x2;
inline constexpr DWORD AMOVERFX_MIRRORUPDOWN = 0x4;
inline constexpr DWORD AMOVERFX_DEINTERLACE = 0x8;

class IAMOverlayFX : public virtual IUnknown {
public:
    virtual HRESULT QueryOverlayFXCaps(DWORD* caps) = 0; // AMOVERFX_* offered
    virtual HRESULT SetOverlayFX(DWORD effects) = 0;     // E_INVALIDARG for one not offered
    virtual HRESULT GetOverlayFX(DWORD* effects) = 0;
};

} // namespace platform::graph
