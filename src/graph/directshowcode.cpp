// The graph record, the current-graph state, the pin and media-type helpers and the graph error
// reports. Video renderer creation is in directshowcode_renderers.cpp.

#include "graph/directshowcode.h"

#include "app/settingvars.h"
#include "utilities/general_msg.h"
#include "utilities/mediakinds.h"
#include "utilities/msgdlgunit.h"
#include "utilities/pictureload.h"

#include <cstring>

using namespace platform::graph;

namespace {

constexpr int kMessageCreateFilter = 41;
constexpr int kMessageAddFilter = 42;
constexpr int kMessagePinConnectError = 43;
constexpr int kMessagePinConnectWarning = 44;
constexpr int kMessageUnknown = 80;

// Fills the "%s" places of a numbered text in order. One pass, so an argument holding "%s" stays
// as it is.
QString FillPlaces(const QString& text, const QStringList& args) {
    // Builds the result in one pass. For example, text "a %s b %s" with args {"x"} takes the first
    // place, then stops because the arguments run out, giving "a x b %s". Places beyond the
    // arguments stay literal, and extra arguments are dropped.
    QString result;
    qsizetype from = 0;
    int next = 0;
    for (;;) {
        const qsizetype at = text.indexOf(QLatin1String("%s"), from);
        if (at < 0 || next >= args.size()) break;
        result += text.mid(from, at - from);
        result += args[next++];
        from = at + 2;
    }
    result += text.mid(from);
    return result;
}

// The cast to quint32 makes a negative HRESULT print as its unsigned bit pattern rather than with
// a minus sign. Width 8 with '0' fill keeps leading zeros, so S_OK gives "00000000" and E_FAIL
// gives "80004005".
QString HexCode(HRESULT hr) {
    return QStringLiteral("%1").arg(static_cast<quint32>(hr), 8, 16, QLatin1Char('0')).toUpper();
}

// Message 80 is the fallback text wherever a name or list cannot be read.
QString Unknown() {
    return GetMessageText(kMessageUnknown);
}

// The pins of a filter in its order; empty without a filter or when it cannot list them.
QList<PinPtr> PinsOf(const FilterPtr& filter) {
    // When EnumPins fails, an empty list is returned even if the call had filled part of pins.
    QList<PinPtr> pins;
    if (!filter || FAILED(filter->EnumPins(&pins))) return {};
    return pins;
}

bool HasDirection(const PinPtr& pin, PIN_DIRECTION wanted) {
    // The starting value is never compared, because the && chain stops when QueryDirection fails.
    // A null pin gives false.
    PIN_DIRECTION direction = PINDIR_INPUT;
    return pin && SUCCEEDED(pin->QueryDirection(&direction)) && direction == wanted;
}

bool IsConnected(const PinPtr& pin) {
    // ConnectedTo is called without a null check, so callers must pass a real pin. FindPinWhere
    // skips null candidates before the accept test runs. A pin counts as connected only when the
    // call succeeds and hands back a peer.
    PinPtr peer;
    return SUCCEEDED(pin->ConnectedTo(&peer)) && peer;
}

// The first pin satisfying accept, into pin (cleared first).
template <class Accept> bool FindPinWhere(const FilterPtr& filter, PinPtr& pin, Accept accept) {
    // Cleared before the search, so pin is null whenever the result is false.
    pin.reset();
    for (const PinPtr& candidate : PinsOf(filter)) {
        if (candidate && accept(candidate)) {
            pin = candidate;
            return true;
        }
    }
    return false;
}

std::optional<AM_MEDIA_TYPE> FirstMediaType(const PinPtr& pin) {
    QList<AM_MEDIA_TYPE> types;
    // Only the first enumerated type is returned, and it is returned by value. A pin with no types
    // gives nullopt, just like a failed enumeration.
    if (!pin || FAILED(pin->EnumMediaTypes(&types)) || types.isEmpty()) return std::nullopt;
    return types.first();
}

// The graph the pin's filter is in (not a reference), or null.
IFilterGraph* GraphOfPin(const PinPtr& pin) {
    PIN_INFO pinInfo;
    // Takes a non-null pin. A failed query, or a pin without an owning filter, gives null.
    if (FAILED(pin->QueryPinInfo(&pinInfo)) || !pinInfo.pFilter) return nullptr;
    FILTER_INFO filterInfo;
    if (FAILED(pinInfo.pFilter->QueryFilterInfo(&filterInfo))) return nullptr;
    return filterInfo.pGraph;
}

// Connects two pins directly, through their graph when they are in one.
HRESULT ConnectPinsDirect(IFilterGraph* graph, const PinPtr& outPin, const PinPtr& inPin,
                          const AM_MEDIA_TYPE& type) {
    // Without a graph, the output pin is asked to connect itself to the input pin with the same
    // type.
    return graph ? graph->ConnectDirect(outPin, inPin, &type) : outPin->Connect(inPin, &type);
}

QList<FilterPtr> FiltersOf(const GraphBuilderPtr& graph) {
    QList<FilterPtr> filters;
    // A failed enumeration gives an empty list, so callers loop over nothing.
    if (!graph || FAILED(graph->EnumFilters(&filters))) return {};
    return filters;
}

} // namespace

