#pragma once
// Small records shared by many subsystems: media data of one file, an audio output device, a
// skin's resize area and an edit segment, with the global lists that hold them. The function
// vocabulary is in app/functiontables.h, the built-in data sets in app/builtindata.h, the media
// entry and list in app/qvfilelist.h.
//
// GUI thread only, except TMediaDataRecord, which the thread that reads a file owns while it
// fills it.

#include "app/qvfilelist.h"

#include <QByteArray>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

// A list that owns its entries: Add takes ownership, Clear and the destructor delete them.
// Iteration and indexing give the entries' pointers in list order; the pointers stay valid until
// the entry is removed.
template <typename T> class TOwnedList {
public:
    TOwnedList() = default;
    TOwnedList(const TOwnedList&) = delete;
    TOwnedList& operator=(const TOwnedList&) = delete;
    ~TOwnedList() { Clear(); }

    T* Add(std::unique_ptr<T> entry) {
        items_.push_back(nullptr); // grow first: a failed growth leaves the entry with its owner
        items_.back() = entry.release();
        return items_.back();
    }
    void Clear() {
        for (T* entry : items_) delete entry;
        items_.clear();
    }
    int Count() const { return int(items_.size()); }
    // The entry at index, or null outside 0..Count()-1.
    T* operator[](int index) const {
        return index >= 0 && index < Count() ? items_[std::size_t(index)] : nullptr;
    }
    typename std::vector<T*>::const_iterator begin() const { return items_.begin(); }
    typename std::vector<T*>::const_iterator end() const { return items_.end(); }

private:
    std::vector<T*> items_;
};

// What the media information reader learnt about one file.
struct TMediaDataRecord {
    bool Known = false;        // a reader filled the record (it determined a duration)
    std::int64_t Duration = 0; // whole seconds
    // Frames per second for AVI files, the sample rate in Hz for MPEG audio and Ogg Vorbis files.
    double Rate = 0;
    TQVTAGRec Tags;
};

// One audio output device: its display name and the serialised device identity that the graph
// layer binds to a renderer (the settings store keeps it as a binary value).
class TDeviceClass {
public:
    TDeviceClass(QByteArray friendlyName, QByteArray moniker);

    QByteArray FriendlyName;
    QByteArray Moniker;
};

// One resize area of a skinned window. The four texts are skin expressions, evaluated at each hit
// test, relative to the owner window's left and top; a point inside the area answers HitCode
// (HTLEFT ... HTBOTTOMRIGHT, platform/wintypes.h). Owner becomes null when the window is destroyed.
class TResizeBoxClass {
public:
    TResizeBoxClass(QByteArray x, QByteArray width, QByteArray y, QByteArray height,
                    std::int32_t hitCode, QWidget* owner);

    QByteArray X;
    QByteArray Width;
    QByteArray Y;
    QByteArray Height;
    std::int32_t HitCode;
    QPointer<QWidget> Owner;
};

// Kinds of an edit segment.
inline constexpr std::int32_t RestrictCut = 0;
inline constexpr std::int32_t RestrictJump = 1;
inline constexpr std::int32_t RestrictMute = 2;
inline constexpr std::int32_t RestrictHideSubtitles = 3;
inline constexpr std::int32_t RestrictEndPlayback = 4;

// One edit segment: a kind and two times in seconds.
class TRestrictClass {
public:
    TRestrictClass(std::int32_t kind, double firstTime, double secondTime);

    std::int32_t Kind;
    double FirstTime;
    double SecondTime;
};

// The audio output devices in enumeration order; settings name a device by its index here.
extern TOwnedList<TDeviceClass> AudioRendererList;

// The resize areas of the skinned windows, one per "resizebox" or "resizeplbox" skin line, in skin
// order; the skin loader clears it.
extern TOwnedList<TResizeBoxClass> ResizeBoxList;
