// The registry store: writing a settings-sized key in one batch, and reading it back.

#include "platform/registry.h"

#include "testenv.h"

#include <benchmark/benchmark.h>

#include <cstring>

using namespace platform;

namespace {

constexpr int kValues = 700;

// 700 values of the shapes settings use: numbers, texts, binary blocks and reals.
struct Settings {
    // Parallel lists: entry i of names, types and data together form one value.
    QList<QByteArray> names;
    QList<DWORD> types;
    QList<QByteArray> data;
};

const Settings& TheSettings() {
    static const Settings settings = [] {
        Settings s;
        for (int i = 0; i < kValues; ++i) {
            s.names << "OPSetting" + QByteArray::number(i);
            // i % 4 picks the shape: DWORD, text, binary block or 8-byte real.
            switch (i % 4) {
            case 0: {
                // A deterministic 32-bit number that wraps on overflow, stored in host byte order.
                const quint32 number = static_cast<quint32>(i) * 2654435761u;
                s.types << REG_DWORD;
                s.data << QByteArray(reinterpret_cast<const char*>(&number), 4);
                break;
            }
            case 1:
                s.types << REG_SZ;
                // The terminating NUL is part of the stored data.
                s.data << QByteArray("/home/user/Music/Album ") + QByteArray::number(i) + '\0';
                break;
            case 2:
                s.types << REG_BINARY;
                // Blocks of 16 to 214 bytes; since i is 2 mod 4, i % 200 stays at most 198. Every
                // byte equals the low byte of i.
                s.data << QByteArray(16 + i % 200, static_cast<char>(i));
                break;
            default: {
                const double real = i * 0.125;
                s.types << REG_BINARY;
                // A double stored as its 8 raw bytes under REG_BINARY.
                s.data << QByteArray(reinterpret_cast<const char*>(&real), 8);
                break;
            }
            }
        }
        return s;
    }();
    return settings;
}

void OpenBenchStore() {
    // The path is fixed on the first call, so every benchmark opens the same file. Each benchmark
    // closes the store when it ends.
    static const QString file =
        testenv::NewFolder(QStringLiteral("registry-bench")) + QStringLiteral("registry.db");
    OpenRegistryFile(file);
}

void WriteAll(HKEY key) {
    const Settings& s = TheSettings();
    // The batch object stays alive across all 700 writes.
    RegistryBatch batch;
    for (int i = 0; i < kValues; ++i) RegWriteValue(key, s.names[i], s.types[i], s.data[i]);
}

void BM_RegistryWrite700ValuesInOneBatch(benchmark::State& state) {
    OpenBenchStore();
    HKEY key = 0;
    // Creates or opens the bench key under HKEY_CURRENT_USER with full access.
    RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Larkmoor\\QovraPlayer", KEY_ALL_ACCESS, &key);
    for (auto _ : state) WriteAll(key);
    RegCloseKey(key);
    CloseRegistry();
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_RegistryWrite700ValuesInOneBatch)->Unit(benchmark::kMillisecond);

void BM_RegistryRead700ValuesByName(benchmark::State& state) {
    OpenBenchStore();
    HKEY key = 0;
    RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Larkmoor\\QovraPlayer", KEY_ALL_ACCESS, &key);
    // Filled before the loop, so every read finds its value and the writing stays untimed.
    WriteAll(key);
    const Settings& s = TheSettings();
    for (auto _ : state) {
        BYTE buffer[1024];
        for (int i = 0; i < kValues; ++i) {
            DWORD type = 0;
            // size is in-out and reset before each query. 1024 bytes exceed the largest value
            // written, the 214-byte block.
            DWORD size = sizeof buffer;
            RegQueryValueEx(key, s.names[i], &type, buffer, &size);
            benchmark::DoNotOptimize(buffer);
        }
    }
    RegCloseKey(key);
    CloseRegistry();
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_RegistryRead700ValuesByName)->Unit(benchmark::kMillisecond);

void BM_RegistryReadAll700ValuesAtOnce(benchmark::State& state) {
    OpenBenchStore();
    HKEY key = 0;
    RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Larkmoor\\QovraPlayer", KEY_ALL_ACCESS, &key);
    WriteAll(key);
    for (auto _ : state) {
        QList<RegistryValue> values;
        // One call fills values with every value of the key.
        RegReadAllValues(key, &values);
        benchmark::DoNotOptimize(values);
    }
    RegCloseKey(key);
    CloseRegistry();
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_RegistryReadAll700ValuesAtOnce)->Unit(benchmark::kMillisecond);

void BM_RegistryEnumerate700ValuesByIndex(benchmark::State& state) {
    OpenBenchStore();
    HKEY key = 0;
    RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Larkmoor\\QovraPlayer", KEY_ALL_ACCESS, &key);
    WriteAll(key);
    for (auto _ : state) {
        char name[1024];
        BYTE data[1024];
        // Walks indexes from 0 until the call stops returning ERROR_SUCCESS, which ends the loop
        // after the last value.
        for (DWORD index = 0;; ++index) {
            // Both lengths are in-out, so they are reset for every index.
            DWORD nameLength = sizeof name;
            DWORD size = sizeof data;
            if (RegEnumValue(key, index, name, &nameLength, nullptr, data, &size) != ERROR_SUCCESS)
                break;
            benchmark::DoNotOptimize(data);
        }
    }
    RegCloseKey(key);
    CloseRegistry();
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_RegistryEnumerate700ValuesByIndex)->Unit(benchmark::kMillisecond);

} // namespace
