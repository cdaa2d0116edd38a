/*
 * Fake pins, filters and a graph that implement the layer's interfaces in memory. A Filter creates
 * its Pins through AddPin, which has to run on a Filter already held by a shared_ptr because it
 * calls shared_from_this. The filter keeps its pins alive, and each pin points back through a weak
 * owner. Pin::Connect records the peer and the media type on both pins, while Disconnect clears
 * only the pin it is called on. Graph keeps the filters it is given, forwards direct connects and
 * disconnects to the pins, and answers E_NOTIMPL for the rest.
 */
#pragma once
// Small filters, pins and a graph implementing the layer's interfaces, for the cases the real
// layer cannot produce (a pin whose types cannot be listed, a filter without a name, a connection
// that refuses a type).

#include "platform/graph/interfaces.h"

#include <QList>
#include <QString>

#include <memory>

namespace fakes {

using namespace platform::graph;

// Sets only the major and sub types; formattype and format are left for the caller to fill, as the
// media-type test does.
inline AM_MEDIA_TYPE MediaType(const GUID& major, const GUID& sub) {
    AM_MEDIA_TYPE type;
    type.majortype = major;
    type.subtype = sub;
    return type;
}

class Pin : public IPin, public std::enable_shared_from_this<Pin> {
public:
    Pin(const QString& name, PIN_DIRECTION direction, QList<AM_MEDIA_TYPE> types = {})
        : name_(name), direction_(direction), types_(std::move(types)) {}

    // Set by Filter::AddPin. Being weak, it never keeps the filter alive, and QueryPinInfo hands
    // out an empty pointer once the filter is gone.
    std::weak_ptr<IBaseFilter> owner;
    bool enumFails = false;        // EnumMediaTypes fails
    bool infoFails = false;        // QueryPinInfo fails
    bool acceptsAll = true;        // QueryAccept answer
    GUID refuseFormat = GUID_NULL; // Connect refuses types with this format type

    // Only another fakes::Pin can be connected; any other receiver gives E_POINTER. A null media
    // type connects with a value-initialized type. On success both pins hold each other weakly
    // with the same type, so ConnectedTo and ConnectionMediaType answer from either side.
    HRESULT Connect(const PinPtr& receivePin, const AM_MEDIA_TYPE* mediaType) override {
        auto receiver = std::dynamic_pointer_cast<Pin>(receivePin);
        if (!receiver) return E_POINTER;
        AM_MEDIA_TYPE type = mediaType ? *mediaType : AM_MEDIA_TYPE{};
        if (refuseFormat != GUID_NULL && type.formattype == refuseFormat)
            return VFW_E_TYPE_NOT_ACCEPTED;
        peer_ = receiver;
        connection_ = type;
        // weak_from_this needs this pin to be owned by a shared_ptr, which AddPin ensures.
        receiver->peer_ = weak_from_this();
        receiver->connection_ = type;
        return S_OK;
    }
    // Clears this pin's side only, so the peer still reports the connection. Gives S_FALSE when
    // nothing was connected or the peer has already been destroyed.
    HRESULT Disconnect() override {
        if (!peer_.lock()) return S_FALSE;
        peer_.reset();
        return S_OK;
    }
    // Because the peer is held weakly, this gives a null pointer and VFW_E_NOT_CONNECTED once the
    // peer is gone.
    HRESULT ConnectedTo(PinPtr* pin) override {
        *pin = peer_.lock();
        return *pin ? S_OK : VFW_E_NOT_CONNECTED;
    }
    HRESULT ConnectionMediaType(AM_MEDIA_TYPE* mediaType) override {
        if (!peer_.lock()) return VFW_E_NOT_CONNECTED;
        *mediaType = connection_;
        return S_OK;
    }
    // With infoFails set, tests can reach the path where a pin's info cannot be read.
    HRESULT QueryPinInfo(PIN_INFO* info) override {
        if (infoFails) return E_FAIL;
        info->pFilter = owner.lock();
        info->dir = direction_;
        info->achName = name_;
        return S_OK;
    }
    HRESULT QueryDirection(PIN_DIRECTION* direction) override {
        *direction = direction_;
        return S_OK;
    }
    // The pin's name doubles as its id, which Filter::FindPin matches against.
    HRESULT QueryId(QString* id) override {
        *id = name_;
        return S_OK;
    }
    HRESULT QueryAccept(const AM_MEDIA_TYPE&) override { return acceptsAll ? S_OK : S_FALSE; }
    // enumFails simulates a pin whose types cannot be listed; otherwise the types given at
    // construction are copied out.
    HRESULT EnumMediaTypes(QList<AM_MEDIA_TYPE>* types) override {
        if (enumFails) return E_FAIL;
        *types = types_;
        return S_OK;
    }

private:
    QString name_;
    PIN_DIRECTION direction_;
    QList<AM_MEDIA_TYPE> types_;
    std::weak_ptr<IPin> peer_; // the pins' filters own them; a peer never keeps its pin alive
    // Meaningful only while peer_ can be locked, which ConnectionMediaType checks first.
    AM_MEDIA_TYPE connection_;
};
using PinRef = std::shared_ptr<Pin>;

class Filter : public IBaseFilter, public std::enable_shared_from_this<Filter> {
public:
    // The class id defaults to GUID_NULL. A null name is passed on unchanged by QueryFilterInfo.
    Filter(const QString& name, const CLSID& clsid = GUID_NULL) : name_(name), clsid_(clsid) {}

