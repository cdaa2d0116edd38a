#pragma once
// The filters that start a graph: the file source (a local file, its type found from its first
// bytes), the URL source (an http:// or https:// address, its type found the same way) and the
// splitter around a GStreamer demuxer, with stream selection, chapters and tags.

#include "platform/graph/elementfilter.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <mutex>

typedef struct _GstToc GstToc;
typedef struct _GstTagList GstTagList;
typedef struct _GstEvent GstEvent;

namespace platform::graph {

// The asynchronous file source: one output pin "Output" whose type is the file's container type
// (found when the file is loaded). Load fails with the Win32 "file not found" HRESULT for a missing
// file and VFW_E_UNKNOWN_FILE_TYPE for bytes no type finder knows.
class FileSourceFilter final : public ElementFilter, public IFileSourceFilter {
public:
    explicit FileSourceFilter(const CLSID& clsid);
    ~FileSourceFilter() override;

    HRESULT Load(const QString& fileName, const AM_MEDIA_TYPE* mediaType) override;
    HRESULT GetCurFile(QString* fileName, AM_MEDIA_TYPE* mediaType) override;

    GstCaps* PinCaps(const ElementPin& pin) const override;

private:
    GstElement* reader_ = nullptr; // inside the bin, owned by it
    QString fileName_;
    GstCaps* type_ = nullptr; // the container type found at Load, owned
};

// The URL source: an http:// or https:// address read through GStreamer's HTTP source, one output
// pin "Output" whose type is the stream's container type, found at Load from the first bytes the
// server sends. Load fails with the Win32 "file not found" HRESULT when the server answers "not
// found", "access denied" when it refuses, VFW_E_UNKNOWN_FILE_TYPE for bytes no type finder knows
// and E_FAIL for any other failure to fetch.
class UrlSourceFilter final : public ElementFilter, public IFileSourceFilter {
public:
    explicit UrlSourceFilter(const CLSID& clsid);
    ~UrlSourceFilter() override;

    // Whether this system can read such addresses (its HTTP source element is installed).
    static bool Available();
    // Whether the name is an address this source reads (http:// or https://).
    static bool Handles(const QString& name);

    HRESULT Load(const QString& url, const AM_MEDIA_TYPE* mediaType) override;
    HRESULT GetCurFile(QString* url, AM_MEDIA_TYPE* mediaType) override;

    GstCaps* PinCaps(const ElementPin& pin) const override;

private:
    GstElement* reader_ = nullptr; // inside the bin, owned by it
    QString url_;
    GstCaps* type_ = nullptr; // the container type found at Load, owned
};

// A splitter: a bin around a demuxer. Its input pin is "Input"; once the input is connected and
// the splitter prerolled, it has one output pin per group of streams: "Video", "Audio",
// "Subtitle" (other streams by their pad name). A group with several streams (two audio tracks)
// passes the enabled one through a selector, so one pin carries it and IAMStreamSelect switches.
//
// Streams count in the order the demuxer found them; groups are 0 video, 1 audio, 2 subtitles,
// 3 anything else. Chapters come from the medium's table of contents; tags from the demuxer's
// and, in a graph, from the whole graph's elements.
class SplitterFilter final : public ElementFilter,
                             public IAMStreamSelect,
                             public IAMExtendedSeeking,
                             public IAMMediaContent {
public:
    // Takes demuxer (a floating or new reference).
    SplitterFilter(GstElement* demuxer, const CLSID& clsid, const QString& description);
    ~SplitterFilter() override;

    HRESULT Count(DWORD* streams) override;
    HRESULT Info(long index, AM_MEDIA_TYPE* mediaType, DWORD* flags, LCID* lcid, DWORD* group,
                 QString* name) override;
    HRESULT Enable(long index, DWORD flags) override;

    HRESULT get_MarkerCount(long* markers) override;
    HRESULT get_CurrentMarker(long* marker) override;
    HRESULT GetMarkerTime(long marker, double* seconds) override;
    HRESULT GetMarkerName(long marker, QString* name) override;

    HRESULT get_AuthorName(QString* text) override;
    HRESULT get_Title(QString* text) override;
    HRESULT get_Rating(QString* text) override;
    HRESULT get_Description(QString* text) override;
    HRESULT get_Copyright(QString* text) override;
    HRESULT get_BaseURL(QString* text) override;

    bool IsRenderer() const override { return false; }
    bool HasDynamicOutputs() const override { return true; }
    GstCaps* PinCaps(const ElementPin& pin) const override;

private:
    struct Stream {
        QByteArray padName;
        int group = 3;
        GstPad* pad = nullptr;      // the demuxer's pad now (owned), null while dropped
        GstPad* inputPad = nullptr; // where it goes in the bin: a queue or selector (owned)
        GstCaps* caps = nullptr;    // owned
        GstTagList* tags = nullptr; // owned
        unsigned long block = 0;    // the probe holding data until the outputs are built
    };
    struct Marker {
        double seconds = 0;
        QString name;
    };

    void OnDemuxerPad(GstPad* pad);        // streaming thread
    void OnDemuxerPadRemoved(GstPad* pad); // streaming thread
    void BuildOutputs();                   // streaming thread, at the demuxer's no-more-pads
    void OnEvent(GstPad* pad, GstEvent* event);
    QString TagText(const char* tag) const;
    QList<Marker> Markers() const;

    GstElement* demuxer_ = nullptr; // inside the bin, owned by it
    mutable std::mutex lock_;       // guards everything below
    QList<Stream> streams_;
    GstElement* selectors_[4] = {};        // per group, when the group shares one pin
    QHash<QByteArray, int> outputStreams_; // the (first) stream behind each output pin by name
    bool built_ = false;
    GstToc* toc_ = nullptr;            // owned
    GstTagList* globalTags_ = nullptr; // owned
};

// A filter for an element factory: a SplitterFilter when its elements add output pads as they
// read (demuxers), else a plain ElementFilter. Its class id is the factory's unless clsid is
// given, its description the factory's long name unless one is given. Null when the factory
// cannot make an element.
ElementFilterPtr CreateFactoryFilter(const QString& factoryName, const CLSID* clsid = nullptr,
                                     const QString& description = QString());

} // namespace platform::graph
