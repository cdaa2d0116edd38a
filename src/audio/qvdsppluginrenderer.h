#pragma once
// The DSP plug-in host: finds the plug-in libraries "dsp_*.so" of a folder, checks and loads them
// (audio/qvdspplugin.h is the interface they are written against), activates their modules and runs
// them over each audio buffer as the last stage of the PCM callback.
//
// Threads: the directory and the owner window are set on the GUI thread; Process, Flush and
// SetFormat run on the streaming thread of the playback graph. One lock of the list serialises the
// two sides, so a directory change never unloads a library that is processing.

#include "audio/qvdspplugin.h"
#include "platform/graph/mediatypes.h"

#include <QByteArray>
#include <QMutex>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class QLibrary;

// One loaded plug-in library and its modules.
class TqvDSPPluginItem {
public:
    TqvDSPPluginItem();
    // Deactivates the active modules and unloads the library.
    ~TqvDSPPluginItem();
    TqvDSPPluginItem(const TqvDSPPluginItem&) = delete;
    TqvDSPPluginItem& operator=(const TqvDSPPluginItem&) = delete;

    // The Filename setter. A path equal to the current one changes nothing. Otherwise the library
    // in use (if any) is unloaded as the destructor does, and the one at path is loaded: its header
    // is kept, its modules counted, the library path and the owner window written into the header,
    // and every module activated. A library that does not load or gives no header leaves the item
    // empty (Count 0).
    void LoadPlugin(const QString& path);
    QString Filename() const { return filename_; }

    // The number of modules of the loaded library (0 when none is loaded).
    int Count() const { return count_; }

    // True when module index is active (activated at load and not refused).
    bool IsModuleActive(int index) const;

    // The header's description, empty without a header or description.
    QString GetPluginName() const;

    // Stores the handle; while a library with modules and a header is loaded, also writes it into
    // the header (loading writes the stored one).
    void SetOwnerWindow(std::uintptr_t handle);
    std::uintptr_t OwnerWindow() const { return ownerWindow_; }

    // Runs every active module, in index order, over length bytes at buffer (room for capacity
    // bytes); each accepted result is the next module's length. A result below 0, above capacity
    // or not a whole number of frames is refused (the length stays as it was). Without a loaded
    // library, modules, header or format, or with a length outside 0..capacity, nothing runs.
    // Returns the final length.
    int ProcessPluginSamples(void* buffer, int length, int capacity);

    // Calls flush of every active module, in index order, under the same conditions as processing.
    void FlushPluginModules();

    // The format of the audio this item gets (its own copy of the list's record).
    platform::graph::WAVEFORMATEX Format;

private:
    void Unload();
    TqvDSPPluginModule* Module(int index) const;

    std::unique_ptr<QLibrary> library_;
    QString filename_;
    QByteArray libraryPath_; // the UTF-8 path the header points at while loaded
    TqvDSPPluginHeader* header_ = nullptr;
    int count_ = 0;
    std::vector<char> active_; // one flag per module
    std::uintptr_t ownerWindow_ = 0;
};

// The plug-ins of one folder, in the order of their file names. Created by the main window at
// start-up and pointed at ProgramFolder + "Plugins"; lives until the main window is destroyed.
class TqvDSPPluginList {
public:
    TqvDSPPluginList();
    // Unloads every library.
    ~TqvDSPPluginList();
    TqvDSPPluginList(const TqvDSPPluginList&) = delete;
    TqvDSPPluginList& operator=(const TqvDSPPluginList&) = delete;

    // The Directory setter. A "/" is appended unless the folder is empty or ends with one. A result
    // equal to the current Directory changes nothing; otherwise every library is unloaded and each
    // file "dsp_*.so" of the folder (name compared without case, files in name order) that passes
    // ProbePlugin becomes an item with the list's owner window and format. An empty or missing
    // folder gives an empty list.
    void SetDirectory(const QString& folder);
    QString Directory() const;

    // Stores the handle and passes it to every item.
    void SetOwnerWindow(std::uintptr_t handle);
    std::uintptr_t OwnerWindow() const;

    // Sets the format of the audio and copies it into every item: format tag 3 for float samples
    // else 1, channels, rate, bits, block align and bytes per second. A format with channels below
    // 1, or bits other than 8, 16, 24 or 32 (32 with float), is refused: the format becomes empty,
    // so that nothing is processed until a good one arrives, and the answer is false.
    bool SetFormat(int sampleRate, int bitsPerSample, int channels, bool isFloat);
    platform::graph::WAVEFORMATEX Format() const;

    // Runs the items in order over length bytes at buffer (room for capacity bytes), each item's
    // result being the next one's length; returns the last result (length when there are none).
    // Processes in place, copies nothing and allocates nothing.
    int Process(void* buffer, int length, int capacity);

    // Flushes every item in order.
    void Flush();

    // True when the library at path loads, exports qvDSPPluginGetHeader, gives a header of version
    // QV_DSP_PLUGIN_VERSION and has at least one module. The library is unloaded again.
    static bool ProbePlugin(const QString& path);

    // The collection: a new empty item at the end, the number of items and item i (0-based, or
    // null out of range). Items belong to the list.
    TqvDSPPluginItem* Add();
    int Count() const;
    TqvDSPPluginItem* GetItem(int index) const;

private:
    mutable QMutex lock_; // guards everything below against the other thread
    std::vector<std::unique_ptr<TqvDSPPluginItem>> items_;
    QString directory_;
    std::uintptr_t ownerWindow_ = 0;
    platform::graph::WAVEFORMATEX format_;
};
