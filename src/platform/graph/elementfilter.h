#pragma once
// The base of every filter of the graph layer: one GStreamer element (or a bin of ours) seen as a
// DirectShow filter, with one pin per pad.
//
// A filter derived from ElementFilter builds its element (or bin with ghost pads) and hands it to
// the constructor; it adds its extra interfaces by inheriting them (QueryInterface is a dynamic
// cast), and overrides the virtuals below where the defaults do not fit. Create filters with
// std::make_shared: pins and the graph reach their filter through shared_from_this.
//
// Pins: the element's pads at construction become pins; pads the element adds later ("sometimes"
// pads of a demuxer, request pads) become pins as they appear. A pin keeps its identity (its name)
// when the element drops its pad and adds it again (a demuxer does on every stop), and the graph
// relinks it then. Pin names follow DirectShow's where the element has one pad of a direction
// ("Input", "Output"); otherwise they are the pad names.
//
// Threads: the IBaseFilter and IPin calls run on the GUI thread. Pads may appear on a streaming
// thread; the pin list is guarded. NotifyEvent may be called from any thread.

#include "platform/graph/interfaces.h"

#include <QList>
#include <QString>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

typedef struct _GstElement GstElement;
typedef struct _GstPad GstPad;
typedef struct _GstCaps GstCaps;
typedef struct _GstClock GstClock;

namespace platform::graph {

class ElementFilter;
class FilterGraphManager; // the filter graph manager (filtergraphmanager.h)

// The media type of the first structure of caps: the table's (mediatypes.h) when it knows the
// caps, else the major type by the caps' family (audio, video, subtitles, else a byte stream) with
// no subtype and no format. False for empty or any caps.
bool MediaTypeOfCaps(GstCaps* caps, AM_MEDIA_TYPE* type);

// A pin: one pad of the filter's element.
class ElementPin final : public IPin, public std::enable_shared_from_this<ElementPin> {
public:
    ElementPin(ElementFilter* filter, GstPad* pad, PIN_DIRECTION direction, const QString& name);
    ~ElementPin() override;

    HRESULT Connect(const PinPtr& receivePin, const AM_MEDIA_TYPE* mediaType) override;
    HRESULT Disconnect() override;
    HRESULT ConnectedTo(PinPtr* pin) override;
    HRESULT ConnectionMediaType(AM_MEDIA_TYPE* mediaType) override;
    HRESULT QueryPinInfo(PIN_INFO* info) override;
    HRESULT QueryDirection(PIN_DIRECTION* direction) override;
    HRESULT QueryId(QString* id) override;
    HRESULT QueryAccept(const AM_MEDIA_TYPE& mediaType) override;
    HRESULT EnumMediaTypes(QList<AM_MEDIA_TYPE>* types) override;

    // The owning filter (null once the filter is gone).
    std::shared_ptr<ElementFilter> Filter() const;
    PIN_DIRECTION Direction() const { return direction_; }
    QString Name() const { return name_; }
    // The pad now behind the pin (a new reference, or null while the element has dropped it).
    GstPad* Pad() const;
    // The caps the pin offers or accepts now (a new reference; never null, possibly empty).
    GstCaps* Caps() const;
    // The peer pin of a connection, or null.
    std::shared_ptr<ElementPin> Peer() const;

private:
    friend class ElementFilter;
    friend class FilterGraphManager;
    void Rebind(GstPad* pad); // the element added the pad again (any thread)
    void Unbind();            // the element dropped the pad (any thread)
    // Records both ends of a connection (the pads are already linked).
    static void Join(const std::shared_ptr<ElementPin>& out, const std::shared_ptr<ElementPin>& in,
                     const AM_MEDIA_TYPE& type);

