#pragma once
// The player's graph code on the graph layer, shared by every graph route:
// - the build record a graph is assembled in (TDirectShowInterfaces, MovieRecord) and the
//   current-graph state the rest of the player reads once a medium is open;
// - pin, media-type and connection helpers, and the error boxes about filters and connections;
// - creation of the video renderers (VMR-7, VMR-9 windowed, windowless and renderless, EVR) with
//   their settings, and the colour-control ranges they offer.
//
// Threads: everything here runs on the GUI thread. The presenter of the renderless mode reads the
// movie's fields from a copy it is handed (PushMovieToPresenter), never from the record itself.
//
// Failures: helpers tolerate a missing filter or pin and give their empty result; nothing here
// throws. Creating operations return result codes (S_OK, E_FAIL, the layer's codes).

#include "platform/graph/filtergraph.h"
#include "platform/graph/interfaces.h"
#include "platform/graph/overlaypresenter.h"
#include "platform/graph/rendererinterfaces.h"

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>

class QWidget;
class TQvDSPFilter; // the player's audio DSP filter (audio/)

using GraphBuilderPtr = std::shared_ptr<platform::graph::IGraphBuilder>;

// ---- The graph record and the current-graph state ----

// The filters a builder created and added itself, in the order added. Grows as needed: the list's
// size is the count.
using TActiveFilterList = QList<platform::graph::FilterPtr>;

// Description of one medium. Rectangles hold X, Y, width and height in pixels.
struct MovieRecord {
    QString FileName;          // full path or URL
    std::int64_t FileSize = 0; // bytes; -1 unknown
    double Duration = 0.0;     // seconds; -1.0 unknown (after a graph was cleared)
    double DurationFrames = 0.0;
    double FrameRate = 0.0; // frames per second; -1.0 unknown
    double PlayRate = 1.0;  // 1.0 = normal
    int RateStep = 3;       // index of the rate step; 3 = normal speed
    int BalanceStep = 3;    // index of the balance step; 3 = centre
    QRect VideoArea;        // the part of the window's client area the skin gives the video
    QRect VideoRect;        // where the picture is placed after aspect, zoom and pan
    int VideoWidth = 0;     // native size; 0 = no video
    int VideoHeight = 0;
    double VideoRectAspect = 0.0;     // VideoRect width / height, kept by the video layout
    double AspectRatio = 4.0 / 3.0;   // VideoWidth / VideoHeight of the source
    double DisplayAspect = 4.0 / 3.0; // picture aspect to display with
    bool CursorVisible = false;       // the mouse cursor is shown over the video
    std::int64_t BitRate = 0;         // average bits per second; 0 = not yet known
    double PixelAspect = 1.0;         // width of one pixel / its height
    bool IsPicture = false;           // a still picture shown instead of a graph
};

// The record a graph is built in. Interface fields are counted references (clearing one releases
// it). DSPFilter refers to the audio DSP filter when the builder inserted it.
struct TDirectShowInterfaces {
    GraphBuilderPtr Graph;
    platform::graph::ClockPtr Clock; // a reference clock chosen by a graph script
    std::shared_ptr<platform::graph::IVMRWindowlessControl> VMRWindowless;
    std::shared_ptr<platform::graph::IVMRWindowlessControl9> VMR9Windowless;
    std::shared_ptr<platform::graph::IMFVideoDisplayControl> EVRDisplay;
    std::shared_ptr<platform::graph::IMFVideoProcessor> EVRProcessor;
    std::shared_ptr<platform::graph::IVMRDeinterlaceControl> VMRDeinterlace;
    std::shared_ptr<platform::graph::IVMRDeinterlaceControl9> VMR9Deinterlace;
    std::shared_ptr<platform::graph::IVMRMixerControl> VMRMixer;
    std::shared_ptr<platform::graph::IVMRMixerControl9> VMR9Mixer;
    TActiveFilterList Filters;
    std::shared_ptr<TQvDSPFilter> DSPFilter;
    MovieRecord Movie;

    int FilterCount() const { return static_cast<int>(Filters.size()); }
};

// The area of the main window the skin gives the video; the skin layout sets it.
extern QRect SkinVideoArea;

// The widget the video is drawn into (the main window's video panel); null until the main window
// makes it. Windowless renderers clip to it, the presenter composes for its size.
extern QWidget* VideoPanel;

// The build record the media opener and the external-audio loader hand to the graph builder.
extern TDirectShowInterfaces BuildInterfaces;

