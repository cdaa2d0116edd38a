/*
 * Hosts DSP plug-in libraries. TqvDSPPluginList scans a folder and test-loads each candidate with
 * ProbePlugin. For each file that passes, it creates a TqvDSPPluginItem, which loads the library
 * again, keeps its header and activates its modules. Process and Flush hold the list's lock while
 * they walk the items in order; each item passes its resulting byte length to the next. Every item
 * keeps its own copy of the format last set on the list, and that copy decides the frame size and
 * whether anything runs.
 */
#include "audio/qvdsppluginrenderer.h"

#include <QDir>
#include <QLibrary>
#include <QMutexLocker>

using platform::graph::WAVE_FORMAT_IEEE_FLOAT;
using platform::graph::WAVE_FORMAT_PCM;
using platform::graph::WAVEFORMATEX;

namespace {

// Loads the library at path; null when it does not load.
std::unique_ptr<QLibrary> LoadLibraryAt(const QString& path) {
    auto library = std::make_unique<QLibrary>(path);
    if (!library->load()) return nullptr;
    return library;
}

TqvDSPPluginGetHeader HeaderExport(QLibrary& library) {
    // resolve gives null when the library lacks the export; every caller checks for that.
    return reinterpret_cast<TqvDSPPluginGetHeader>(library.resolve(QV_DSP_PLUGIN_EXPORT_NAME));
}

int CountModules(const TqvDSPPluginHeader* header) {
    if (!header->getModule) return 0;
    int count = 0;
    while (header->getModule(count)) ++count;
    return count;
}

bool IsGoodFormat(int bitsPerSample, int channels, bool isFloat) {
    // The upper bound holds because SetFormat stores the channel count in the 16-bit nChannels
    // field.
    if (channels < 1 || channels > 0xFFFF) return false;
    if (isFloat) return bitsPerSample == 32;
    return bitsPerSample == 8 || bitsPerSample == 16 || bitsPerSample == 24 || bitsPerSample == 32;
}

} // namespace

// ---- TqvDSPPluginItem ----

TqvDSPPluginItem::TqvDSPPluginItem() = default;

TqvDSPPluginItem::~TqvDSPPluginItem() {
    Unload();
}

TqvDSPPluginModule* TqvDSPPluginItem::Module(int index) const {
    // Without a header or a getModule function, every index gives null, and the callers skip that
    // module.
    return header_ && header_->getModule ? header_->getModule(index) : nullptr;
}

void TqvDSPPluginItem::Unload() {
    if (!library_) return;
    for (int i = 0; i < int(active_.size()); ++i) {
        if (!active_[i]) continue;
        // The flag is cleared before deactivate is called, so the module counts as inactive during
        // and after the call.
        active_[i] = 0;
        if (TqvDSPPluginModule* module = Module(i); module && module->deactivate)
            module->deactivate(i);
    }
    active_.clear();
    // The library is unloaded only after every deactivate call, because those functions live in
    // its code. A QLibrary does not unload on destruction, so the explicit unload is needed before
    // the reset.
    library_->unload();
    library_.reset();
    // The header lived in the unloaded library. Clearing it and count_ makes processing and
    // flushing return at once.
    header_ = nullptr;
    count_ = 0;
}

void TqvDSPPluginItem::LoadPlugin(const QString& path) {
    // Paths are compared exactly: another letter case names another file here.
    if (path == filename_) return;
    // The path is stored before loading, so a path that fails to load is still remembered, and
    // calling again with it does nothing.
    filename_ = path;
    Unload();

    std::unique_ptr<QLibrary> library = LoadLibraryAt(path);
    if (!library) return;
    TqvDSPPluginGetHeader getHeader = HeaderExport(*library);
    // The export is called once here as a check and once more below, where the result is kept. The
    // plug-in contract asks for the same header every time.
    if (!getHeader || !getHeader()) {
        // The library is unloaded explicitly because destroying the QLibrary alone would leave it
        // loaded.
        library->unload();
        return;
    }
    header_ = getHeader();
    if (!header_) {
        library->unload();
        return;
    }
    // The item takes ownership only once a header exists; the failure paths above leave the item
    // empty.
    library_ = std::move(library);
    count_ = CountModules(header_);
    active_.assign(count_, 0);

    // libraryPath_ owns the UTF-8 bytes, so the pointer written into the header stays valid as
    // long as the item keeps them.
    libraryPath_ = path.toUtf8();
    header_->libraryPath = libraryPath_.constData();
    // This writes the stored handle into the header, now that library_, header_ and count_ are
    // set.
    SetOwnerWindow(ownerWindow_);

    // Every module of a loaded plug-in runs unless it declines.
    for (int i = 0; i < count_; ++i) {
        TqvDSPPluginModule* module = Module(i);
        if (!module) continue;
        // A module without activate counts as ready. Any nonzero result leaves its flag at 0, so
        // it is neither processed nor flushed.
        if (!module->activate || module->activate(i) == 0) active_[i] = 1;
    }
}