// ---- The graph record and the current-graph state ----

QRect SkinVideoArea;
QWidget* VideoPanel = nullptr;

TDirectShowInterfaces BuildInterfaces;

GraphBuilderPtr CurrentGraph;
ClockPtr CurrentClock;
std::shared_ptr<IVMRWindowlessControl> CurrentVMRWindowless;
std::shared_ptr<IVMRWindowlessControl9> CurrentVMR9Windowless;
std::shared_ptr<IMFVideoDisplayControl> CurrentEVRDisplay;
std::shared_ptr<IMFVideoProcessor> CurrentEVRProcessor;
std::shared_ptr<IVMRDeinterlaceControl> CurrentVMRDeinterlace;
std::shared_ptr<IVMRDeinterlaceControl9> CurrentVMR9Deinterlace;
std::shared_ptr<IVMRMixerControl> CurrentVMRMixer;
std::shared_ptr<IVMRMixerControl9> CurrentVMR9Mixer;
std::shared_ptr<TQvDSPFilter> CurrentDSPFilter;
TActiveFilterList ActiveFilters;
MovieRecord CurrentMovie;

bool RenderlessActive = false;
std::shared_ptr<TAllocator> CurrentPresenter;

// -1.0 means no picture aspect has been read. ReconnectAsVideoInfo is the only writer shown here.
double StreamPictureAspect = -1.0;

void InitMovieRecord(MovieRecord& movie) {
    movie.FileName.clear();
    movie.Duration = 0.0;
    movie.DurationFrames = 0.0;
    // -1.0 marks the rate as unknown, unlike the struct's default of 0.0.
    movie.FrameRate = -1.0;
    // A new medium starts in the skin's current video area rather than the previous medium's area.
    movie.VideoArea = SkinVideoArea;
    movie.VideoWidth = 0;
    movie.VideoHeight = 0;
    movie.AspectRatio = 4.0 / 3.0;
    movie.DisplayAspect = 4.0 / 3.0;
    movie.BitRate = 0;
    movie.IsPicture = false;
}

void AdoptDirectShowInterfaces(TDirectShowInterfaces& record) {
    // Each move leaves the record's reference empty, so the record stops keeping those interfaces
    // alive.
    CurrentGraph = std::move(record.Graph);
    CurrentClock = std::move(record.Clock);
    CurrentVMRWindowless = std::move(record.VMRWindowless);
    CurrentVMR9Windowless = std::move(record.VMR9Windowless);
    CurrentEVRDisplay = std::move(record.EVRDisplay);
    CurrentEVRProcessor = std::move(record.EVRProcessor);
    CurrentVMRDeinterlace = std::move(record.VMRDeinterlace);
    CurrentVMR9Deinterlace = std::move(record.VMR9Deinterlace);
    CurrentVMRMixer = std::move(record.VMRMixer);
    CurrentVMR9Mixer = std::move(record.VMR9Mixer);
    CurrentDSPFilter = std::move(record.DSPFilter);
    ActiveFilters = std::move(record.Filters);
    // Copied rather than moved, so record.Movie keeps its values as well.
    CurrentMovie = record.Movie;

    // Moved-from references are empty; a moved-from list is emptied explicitly.
    record.Filters.clear();

    // Runs after CurrentMovie is assigned, so the presenter receives the new medium's fields, not
    // the old ones.
    if (RenderlessActive) PushMovieToPresenter();
}

