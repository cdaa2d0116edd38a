// The settings store: the whole catalogue saved (one batch) and loaded (one batch).

#include "app/qvvars.h"
#include "app/settingscatalogue.h"
#include "app/settingsunit.h"
#include "app/settingvars.h"
#include "platform/registry.h"

#include "testenv.h"

#include <benchmark/benchmark.h>

namespace {

// A store of its own with a key that holds every value, and a few renderers.
void PrepareStore() {
    platform::OpenRegistryFile(testenv::NewFolder(QStringLiteral("settingsbench")) +
                               QStringLiteral("registry.db"));
    AudioRendererList.Clear();
    for (int i = 0; i < 4; ++i)
        AudioRendererList.Add(std::make_unique<TDeviceClass>("Device " + QByteArray::number(i),
                                                             QByteArray(64, char('a' + i))));
    OPTAGScriptEx = QStringList(19, QStringLiteral("Title: %title% — Artist: %artist%"));
    SaveSettingsToKey();
}

void BM_SaveSettings(benchmark::State& state) {
    PrepareStore();
    for (auto _ : state) SaveSettingsToKey();
    state.SetItemsProcessed(state.iterations() * SettingWrites().size());
}
BENCHMARK(BM_SaveSettings)->Unit(benchmark::kMillisecond);

void BM_LoadSettings(benchmark::State& state) {
    PrepareStore();
    for (auto _ : state) {
        AudioRendererList.Clear();
        LoadSettingsFromKey();
    }
    state.SetItemsProcessed(state.iterations() * SettingsCatalogue().size());
}
BENCHMARK(BM_LoadSettings)->Unit(benchmark::kMillisecond);

} // namespace