// The current graph: one global per interface field of TDirectShowInterfaces, the DSP filter, the
// builder's filters and the open medium. Filled by AdoptDirectShowInterfaces, emptied when the
// medium closes.
extern GraphBuilderPtr CurrentGraph;
extern platform::graph::ClockPtr CurrentClock;
extern std::shared_ptr<platform::graph::IVMRWindowlessControl> CurrentVMRWindowless;
extern std::shared_ptr<platform::graph::IVMRWindowlessControl9> CurrentVMR9Windowless;
extern std::shared_ptr<platform::graph::IMFVideoDisplayControl> CurrentEVRDisplay;
extern std::shared_ptr<platform::graph::IMFVideoProcessor> CurrentEVRProcessor;
extern std::shared_ptr<platform::graph::IVMRDeinterlaceControl> CurrentVMRDeinterlace;
extern std::shared_ptr<platform::graph::IVMRDeinterlaceControl9> CurrentVMR9Deinterlace;
extern std::shared_ptr<platform::graph::IVMRMixerControl> CurrentVMRMixer;
extern std::shared_ptr<platform::graph::IVMRMixerControl9> CurrentVMR9Mixer;
extern std::shared_ptr<TQvDSPFilter> CurrentDSPFilter;
extern TActiveFilterList ActiveFilters;
extern MovieRecord CurrentMovie;
inline int ActiveFilterCount() {
    return static_cast<int>(ActiveFilters.size());
}

// The renderless presenter is attached (set by CreateVmr9Renderer) / the presenter itself.
extern bool RenderlessActive;
extern std::shared_ptr<platform::graph::TAllocator> CurrentPresenter;

// Sets the fields a fresh medium starts with: FileName empty, Duration and DurationFrames 0.0,
// FrameRate -1.0, VideoWidth and VideoHeight 0, AspectRatio and DisplayAspect 4/3, BitRate 0,
// IsPicture false, VideoArea copied from SkinVideoArea. Every other field keeps its value, so rate,
// balance, placement and cursor carry over from the previous medium.
void InitMovieRecord(MovieRecord& movie);

// Moves a built record into the current-graph state: each interface field, the DSP filter, the
// filter list and the movie (copied whole). The record then holds no reference (interfaces, DSP
// filter and filters cleared); its Movie keeps its values. With the renderless presenter attached,
// the presenter is handed the new movie's fields (PushMovieToPresenter). Cannot fail.
void AdoptDirectShowInterfaces(TDirectShowInterfaces& record);

// Hands the presenter a copy of CurrentMovie's VideoWidth, VideoHeight, VideoArea and VideoRect,
// which it reports from then on. Does nothing without a presenter. AdoptDirectShowInterfaces and
// the video layout call it whenever those fields change.
void PushMovieToPresenter();

// ---- Pins and media types ----

// The picture aspect ReconnectAsVideoInfo read from a replaced VIDEOINFOHEADER2 (X / Y), or -1.0
// when that header gave none. The media opener resets it before each build.
extern double StreamPictureAspect;

// Pin lookup, in the filter's pin order. The pin is cleared first; true when one was found.
bool FindOutputPin(const platform::graph::FilterPtr& filter, platform::graph::PinPtr& pin);
bool FindInputPin(const platform::graph::FilterPtr& filter, platform::graph::PinPtr& pin);
// The first input pin that is not connected.
bool FindFreeInputPin(const platform::graph::FilterPtr& filter, platform::graph::PinPtr& pin);
// The first input pin that is not connected and whose name equals name (without case).
bool FindFreeInputPinByName(const platform::graph::FilterPtr& filter, const QString& name,
                            platform::graph::PinPtr& pin);
// The first output pin whose first media type is Line 21 closed-caption data.
bool FindLine21OutputPin(const platform::graph::FilterPtr& filter, platform::graph::PinPtr& pin);

inline constexpr platform::graph::GUID MEDIATYPE_AUXLine21Data{
    0x670AEA80, 0x3A82, 0x11D0, {0xB7, 0x9B, 0x00, 0xAA, 0x00, 0x37, 0x67, 0xA7}};

// Major type / subtype of the pin's first media type; GUID_NULL (and false) when there is no pin
// or no type.
bool GetPinMajorType(const platform::graph::PinPtr& pin, platform::graph::GUID& majorType);
bool GetPinSubtype(const platform::graph::PinPtr& pin, platform::graph::GUID& subtype);

// Each media type's subtype as a braced GUID text followed by LF; message 80 ("Unknown") when the
// types cannot be enumerated; empty without a pin.
QByteArray ListPinSubtypes(const platform::graph::PinPtr& pin);