void PushMovieToPresenter() {
    if (!CurrentPresenter) return;
    PresenterMovieSnapshot snapshot;
    snapshot.VideoWidth = CurrentMovie.VideoWidth;
    snapshot.VideoHeight = CurrentMovie.VideoHeight;
    // Only the top-left corner of VideoArea goes into the snapshot; its size is not passed on.
    snapshot.VideoArea = CurrentMovie.VideoArea.topLeft();
    snapshot.VideoRect = CurrentMovie.VideoRect;
    CurrentPresenter->SetMovieSnapshot(snapshot);
}

// ---- Pins and media types ----

bool FindOutputPin(const FilterPtr& filter, PinPtr& pin) {
    return FindPinWhere(filter, pin,
                        [](const PinPtr& p) { return HasDirection(p, PINDIR_OUTPUT); });
}

bool FindInputPin(const FilterPtr& filter, PinPtr& pin) {
    return FindPinWhere(filter, pin, [](const PinPtr& p) { return HasDirection(p, PINDIR_INPUT); });
}

bool FindFreeInputPin(const FilterPtr& filter, PinPtr& pin) {
    return FindPinWhere(filter, pin, [](const PinPtr& p) {
        // IsConnected runs only after HasDirection has passed, so only input pins are tested for a
        // peer.
        return HasDirection(p, PINDIR_INPUT) && !IsConnected(p);
    });
}

bool FindFreeInputPinByName(const FilterPtr& filter, const QString& name, PinPtr& pin) {
    return FindPinWhere(filter, pin, [&name](const PinPtr& p) {
        // The name is compared only on free input pins.
        if (!HasDirection(p, PINDIR_INPUT) || IsConnected(p)) return false;
        PIN_INFO info;
        // A pin whose info cannot be read never matches, whatever its name.
        return SUCCEEDED(p->QueryPinInfo(&info)) &&
               info.achName.compare(name, Qt::CaseInsensitive) == 0;
    });
}

bool FindLine21OutputPin(const FilterPtr& filter, PinPtr& pin) {
    return FindPinWhere(filter, pin, [](const PinPtr& p) {
        if (!HasDirection(p, PINDIR_OUTPUT)) return false;
        const auto type = FirstMediaType(p);
        return type && type->majortype == MEDIATYPE_AUXLine21Data;
    });
}

bool GetPinMajorType(const PinPtr& pin, GUID& majorType) {
    const auto type = FirstMediaType(pin);
    // majorType is written on every path, falling back to GUID_NULL, so callers may read it even
    // after false.
    majorType = type ? type->majortype : GUID_NULL;
    return type.has_value();
}

bool GetPinSubtype(const PinPtr& pin, GUID& subtype) {
    const auto type = FirstMediaType(pin);
    subtype = type ? type->subtype : GUID_NULL;
    return type.has_value();
}

QByteArray ListPinSubtypes(const PinPtr& pin) {
    if (!pin) return {};
    QList<AM_MEDIA_TYPE> types;
    // A failed enumeration gives the "Unknown" text, so an empty result means either no pin or a
    // pin with no types.
    if (FAILED(pin->EnumMediaTypes(&types))) return Unknown().toUtf8();
    QByteArray list;
    // Every subtype, the last included, ends with '\n'.
    for (const AM_MEDIA_TYPE& type : types) list += GuidToText(type.subtype).toLatin1() + '\n';
    return list;
}

std::optional<AM_MEDIA_TYPE> FindMediaTypeBySubtype(const PinPtr& pin, const GUID& subtype) {
    QList<AM_MEDIA_TYPE> types;
    if (!pin || FAILED(pin->EnumMediaTypes(&types))) return std::nullopt;
    for (const AM_MEDIA_TYPE& type : types) {
        // The first match in enumeration order wins; the type is returned as a copy.
        if (type.subtype == subtype) return type;
    }
    return std::nullopt;
}

bool PinOffersListedSubtype(const PinPtr& pin, const GUID& /*majorType*/,
                            const QStringList& subtypes) {
    if (!pin || subtypes.isEmpty()) return false;
    QList<GUID> wanted;
    for (const QString& text : subtypes) {
        GUID guid;
        // One text that does not parse rejects the whole list, even when another listed subtype
        // would have matched.
        if (!GuidFromText(text.trimmed(), &guid)) return false;
        wanted.append(guid);
    }
    QList<AM_MEDIA_TYPE> types;
    // All texts are parsed before the pin is asked for its types.
    if (FAILED(pin->EnumMediaTypes(&types))) return false;
    for (const AM_MEDIA_TYPE& type : types) {
        if (wanted.contains(type.subtype)) return true;
    }
    return false;
}

