#pragma once
// Creating the graph layer's objects by class id, as the player's graph code does: the filter graph
// manager, the system clock and every filter (element factories by their name-based CLSIDs, the
// platform classes below, and our own filters registered at start-up). A class with no counterpart
// here is not registered, and creating it fails with REGDB_E_CLASSNOTREG, as on Windows.

#include "platform/graph/interfaces.h"

#include <QList>
#include <QString>

#include <functional>

namespace platform::graph {

// Platform classes the player creates by class id.
inline constexpr CLSID CLSID_FilterGraph{
    0xE436EBB3, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr CLSID CLSID_SystemClock{
    0xE436EBB1, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr CLSID CLSID_AsyncReader{ // the asynchronous file source
    0xE436EBB5, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr CLSID CLSID_URLReader{
    0xE436EBB6, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr CLSID CLSID_AviWavFileSource{ // the AVI/WAV file source
    0xD3588AB0, 0x0781, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr CLSID CLSID_AviSplitter{
    0x1B544C20, 0xFD0B, 0x11CE, {0x8C, 0x63, 0x00, 0xAA, 0x00, 0x44, 0xB5, 0x1E}};
inline constexpr CLSID CLSID_MPEG1Splitter{
    0x336475D0, 0x942A, 0x11CE, {0xA8, 0x70, 0x00, 0xAA, 0x00, 0x2F, 0xEA, 0xB5}};
inline constexpr CLSID CLSID_WAVEParser{
    0xD51BD5A1, 0x7548, 0x11CF, {0xA5, 0x20, 0x00, 0x80, 0xC7, 0x7E, 0xF5, 0x8A}};
inline constexpr CLSID CLSID_NullRenderer{
    0xC1F400A4, 0x3F08, 0x11D3, {0x9F, 0x0B, 0x00, 0x60, 0x08, 0x03, 0x9E, 0x37}};
inline constexpr CLSID CLSID_DSoundRender{ // the default audio renderer
    0x79376820, 0x07D0, 0x11CF, {0xA2, 0x4D, 0x00, 0x20, 0xAF, 0xD7, 0x97, 0x67}};
inline constexpr CLSID CLSID_AudioRender{ // the wave-out audio renderer
    0xE30629D1, 0x27E5, 0x11CE, {0x87, 0x5D, 0x00, 0x60, 0x8C, 0xB7, 0x80, 0x66}};
inline constexpr CLSID CLSID_VideoRenderer{
    0x70E102B0, 0x5556, 0x11CE, {0x97, 0xC0, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A}};
inline constexpr CLSID CLSID_VideoMixingRenderer{
    0xB87BEB7B, 0x8D29, 0x423F, {0xAE, 0x4D, 0x65, 0x82, 0xC1, 0x01, 0x75, 0xAC}};
inline constexpr CLSID CLSID_VideoMixingRenderer9{
    0x51B4ABF3, 0x748F, 0x4E3B, {0xA2, 0x76, 0xC8, 0x28, 0x33, 0x0E, 0x92, 0x6A}};
inline constexpr CLSID CLSID_EnhancedVideoRenderer{
    0xFA10746C, 0x9B63, 0x4B6C, {0xBC, 0x49, 0xFC, 0x30, 0x0E, 0xA5, 0xF2, 0x56}};

// Creates the object of a class id. S_OK; REGDB_E_CLASSNOTREG for an unknown class; E_FAIL when
// its element cannot be made. Filters come out stopped and outside any graph.
HRESULT CoCreateInstance(const CLSID& clsid, std::shared_ptr<IUnknown>* object);

// The same, asking for an interface: E_NOINTERFACE (and no object) when the object lacks it.
template <class I> HRESULT CoCreateInstance(const CLSID& clsid, std::shared_ptr<I>* out) {
    if (!out) return E_POINTER;
    out->reset();
    std::shared_ptr<IUnknown> object;
    const HRESULT hr = CoCreateInstance(clsid, &object);
    if (FAILED(hr)) return hr;
    *out = std::dynamic_pointer_cast<I>(object);
    return *out ? S_OK : E_NOINTERFACE;
}

// Our own filters (written in C++ on the layer's base classes) register their class here at
// start-up, so that CoCreateInstance, the filter registry and intelligent connect find them like
// any other. Registering a class id again replaces it.
using FilterCreator = std::function<std::shared_ptr<IUnknown>()>;
void RegisterFilterClass(const CLSID& clsid, const QString& friendlyName, FilterCreator creator);

// The system's audio outputs, as the audio renderer category lists them.
struct AudioOutput {
    QString name;       // the friendly name the category shows
    CLSID clsid;        // creates a renderer playing to this output
    bool isDefault = false;
};
// The default output comes first. Where the system has no audio device (tests, CI) the list holds
// one default output that runs on the clock and plays nothing, so positions and events stay real.
QList<AudioOutput> EnumerateAudioOutputs();

} // namespace platform::graph
