// The main window's service roles: the PCM callback of the audio DSP filter (amplifier, equalizer,
// plug-ins), the graph-builder callback that keeps black-listed filters out of built graphs, and
// the picture resampler it holds while it lives.

#include "audio/QvDSPFilter.h"
#include "mainwindow/mainunit.h"
#include "playback/filterblacklist.h"
#include "utilities/syshelpers.h"

#include <atomic>

using platform::graph::FilterMoniker;
using platform::graph::FilterPtr;
using platform::graph::IAMGraphBuilderCallback;
using platform::graph::IUnknown;

std::uintptr_t ResamplerHandle = 0;
ResamplerContext ResamplerMainContext = nullptr;

namespace {

// Any non-zero value: the resampler is built in, so its "handle" only says that it is loaded.
constexpr std::uintptr_t kBuiltInResampler = 1;

// The byte counts the components take: 0 for values they could not frame, so that they refuse
// them instead of reading a wrapped value.
std::uint8_t SmallCount(DWORD value) {
    return value <= 0xFF ? static_cast<std::uint8_t>(value) : 0;
}

// Forwards to the window until it is destroyed; the graph layer may hold it longer.
class TPCMCallBack final : public IQvDSPFilterPCMCallBack {
public:
    explicit TPCMCallBack(TMainForm* owner) : owner_(owner) {}
    void Detach() { owner_.store(nullptr); }

    HRESULT ProcessBuffer(BYTE* buffer, LONG length, LONG capacity, LONG* newLength,
                          const TDSPStreamFormatRecord* format) override {
        if (TMainForm* owner = owner_.load())
            return owner->ProcessPCMBuffer(buffer, length, capacity, newLength, format);
        if (newLength) *newLength = length;
        return 0;
    }
    HRESULT FormatChanged(const TDSPStreamFormatRecord* format) override {
        TMainForm* owner = owner_.load();
        return owner ? owner->PCMFormatChanged(format) : 0;
    }
    HRESULT Flush() override {
        TMainForm* owner = owner_.load();
        return owner ? owner->PCMFlush() : 0;
    }

private:
    std::atomic<TMainForm*> owner_; // written by the GUI thread, read by the streaming thread
};

class TGraphBuilderCallBack final : public IAMGraphBuilderCallback {
public:
    explicit TGraphBuilderCallBack(TMainForm* owner) : owner_(owner) {}
    void Detach() { owner_ = nullptr; }

    HRESULT SelectedFilter(const FilterMoniker& filter) override {
        return owner_ ? owner_->SelectedFilter(filter) : S_OK;
    }
    HRESULT CreatedFilter(const FilterPtr& filter) override {
        return owner_ ? owner_->CreatedFilter(filter) : S_OK;
    }

private:
    TMainForm* owner_; // graph building and the window's end both run on the GUI thread
};

} // namespace

struct TMainForm::TServiceCallBacks {
    explicit TServiceCallBacks(TMainForm* owner)
        : pcm(std::make_shared<TPCMCallBack>(owner)),
          graphBuilder(std::make_shared<TGraphBuilderCallBack>(owner)) {}
    ~TServiceCallBacks() {
        pcm->Detach();
        graphBuilder->Detach();
    }
    TServiceCallBacks(const TServiceCallBacks&) = delete;
    TServiceCallBacks& operator=(const TServiceCallBacks&) = delete;

    std::shared_ptr<TPCMCallBack> pcm;
    std::shared_ptr<TGraphBuilderCallBack> graphBuilder;
};

std::shared_ptr<IQvDSPFilterPCMCallBack> TMainForm::PCMCallBack() {
    if (!serviceCallBacks_) serviceCallBacks_ = std::make_shared<TServiceCallBacks>(this);
    return serviceCallBacks_->pcm;
}

std::shared_ptr<IAMGraphBuilderCallback> TMainForm::GraphBuilderCallBack() {
    if (!serviceCallBacks_) serviceCallBacks_ = std::make_shared<TServiceCallBacks>(this);
    return serviceCallBacks_->graphBuilder;
}

HRESULT TMainForm::ProcessPCMBuffer(BYTE* buffer, LONG length, LONG capacity, LONG* newLength,
                                    const TDSPStreamFormatRecord* format) {
    LONG result = length;
    if (buffer && format && length > 0) {
        const std::uint8_t bits = SmallCount(format->BitsPerSample);
        const std::uint8_t channels = SmallCount(format->Channels);
        const bool isFloat = format->Float != 0;
        if (Amplify) Amplify->Process(buffer, length, bits, channels, isFloat);
        if (Equalizer) Equalizer->Process(buffer, length, bits, channels, isFloat);
        if (DSPPluginList) result = DSPPluginList->Process(buffer, result, capacity);
    }
    if (newLength) *newLength = result;
    return 0;
}

HRESULT TMainForm::PCMFormatChanged(const TDSPStreamFormatRecord* format) {
    if (format && DSPPluginList) {
        DSPPluginList->SetFormat(static_cast<int>(format->SampleRate),
                                 static_cast<int>(format->BitsPerSample),
                                 static_cast<int>(format->Channels), format->Float != 0);
    }
    return 0;
}

HRESULT TMainForm::PCMFlush() {
    if (DSPPluginList) DSPPluginList->Flush();
    return 0;
}

HRESULT TMainForm::SelectedFilter(const FilterMoniker& filter) {
    return SelectedFilterVerdict(filter.displayName.toLower().toUtf8(), FilterBlackList);
}

HRESULT TMainForm::CreatedFilter(const FilterPtr&) {
    return S_OK;
}

void TMainForm::SetDspFilterCallback(const std::shared_ptr<IUnknown>& dspFilter) {
    const auto control = platform::graph::QueryInterface<IQvDSPFilterControl>(dspFilter);
    if (!control) return;
    control->SetPCMCallback(PCMCallBack());
    control->SetStreamSwitching(1);
    control->SetHideSingleStream(0);
    control->SetReconnectOutput(1);
    control->SetStopUnselectedSource(1);
}

void TMainForm::LoadResampler() {
    if (ResamplerHandle) return;
    ResamplerHandle = kBuiltInResampler;
    ResamplerInit(-1);
    ResamplerMainContext = ResamplerCreateContext();
}

void TMainForm::FreeResampler() {
    if (!ResamplerHandle) return;
    if (ResamplerMainContext) {
        ResamplerDestroyContext(ResamplerMainContext);
        ResamplerMainContext = nullptr;
    }
    ResamplerShutdown();
    ResamplerHandle = 0;
}