void FreeMediaType(AM_MEDIA_TYPE& mediaType) {
    // Only the format block is emptied; major type, subtype and formattype keep their values.
    mediaType.format.clear();
}

void DeleteMediaType(std::optional<AM_MEDIA_TYPE>& mediaType) {
    // Clears the format before dropping the value, so an empty optional is also accepted.
    if (mediaType) FreeMediaType(*mediaType);
    mediaType.reset();
}

// ---- Graphs ----

bool GraphHasFilter(const CLSID& clsid, const TDirectShowInterfaces& record) {
    for (const FilterPtr& filter : FiltersOf(record.Graph)) {
        CLSID id;
        // A filter whose class id cannot be read is skipped rather than ending the search.
        if (filter && SUCCEEDED(filter->GetClassID(&id)) && id == clsid) return true;
    }
    return false;
}

void RemoveAllFilters(const GraphBuilderPtr& graph) {
    // Collected first: removing while enumerating would change the graph under the enumeration.
    for (const FilterPtr& filter : FiltersOf(graph)) graph->RemoveFilter(filter);
}

void ListGraphFilterNames(const GraphBuilderPtr& graph, QStringList& names) {
    // Appends to names without clearing it first.
    for (const FilterPtr& filter : FiltersOf(graph)) names.append(GetFilterName(filter));
}

HRESULT CreateSourceFilter(const CLSID& clsid, const QString& fileName, FilterPtr& filter) {
    // On failure, hr is returned without touching filter here.
    HRESULT hr = CoCreateInstance(clsid, &filter);
    if (FAILED(hr)) return hr;

    if (clsid == CLSID_MultiPartStreamSource) {
        std::shared_ptr<IStreamFileList> files;
        hr = QueryInterface(filter, &files);
        // hr holds the first AddFile's result, and that first file decides success.
        if (SUCCEEDED(hr)) hr = files->AddFile(fileName.toUtf8());
        if (FAILED(hr)) {
            filter.reset();
            return hr;
        }
        // The result of each further part's AddFile is ignored; a failing part leaves the filter
        // and hr as they were.
        if (OPAutoSegmentModeEx > 0) {
            QStringList parts;
            FindAutoSegmentFiles(fileName, AutoSegmentMaskList, OPAutoSegmentModeEx, parts, true,
                                 true);
            for (const QString& part : parts) files->AddFile(part.toUtf8());
        }
        return hr;
    }

    std::shared_ptr<IFileSourceFilter> source;
    hr = QueryInterface(filter, &source);
    if (FAILED(hr)) {
        filter.reset();
        return hr;
    }
    QString tempCopy;
    QString openName;
    // Load opens openName, which MapJpsToJpeg fills, not fileName itself.
    MapJpsToJpeg(fileName, tempCopy, openName);
    hr = source->Load(openName, nullptr);
    // Clearing the filter on a failed Load keeps the promise that a failure leaves no filter.
    if (FAILED(hr)) filter.reset();
    return hr;
}

// ---- Texts and error reports ----