    ElementFilter* const filter_; // the owner, which outlives its pins' use by the graph
    const PIN_DIRECTION direction_;
    const QString name_;
    mutable std::mutex lock_; // guards pad_, peer_, type_ and probe_
    GstPad* pad_ = nullptr;   // owned reference
    std::weak_ptr<ElementPin> peer_;
    AM_MEDIA_TYPE type_;      // the connection's type while connected
    unsigned long probe_ = 0; // the graph's probe on pad_, 0 when none
    int probeKind_ = 0;       // what probe_ does: 0 nothing, 1 holds data, 2 drops data
};
using ElementPinPtr = std::shared_ptr<ElementPin>;

class ElementFilter : public virtual IBaseFilter,
                      public virtual IMediaFilter,
                      public std::enable_shared_from_this<ElementFilter> {
public:
    // Takes element (sinking a floating reference). clsid answers GetClassID; description is the
    // name the filter gets when added to a graph under an empty name.
    ElementFilter(GstElement* element, const CLSID& clsid, const QString& description);
    ~ElementFilter() override;
    ElementFilter(const ElementFilter&) = delete;
    ElementFilter& operator=(const ElementFilter&) = delete;

    // IBaseFilter. The state calls act on the element alone; inside a graph the graph manager
    // drives states, so the player calls them on the graph instead.
    HRESULT GetClassID(CLSID* clsid) override;
    HRESULT Stop() override;
    HRESULT Pause() override;
    HRESULT Run(REFERENCE_TIME start) override;
    HRESULT GetState(DWORD msTimeout, FILTER_STATE* state) override;
    HRESULT SetSyncSource(const ClockPtr& clock) override;
    HRESULT GetSyncSource(ClockPtr* clock) override;
    HRESULT EnumPins(QList<PinPtr>* pins) override;
    HRESULT FindPin(const QString& id, PinPtr* pin) override;
    HRESULT QueryFilterInfo(FILTER_INFO* info) override;
    HRESULT QueryVendorInfo(QString* vendorInfo) override;

    // The element (borrowed; lives as long as the filter).
    GstElement* Element() const { return element_; }
    QString Description() const { return description_; }
    // The graph the filter is in, and its name there (null and empty outside a graph).
    FilterGraphManager* Graph() const;
    QString NameInGraph() const;
    // The pins now, in enumeration order (inputs first).
    QList<ElementPinPtr> Pins() const;
    ElementPinPtr PinByName(const QString& name) const;

    // --- What a derived filter may override ---

    // True for a filter that ends a stream (a renderer): intelligent connect stops there. The
    // default: the element has no source pads and no source pad templates.
    virtual bool IsRenderer() const;
    // The name of a new pin for pad. The default names the only pad of a direction "Input" or
    // "Output" and any other pad by its pad name.
    virtual QString PinNameFor(GstPad* pad, PIN_DIRECTION direction) const;
    // The caps a pin offers (output) or accepts (input), a new reference. The default asks the pad
    // (its current caps when it has them).
    virtual GstCaps* PinCaps(const ElementPin& pin) const;
    // Called on the GUI thread after the filter joined (graph non-null) or left a graph.
    virtual void OnJoinedGraph(FilterGraphManager* graph);
    // The clock this filter provides for SetSyncSource (a new reference), or null. The default
    // asks the element.
    virtual GstClock* ProvidedClock() const;

    // Queues an event of the graph the filter is in (as a filter signals EC_ codes); any thread.
    // Dropped outside a graph.
    void NotifyEvent(long eventCode, LONG_PTR param1, LONG_PTR param2);

    // Output pins that appear only once data is read (a demuxer's): the graph prerolls the filter
    // when its input is connected and waits for them. The default: the element has "sometimes"
    // source pad templates.
    virtual bool HasDynamicOutputs() const;
    // Waits until the element said it has added all its pads ("no-more-pads"), at most msTimeout
    // or until abort() answers true (polled). True when they are all there.
    bool WaitForPins(int msTimeout, const std::function<bool()>& abort);
    bool PinsDiscovered() const;
    void MarkPinsDiscovered();
    void ForgetPinDiscovery();

protected:
    // Makes pins for pads the element has now and did not have before (a derived constructor that
    // adds ghost or request pads after the base constructor calls this).
    void RefreshPins();

private:
    friend class FilterGraphManager;
    friend class ElementPin;
    // The graph manager sets the graph and name (GUI thread).
    void JoinGraph(FilterGraphManager* graph, const QString& name);
    void OnPadAdded(GstPad* pad);   // any thread
    void OnPadRemoved(GstPad* pad); // any thread
    ElementPinPtr AddPinFor(GstPad* pad, bool* created);

    GstElement* element_ = nullptr; // owned reference
    const CLSID clsid_;
    const QString description_;
    mutable std::mutex lock_; // guards pins_, graph_ and name_
    QList<ElementPinPtr> pins_;
    FilterGraphManager* graph_ = nullptr;
    QString name_;
    ClockPtr syncSource_;
    unsigned long padAddedHandler_ = 0;
    unsigned long padRemovedHandler_ = 0;
    unsigned long noMorePadsHandler_ = 0;
    bool noMorePads_ = false;
    std::condition_variable pinsReady_; // signalled with lock_ held when noMorePads_ is set
};
using ElementFilterPtr = std::shared_ptr<ElementFilter>;

// A clock object (the system clock, or a filter's clock handed to SetSyncSource).
class GraphClock final : public IReferenceClock {
public:
    explicit GraphClock(GstClock* clock); // takes a new reference of its own
    ~GraphClock() override;
    HRESULT GetTime(REFERENCE_TIME* time) override;
    GstClock* Clock() const { return clock_; } // borrowed
private:
    GstClock* clock_ = nullptr;
};

} // namespace platform::graph