// The first media type of the pin with that subtype (the caller owns the copy), or none.
std::optional<platform::graph::AM_MEDIA_TYPE>
FindMediaTypeBySubtype(const platform::graph::PinPtr& pin, const platform::graph::GUID& subtype);

// True when one of the pin's media types has a subtype listed (braced GUID texts). False without a
// pin, for an empty list, when the types cannot be enumerated, and when a listed text is not a
// GUID. majorType is not consulted.
bool PinOffersListedSubtype(const platform::graph::PinPtr& pin,
                            const platform::graph::GUID& majorType, const QStringList& subtypes);

// Empties the format block of a media type. DeleteMediaType also drops the type itself.
void FreeMediaType(platform::graph::AM_MEDIA_TYPE& mediaType);
void DeleteMediaType(std::optional<platform::graph::AM_MEDIA_TYPE>& mediaType);

// ---- Graphs ----

// True when a filter of the record's graph reports that class id.
bool GraphHasFilter(const platform::graph::CLSID& clsid, const TDirectShowInterfaces& record);

// Removes every filter from the graph (however many there are).
void RemoveAllFilters(const GraphBuilderPtr& graph);

// Appends the name of each filter of the graph (GetFilterName), in graph order.
void ListGraphFilterNames(const GraphBuilderPtr& graph, QStringList& names);

// Creates a source filter of that class and loads fileName into it (a ".jps" through its JPEG
// copy). The multi-part stream source takes the file and, with the multi-part loader on, its
// further parts. The filter is cleared on failure; returns the failing or last result.
HRESULT CreateSourceFilter(const platform::graph::CLSID& clsid, const QString& fileName,
                           platform::graph::FilterPtr& filter);

// The multi-part stream source (an outside filter; none is installed on this platform) and the
// file-list interface it is fed through.
inline constexpr platform::graph::CLSID CLSID_MultiPartStreamSource{
    0xC41557C1, 0x256A, 0x481C, {0xAA, 0x81, 0x50, 0x1F, 0xFA, 0x7D, 0x67, 0x01}};
class IStreamFileList : public virtual platform::graph::IUnknown {
public:
    // Appends one file (ANSI path) to the stream.
    virtual HRESULT AddFile(const QByteArray& fileName) = 0;
};

// ---- Texts and error reports ----

// A short description of a result code (ANSI, at most 255 characters).
QByteArray GetDirectShowErrorText(HRESULT hr);

// The filter's name in its graph; message 80 ("Unknown") without a filter.
QString GetFilterName(const platform::graph::FilterPtr& filter);

// nameOnly: the pin's name; otherwise "[" + owning filter's name + "]." + pin name. Without a pin
// both names are message 80 ("Unknown").
QString GetPinDescription(const platform::graph::PinPtr& pin, bool nameOnly);

// Error boxes (ShowErrorMessageAndWait); they return when the user has closed the box and change
// nothing in the graph. Codes are shown as 8 upper-case hexadecimal digits.
// Message 41: a filter could not be created.
void ReportGraphError(const QString& filterName, HRESULT hr);
// Message 42: a filter could not be added to the graph.
void ReportAddFilterError(const QString& filterName, HRESULT hr);
// Message 43: two pins could not be connected.
void ReportPinConnectError(const platform::graph::PinPtr& outPin,
                           const platform::graph::PinPtr& inPin, HRESULT hr);
// Message 44, titled "Warning": a connection that is expected to fail now and then.
void ReportPinConnectWarning(const platform::graph::PinPtr& outPin,
                             const platform::graph::PinPtr& inPin, HRESULT hr);

// The player's error box: shows message (cut to 255 characters and "..." when longer) and waits
// until the user closes it. A title equal to the warning caption makes it a warning box.
void ShowErrorMessageAndWait(const QString& message, const QString& title = {});

// When OPVMR9ScaleFix is on and the renderless presenter is not attached: a renderer input pin
// connected with a VIDEOINFOHEADER2 type is reconnected with the same picture as a plain
// VIDEOINFOHEADER, when the upstream pin accepts that; StreamPictureAspect takes the header's
// picture aspect. Should the new connection fail, the old one is restored, so the renderer never
// stays disconnected. Returns S_OK when reconnected, S_FALSE when nothing was to do or the
// upstream pin refused, or the failure of the new connection.
HRESULT ReconnectAsVideoInfo(const platform::graph::PinPtr& rendererPin);

// ---- Video renderers ----