QByteArray GetDirectShowErrorText(HRESULT hr) {
    struct Row {
        HRESULT code;
        const char* text;
    };
    static constexpr Row kTexts[] = {
        {S_OK, "No error."},
        {S_FALSE, "The operation completed with a false result."},
        {E_NOTIMPL, "Not implemented."},
        {E_NOINTERFACE, "No such interface supported."},
        {E_POINTER, "Invalid pointer."},
        {E_ABORT, "Operation aborted."},
        {E_FAIL, "Unspecified error."},
        {E_INVALIDARG, "One or more arguments are invalid."},
        {E_UNEXPECTED, "Catastrophic failure."},
        {E_OUTOFMEMORY, "Not enough memory."},
        {REGDB_E_CLASSNOTREG, "Class not registered."},
        {VFW_E_INVALIDMEDIATYPE, "The specified media type is invalid."},
        {VFW_E_ALREADY_CONNECTED, "The pin is already connected."},
        {VFW_E_NO_ACCEPTABLE_TYPES, "There is no common media type between these pins."},
        {VFW_E_INVALID_DIRECTION, "Two pins of the same direction cannot be connected."},
        {VFW_E_NOT_CONNECTED, "The operation cannot be performed because the pins are not "
                              "connected."},
        {VFW_E_NOT_FOUND, "The requested object was not found."},
        {VFW_E_CANNOT_CONNECT, "No combination of intermediate filters could be found to make "
                               "the connection."},
        {VFW_E_CANNOT_RENDER, "No combination of filters could be found to render the stream."},
        {VFW_E_NOT_STOPPED, "The operation cannot be performed while the graph is not stopped."},
        {VFW_E_WRONG_STATE, "The operation cannot be performed in the graph's current state."},
        {VFW_E_TYPE_NOT_ACCEPTED, "This pin cannot use the supplied media type."},
        {VFW_S_DUPLICATE_NAME, "A filter was added under a changed name because its name was "
                               "already in use."},
        {VFW_S_STATE_INTERMEDIATE, "The state transition has not completed."},
        {VFW_E_UNKNOWN_FILE_TYPE, "The media type of this file is not recognized."},
        {VFW_E_CANNOT_LOAD_SOURCE_FILTER, "The source filter for this file could not be "
                                          "loaded."},
        {VFW_S_PARTIAL_RENDER, "Some of the streams in this medium are in an unsupported "
                               "format."},
        {VFW_E_NO_AUDIO_HARDWARE, "No audio output could be found."},
        {VFW_S_VIDEO_NOT_RENDERED, "The video stream could not be played: no suitable "
                                   "decompressor could be found."},
        {VFW_S_AUDIO_NOT_RENDERED, "The audio stream could not be played: no suitable "
                                   "decompressor could be found, or no audio output."},
        {VFW_E_NOT_IN_GRAPH, "The filter is not in the graph."},
        {VFW_E_UNSUPPORTED_STREAM, "The file holds no stream that can be played."},
        {VFW_S_CANT_CUE, "The graph is paused but no data can be cued."},
    };
    // Linear search; the first row with an equal code wins. left(255) keeps the header's limit for
    // every table text.
    for (const Row& row : kTexts) {
        if (row.code == hr) return QByteArray(row.text).left(255);
    }
    // A code not in the table gives "Unknown error 0x", the 8 upper-case digits of HexCode, then
    // ".".
    return QByteArray("Unknown error 0x") + HexCode(hr).toLatin1() + '.';
}

QString GetFilterName(const FilterPtr& filter) {
    if (!filter) return Unknown();
    FILTER_INFO info;
    if (FAILED(filter->QueryFilterInfo(&info))) return Unknown();
    // Names longer than 128 characters are cut.
    return info.achName.left(128);
}

QString GetPinDescription(const PinPtr& pin, bool nameOnly) {
    QString pinName = Unknown();
    QString filterName = Unknown();
    if (pin) {
        PIN_INFO info;
        // When the pin's info cannot be read, both names stay "Unknown". When the info has no
        // filter, GetFilterName still gives "Unknown" for the filter name.
        if (SUCCEEDED(pin->QueryPinInfo(&info))) {
            pinName = info.achName;
            filterName = GetFilterName(info.pFilter);
        }
    }
    if (nameOnly) return pinName;
    // For example, filter name "F" and pin name "In" give "[F].In".
    return QLatin1Char('[') + filterName + QLatin1String("].") + pinName;
}

void ShowErrorMessageAndWait(const QString& message, const QString& title) {
    constexpr int kLongest = 255;
    QString text = message;
    // A cut text is at most 258 characters: 255 plus the three dots.
    if (text.size() > kLongest) text = text.left(kLongest) + QLatin1String("...");
    // The title only chooses the box kind; it is never passed to ShowMessageForm, and any title
    // other than the warning caption gives an error box.
    const bool warning = !title.isEmpty() && title == MsgDlgKindCaption(mtWarning);
    ShowMessageForm(text, warning ? mtWarning : mtError, mbOK, 0);
}

// Message 41 receives, in order, the filter name, the hexadecimal code and the code's text.
void ReportGraphError(const QString& filterName, HRESULT hr) {
    ShowErrorMessageAndWait(
        FillPlaces(GetMessageText(kMessageCreateFilter),
                   {filterName, HexCode(hr), QString::fromUtf8(GetDirectShowErrorText(hr))}));
}