bool TqvDSPPluginItem::IsModuleActive(int index) const {
    return index >= 0 && index < int(active_.size()) && active_[index];
}

QString TqvDSPPluginItem::GetPluginName() const {
    if (!header_ || !header_->description) return QString();
    return QString::fromUtf16(header_->description);
}

void TqvDSPPluginItem::SetOwnerWindow(std::uintptr_t handle) {
    ownerWindow_ = handle;
    if (library_ && count_ > 0 && header_) header_->ownerWindow = handle;
}

int TqvDSPPluginItem::ProcessPluginSamples(void* buffer, int length, int capacity) {
    if (!library_ || count_ == 0 || !header_) return length;
    // For example, 2 channels of 24-bit audio give 6 bytes per frame. Bits below 8 or zero
    // channels give 0, and then nothing runs.
    const int frameBytes = Format.nChannels * (Format.wBitsPerSample / 8);
    if (frameBytes == 0) return length;
    if (!buffer || length < 0 || length > capacity) return length;
    const int isFloat = Format.wFormatTag == WAVE_FORMAT_IEEE_FLOAT ? 1 : 0;
    for (int i = 0; i < count_; ++i) {
        if (!active_[i]) continue;
        TqvDSPPluginModule* module = Module(i);
        if (!module || !module->process) continue;
        const int result =
            module->process(i, buffer, length, capacity, Format.nChannels, Format.wBitsPerSample,
                            int(Format.nSamplesPerSec), isFloat);
        // A refused result leaves length unchanged, so the next module gets the audio as the last
        // accepted module left it. With 6-byte frames, a result of 1000 is refused (1000 % 6 is
        // 4), while 996 is accepted.
        if (result >= 0 && result <= capacity && result % frameBytes == 0) length = result;
    }
    return length;
}

void TqvDSPPluginItem::FlushPluginModules() {
    if (!library_ || count_ == 0 || !header_) return;
    // This is the same format test as the zero frameBytes check in processing.
    if (Format.wBitsPerSample == 0 || Format.nChannels == 0) return;
    for (int i = 0; i < count_; ++i) {
        if (!active_[i]) continue;
        if (TqvDSPPluginModule* module = Module(i); module && module->flush) module->flush(i);
    }
}

// ---- TqvDSPPluginList ----

TqvDSPPluginList::TqvDSPPluginList() = default;

// Destroying items_ runs each item's destructor, which deactivates its modules and unloads its
// library.
TqvDSPPluginList::~TqvDSPPluginList() = default;

bool TqvDSPPluginList::ProbePlugin(const QString& path) {
    std::unique_ptr<QLibrary> library = LoadLibraryAt(path);
    if (!library) return false;
    bool good = false;
    if (TqvDSPPluginGetHeader getHeader = HeaderExport(*library)) {
        const TqvDSPPluginHeader* header = getHeader();
        // Short-circuiting means getModule is called only on a non-null header of the right
        // version.
        good = header && header->version == QV_DSP_PLUGIN_VERSION && CountModules(header) > 0;
    }
    library->unload();
    return good;
}