// Renderer modes of CreateVmr9Renderer.
inline constexpr int VMR9ModeWindowed = 1;
inline constexpr int VMR9ModeWindowless = 2;
inline constexpr int VMR9ModeRenderless = 4;

// Globals of the current graph's video renderer; released with the graph.
extern platform::graph::FilterPtr VideoRendererFilter;
extern std::shared_ptr<platform::graph::IVMRAspectRatioControl> VMRAspectControl;
extern std::shared_ptr<platform::graph::IVMRAspectRatioControl9> VMR9AspectControl;
extern std::shared_ptr<platform::graph::IVMRSurfaceAllocator9> SurfaceAllocator;
// True while the main window is taken out of and back into the maximised state for an
// exclusive-mode presenter; the skin layout ignores size changes meanwhile.
extern bool ExclusiveModeSwitching;

// The colour-control ranges of the current renderer. A control is available when its maximum
// differs from its minimum.
struct TColorRange {
    double Min = 0.0;
    double Max = 0.0;
    double Default = 0.0;
};
struct TColorRanges {
    TColorRange Brightness, Contrast, Hue, Saturation;
    bool BrightnessAvailable = false;
    bool ContrastAvailable = false;
    bool GammaAvailable = false;
    bool HueAvailable = false;
    bool SaturationAvailable = false;
};
extern TColorRanges ColorRanges;

// VMR-7, windowed, mixing unless OPVMR7NonMixing; not added to the graph. Sets
// VideoRendererFilter and VMRAspectControl and applies the mixer settings. S_OK or E_FAIL.
HRESULT CreateVmr7Renderer(platform::graph::FilterPtr& filter,
                           std::shared_ptr<platform::graph::IVMRMixerControl>& mixer);

// VMR-9, added to the graph as "Video Mixing Renderer 9", in mode 1 (windowed), 2 (windowless,
// clipped to VideoPanel) or 4 (renderless: our presenter composes the frames; the presenter is
// given a copy of the movie's fields; it keeps the size-changed flag the progress timer takes with
// TakeSizeChanged). Sets VideoRendererFilter and applies the mixer settings. S_OK, or
// E_FAIL for another mode or a failed step (the filter and presenter made so far are kept).
// exclusive asks for the exclusive presenter; on this platform the presenter is the same either
// way.
HRESULT CreateVmr9Renderer(platform::graph::FilterPtr& filter,
                           std::shared_ptr<platform::graph::IVMRWindowlessControl9>& windowless,
                           std::shared_ptr<platform::graph::IVMRMixerControl9>& mixer,
                           const GraphBuilderPtr& graph, MovieRecord& movie, int mode,
                           bool exclusive);

// EVR, added as "Enhanced Video Renderer", streamCount streams when above 1, drawing into
// VideoPanel. Returns the display-control request's result (or an earlier failure).
HRESULT CreateEvrRenderer(platform::graph::FilterPtr& filter,
                          std::shared_ptr<platform::graph::IMFVideoDisplayControl>& display,
                          std::shared_ptr<platform::graph::IMFVideoProcessor>& processor,
                          int streamCount, const GraphBuilderPtr& graph);

// Mirroring (OPVMR9FlipH/V) and mixing preferences (OPVMRYUVMixing, OPPreventVMRAR) on the mixer
// control of VideoRendererFilter, which is stored in mixer (cleared when the renderer has none).
void ApplyVmr7MixerSettings(std::shared_ptr<platform::graph::IVMRMixerControl>& mixer);
void ApplyVmr9MixerSettings(std::shared_ptr<platform::graph::IVMRMixerControl9>& mixer);

// Mirroring through the overlay effects interface of a filter that has one.
void ApplyOverlayFlip(const platform::graph::FilterPtr& filter);

// Windows Media helpers of the ASF routes. The decoder exists only as a DMO, which the layer
// cannot host: E_FAIL with the filter cleared. No reader answers the Windows Media header
// interface: E_FAIL with PixelAspect unchanged.
HRESULT CreateWmaProDecoder(platform::graph::FilterPtr& filter, int speakerValue);
HRESULT ReadAsfPixelAspect(const platform::graph::FilterPtr& reader, MovieRecord& movie);

// Fill ColorRanges from the EVR's video processor / the VMR-9 mixer (stream 0). Every flag is
// cleared first; without the interface nothing else happens.
void ReadEvrColorRanges(const std::shared_ptr<platform::graph::IMFVideoProcessor>& processor);
void ReadVmr9ColorRanges(const std::shared_ptr<platform::graph::IVMRMixerControl9>& mixer);