    // Call it only on a filter owned by a shared_ptr (the tests use make_shared), because
    // shared_from_this requires that. Pins are appended in call order, the order EnumPins lists
    // them in.
    PinRef AddPin(const QString& name, PIN_DIRECTION direction, QList<AM_MEDIA_TYPE> types = {}) {
        auto pin = std::make_shared<Pin>(name, direction, std::move(types));
        pin->owner = shared_from_this();
        pins_.append(pin);
        return pin;
    }

    HRESULT GetClassID(CLSID* clsid) override {
        *clsid = clsid_;
        return S_OK;
    }
    HRESULT Stop() override { return S_OK; }
    HRESULT Pause() override { return S_OK; }
    HRESULT Run(REFERENCE_TIME) override { return S_OK; }
    HRESULT GetState(DWORD, FILTER_STATE* state) override {
        *state = State_Stopped;
        return S_OK;
    }
    HRESULT SetSyncSource(const ClockPtr&) override { return S_OK; }
    HRESULT GetSyncSource(ClockPtr* clock) override {
        clock->reset();
        return S_OK;
    }
    // Replaces the caller's list with this filter's pins, in the order AddPin added them.
    HRESULT EnumPins(QList<PinPtr>* pins) override {
        pins->clear();
        for (const PinRef& pin : pins_) pins->append(pin);
        return S_OK;
    }
    // Returns the first pin whose id equals the query, compared case-sensitively, or
    // VFW_E_NOT_FOUND when no pin matches.
    HRESULT FindPin(const QString& id, PinPtr* pin) override {
        for (const PinRef& candidate : pins_) {
            QString name;
            candidate->QueryId(&name);
            if (name == id) {
                *pin = candidate;
                return S_OK;
            }
        }
        return VFW_E_NOT_FOUND;
    }
    // Reports no graph, since Graph::AddFilter never tells a filter that it joined.
    HRESULT QueryFilterInfo(FILTER_INFO* info) override {
        info->achName = name_;
        info->pGraph = nullptr;
        return S_OK;
    }
    // Clears the output before E_NOTIMPL, so a caller that ignores the result sees empty text.
    HRESULT QueryVendorInfo(QString* vendorInfo) override {
        vendorInfo->clear();
        return E_NOTIMPL;
    }

private:
    QString name_;
    CLSID clsid_;
    QList<PinRef> pins_;
};
using FilterRef = std::shared_ptr<Filter>;

// A graph that only holds and lists its filters.
class Graph : public IGraphBuilder {
public:
    // The name argument is dropped and duplicates are kept; EnumFilters lists filters in insertion
    // order.
    HRESULT AddFilter(const FilterPtr& filter, const QString&) override {
        filters_.append(filter);
        return S_OK;
    }
    // removeOne takes out only the first matching entry.
    HRESULT RemoveFilter(const FilterPtr& filter) override {
        return filters_.removeOne(filter) ? S_OK : VFW_E_NOT_FOUND;
    }
    HRESULT EnumFilters(QList<FilterPtr>* filters) override {
        *filters = filters_;
        return S_OK;
    }
    HRESULT FindFilterByName(const QString&, FilterPtr*) override { return E_NOTIMPL; }
    // Forwards to the output pin's Connect, so the E_POINTER check and refuseFormat apply here
    // too.
    HRESULT ConnectDirect(const PinPtr& outPin, const PinPtr& inPin,
                          const AM_MEDIA_TYPE* mediaType) override {
        return outPin->Connect(inPin, mediaType);
    }
    HRESULT Reconnect(const PinPtr&) override { return E_NOTIMPL; }
    // Disconnects only the given pin's side, as Pin::Disconnect does.
    HRESULT Disconnect(const PinPtr& pin) override { return pin->Disconnect(); }
    HRESULT SetDefaultSyncSource() override { return E_NOTIMPL; }
    HRESULT Connect(const PinPtr&, const PinPtr&) override { return E_NOTIMPL; }
    HRESULT Render(const PinPtr&) override { return E_NOTIMPL; }
    HRESULT RenderFile(const QString&, const QString&) override { return E_NOTIMPL; }
    HRESULT AddSourceFilter(const QString&, const QString&, FilterPtr*) override {
        return E_NOTIMPL;
    }
    HRESULT Abort() override { return E_NOTIMPL; }

private:
    QList<FilterPtr> filters_;
};

} // namespace fakes