void TqvDSPPluginList::SetDirectory(const QString& folder) {
    QString directory = folder;
    // The trailing slash lets directory + file below form each library's path.
    if (!directory.isEmpty() && !directory.endsWith(QLatin1Char('/')))
        directory += QLatin1Char('/');

    // The lock is taken before the comparison, so a folder change waits for any Process or Flush
    // in progress, and clearing items never unloads a library that is in use.
    QMutexLocker locker(&lock_);
    // Compared exactly: folders differing in letter case are different folders here.
    if (directory == directory_) return;
    directory_ = directory;
    items_.clear();
    // An empty folder would mean the working folder; no plug-in is loaded from there.
    if (directory.isEmpty()) return;

    const QStringList files =
        QDir(directory).entryList({QStringLiteral("dsp_*.so")}, QDir::Files, QDir::Name);
    for (const QString& file : files) {
        const QString path = directory + file;
        // Each file is loaded twice: once by the probe, which unloads it again, and once by the
        // item that keeps it.
        if (!ProbePlugin(path)) continue;
        auto& item = items_.emplace_back(std::make_unique<TqvDSPPluginItem>());
        // The owner window is set before LoadPlugin, because loading writes the stored handle into
        // the header.
        item->SetOwnerWindow(ownerWindow_);
        item->LoadPlugin(path);
        item->Format = format_;
    }
}

QString TqvDSPPluginList::Directory() const {
    QMutexLocker locker(&lock_);
    return directory_;
}

void TqvDSPPluginList::SetOwnerWindow(std::uintptr_t handle) {
    QMutexLocker locker(&lock_);
    ownerWindow_ = handle;
    for (auto& item : items_) item->SetOwnerWindow(handle);
}

std::uintptr_t TqvDSPPluginList::OwnerWindow() const {
    QMutexLocker locker(&lock_);
    return ownerWindow_;
}

bool TqvDSPPluginList::SetFormat(int sampleRate, int bitsPerSample, int channels, bool isFloat) {
    // When the format is refused, this record is stored as it was default-constructed.
    WAVEFORMATEX format;
    const bool good = IsGoodFormat(bitsPerSample, channels, isFloat) && sampleRate > 0;
    if (good) {
        format.wFormatTag = isFloat ? WAVE_FORMAT_IEEE_FLOAT : WAVE_FORMAT_PCM;
        format.nChannels = WORD(channels);
        format.nSamplesPerSec = DWORD(sampleRate);
        format.wBitsPerSample = WORD(bitsPerSample);
        // For example, 2 channels at 24 bits give a block align of 6, which at 48000 Hz gives
        // 288000 bytes per second.
        format.nBlockAlign = WORD(channels * bitsPerSample / 8);
        format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    }
    QMutexLocker locker(&lock_);
    // The format is stored and copied even when refused, so items stop processing until a good
    // format arrives.
    format_ = format;
    for (auto& item : items_) item->Format = format;
    return good;
}

WAVEFORMATEX TqvDSPPluginList::Format() const {
    QMutexLocker locker(&lock_);
    return format_;
}

int TqvDSPPluginList::Process(void* buffer, int length, int capacity) {
    QMutexLocker locker(&lock_);
    // Each item's result becomes the next item's length; with no items, length comes back
    // unchanged.
    for (auto& item : items_) length = item->ProcessPluginSamples(buffer, length, capacity);
    return length;
}

void TqvDSPPluginList::Flush() {
    QMutexLocker locker(&lock_);
    for (auto& item : items_) item->FlushPluginModules();
}

TqvDSPPluginItem* TqvDSPPluginList::Add() {
    QMutexLocker locker(&lock_);
    // The returned pointer stays valid until SetDirectory clears the items or the list is
    // destroyed; the lock does not protect its later use.
    return items_.emplace_back(std::make_unique<TqvDSPPluginItem>()).get();
}

int TqvDSPPluginList::Count() const {
    QMutexLocker locker(&lock_);
    return int(items_.size());
}

TqvDSPPluginItem* TqvDSPPluginList::GetItem(int index) const {
    QMutexLocker locker(&lock_);
    // The pointer is read under the lock, but the caller uses it after the lock is released.
    return index >= 0 && index < int(items_.size()) ? items_[index].get() : nullptr;
}