void ReportAddFilterError(const QString& filterName, HRESULT hr) {
    ShowErrorMessageAndWait(
        FillPlaces(GetMessageText(kMessageAddFilter),
                   {filterName, HexCode(hr), QString::fromUtf8(GetDirectShowErrorText(hr))}));
}

// Messages 43 and 44 receive, in order, the output pin, the input pin, the code's text and then
// the hexadecimal code, so the last two come in the reverse order of messages 41 and 42.
void ReportPinConnectError(const PinPtr& outPin, const PinPtr& inPin, HRESULT hr) {
    ShowErrorMessageAndWait(
        FillPlaces(GetMessageText(kMessagePinConnectError),
                   {GetPinDescription(outPin, false), GetPinDescription(inPin, false),
                    QString::fromUtf8(GetDirectShowErrorText(hr)), HexCode(hr)}));
}

// Passing the warning caption as the title is what makes this a warning box.
void ReportPinConnectWarning(const PinPtr& outPin, const PinPtr& inPin, HRESULT hr) {
    ShowErrorMessageAndWait(
        FillPlaces(GetMessageText(kMessagePinConnectWarning),
                   {GetPinDescription(outPin, false), GetPinDescription(inPin, false),
                    QString::fromUtf8(GetDirectShowErrorText(hr)), HexCode(hr)}),
        MsgDlgKindCaption(mtWarning));
}

HRESULT ReconnectAsVideoInfo(const PinPtr& rendererPin) {
    // Every early return is S_FALSE, meaning nothing was changed in the graph.
    if (!OPVMR9ScaleFix || RenderlessActive || !rendererPin) return S_FALSE;
    AM_MEDIA_TYPE original;
    if (FAILED(rendererPin->ConnectionMediaType(&original))) return S_FALSE;
    // A format block shorter than VIDEOINFOHEADER2 is not read at all.
    if (original.formattype != FORMAT_VideoInfo2 ||
        original.format.size() < static_cast<qsizetype>(sizeof(VIDEOINFOHEADER2)))
        return S_FALSE;

    VIDEOINFOHEADER2 header2;
    // The header is copied out of the byte array rather than accessed in place, so the byte
    // array's alignment does not matter.
    std::memcpy(&header2, original.format.constData(), sizeof header2);
    VIDEOINFOHEADER header;
    header.rcSource = header2.rcSource;
    header.rcTarget = header2.rcTarget;
    header.dwBitRate = header2.dwBitRate;
    header.dwBitErrorRate = header2.dwBitErrorRate;
    header.AvgTimePerFrame = header2.AvgTimePerFrame;
    header.bmiHeader = header2.bmiHeader;
    // For example, X = 16 and Y = 9 gives about 1.778. A zero on either side gives -1.0. This is
    // set before the upstream pin is asked, so it changes even when no reconnection follows.
    StreamPictureAspect = header2.dwPictAspectRatioX != 0 && header2.dwPictAspectRatioY != 0
                              ? double(header2.dwPictAspectRatioX) / header2.dwPictAspectRatioY
                              : -1.0;

    // The copy keeps the original major type and subtype; only the format type and format block
    // are replaced.
    AM_MEDIA_TYPE plain = original;
    plain.formattype = FORMAT_VideoInfo;
    plain.format = QByteArray(reinterpret_cast<const char*>(&header), sizeof header);

    PinPtr upstream;
    if (FAILED(rendererPin->ConnectedTo(&upstream)) || !upstream) return S_FALSE;
    // Only an exact S_OK counts as acceptance; S_FALSE is treated as a refusal.
    if (upstream->QueryAccept(plain) != S_OK) return S_FALSE;

    // Without a graph, each pin is disconnected and connected on its own.
    IFilterGraph* graph = GraphOfPin(rendererPin);
    // Both ends are disconnected before the new connection is made.
    for (const PinPtr& end : {rendererPin, upstream}) {
        if (graph)
            graph->Disconnect(end);
        else
            end->Disconnect();
    }
    const HRESULT hr = ConnectPinsDirect(graph, upstream, rendererPin, plain);
    if (FAILED(hr)) {
        // Leave the renderer connected as it was rather than without a picture.
        ConnectPinsDirect(graph, upstream, rendererPin, original);
        return hr;
    }
    return S_OK;
}
