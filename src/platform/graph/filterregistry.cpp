// Element factories as filters, and their mirror in the registry store.

#include "platform/graph/filterregistry.h"
#include "platform/graph/interfaces.h"

#include "platform/registry.h"

#include <gst/gst.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform::graph {

namespace {

// Stored as the first DWORD of every "FilterData" blob this file writes; MeritOf does not check it
// and reads only the second DWORD.
constexpr DWORD kFilterDataVersion = 2;

// Rank and merit pairs the mapping runs through, in increasing order.
struct Point {
    double rank;
    double merit;
};
// Piecewise-linear mapping between GStreamer rank and merit. The first two segments each add
// 0x8000 merit per rank. The third segment adds 0x4000 per rank, so rank 192 gives 0x600000 + 64 *
// 0x4000 = 0x700000. Ranks above 256 extrapolate along that last segment: rank 300 gives 0x800000
// + 44 * 0x4000 = 0x8B0000.
constexpr Point kPoints[] = {
    {0, MERIT_DO_NOT_USE}, {64, MERIT_UNLIKELY}, {128, MERIT_NORMAL}, {256, MERIT_PREFERRED}};
// Must equal the number of entries in kPoints; both interpolation loops use it as their bound.
constexpr int kPointCount = 4;

// The first matching keyword wins, so a klass naming both "Decoder" and "Sink" counts as a
// decoder. A factory with no klass metadata is tested as an empty string and is rejected.
bool Classify(GstElementFactory* factory, FilterCategory* category) {
    const char* klassText = gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS);
    const QByteArray klass(klassText ? klassText : "");
    if (klass.contains("Decoder"))
        *category = FilterCategory::Decoder;
    else if (klass.contains("Demuxer"))
        *category = FilterCategory::Demuxer;
    else if (klass.contains("Parser"))
        *category = FilterCategory::Parser;
    else if (klass.contains("Sink") && klass.contains("Audio"))
        *category = FilterCategory::AudioRenderer;
    else if (klass.contains("Sink") && klass.contains("Video"))
        *category = FilterCategory::VideoRenderer;
    else if (klass.contains("Source") && (klass.contains("File") || klass.contains("Network")))
        *category = FilterCategory::Source;
    else
        return false; // encoders, effects, test sources, debugging sinks...
    return true;
}

// Each returned factory carries its own reference, which the caller drops with Release. The list
// is empty when GStreamer cannot start.
QList<GstElementFactory*> FilterFactories() {
    QList<GstElementFactory*> result;
    if (!EnsureGStreamer()) return result;
    GList* list = gst_element_factory_list_get_elements(
        GST_ELEMENT_FACTORY_TYPE_DECODER | GST_ELEMENT_FACTORY_TYPE_DEMUXER |
            GST_ELEMENT_FACTORY_TYPE_PARSER | GST_ELEMENT_FACTORY_TYPE_SINK |
            GST_ELEMENT_FACTORY_TYPE_SRC,
        GST_RANK_NONE);
    for (GList* item = list; item; item = item->next) {
        auto* factory = GST_ELEMENT_FACTORY(item->data);
        FilterCategory category;
        if (Classify(factory, &category))
            result.append(GST_ELEMENT_FACTORY(gst_object_ref(factory)));
    }
    // Freeing the list drops only the list's references; the factories kept in result stay alive
    // through the gst_object_ref taken above.
    gst_plugin_feature_list_free(list);
    return result;
}

void Release(const QList<GstElementFactory*>& factories) {
    for (GstElementFactory* factory : factories) gst_object_unref(factory);
}

QString Name(GstElementFactory* factory) {
    return QString::fromUtf8(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)));
}

bool IsLibavDecoder(GstElementFactory* factory) {
    const gchar* plugin = gst_plugin_feature_get_plugin_name(GST_PLUGIN_FEATURE(factory));
    return plugin && std::strcmp(plugin, "libav") == 0 &&
           gst_element_factory_list_is_type(factory, GST_ELEMENT_FACTORY_TYPE_DECODER);
}

// A libav decoder of rank 256 drops to 255, which maps to 0x600000 + 127 * 0x4000 = 0x7FC000, just
// under MERIT_PREFERRED. The rank > 0 test keeps rank 0 at 0 instead of -1.
DWORD DefaultMeritOf(GstElementFactory* factory) {
    int rank = int(gst_plugin_feature_get_rank(GST_PLUGIN_FEATURE(factory)));
    if (IsLibavDecoder(factory) && rank > 0) --rank;
    return MeritFromRank(rank);
}

// Twelve bytes in host byte order: the version, the merit, and a pin count of 0.
QByteArray FilterData(DWORD merit) {
    const DWORD words[3] = {kFilterDataVersion, merit, 0}; // version, merit, no pins
    return QByteArray(reinterpret_cast<const char*>(words), int(sizeof(words)));
}

// The merit is the DWORD at byte offset 4. Values that are not REG_BINARY, or shorter than 8
// bytes, count as having no merit.
std::optional<DWORD> MeritOf(const RegistryValue& value) {
    if (value.type != REG_BINARY || value.data.size() < 8) return std::nullopt;
    DWORD merit = 0;
    std::memcpy(&merit, value.data.constData() + 4, 4);
    return merit;
}

} // namespace

// Takes the first segment whose upper rank is at or above the given rank, or the last segment for
// anything higher. Rank 96 lies in the 64..128 segment and gives 0x400000 + 32 * 0x8000 =
// 0x500000.
DWORD MeritFromRank(int rank) {
    if (rank <= 0) return MERIT_DO_NOT_USE;
    for (int i = 1; i < kPointCount; ++i) {
        const Point& a = kPoints[i - 1];
        const Point& b = kPoints[i];
        if (rank <= b.rank || i == kPointCount - 1) {
            const double merit =
                a.merit + (rank - a.rank) * (b.merit - a.merit) / (b.rank - a.rank);
            // Very large ranks extrapolate past what a DWORD holds, so the rounded value is capped
            // at 0xFFFFFFFF.
            return DWORD(std::min(std::llround(merit), 0xFFFFFFFFLL));
        }
    }
    return MERIT_PREFERRED;
}

// Walks the same segments from the merit side, so 0x700000 gives 128 + 0x100000 * 128 / 0x200000 =
// 192. MERIT_SW_COMPRESSOR and MERIT_DO_NOT_USE both give 0.
int RankFromMerit(DWORD merit) {
    if (merit <= MERIT_DO_NOT_USE) return 0;
    for (int i = 1; i < kPointCount; ++i) {
        const Point& a = kPoints[i - 1];
        const Point& b = kPoints[i];
        if (merit <= b.merit || i == kPointCount - 1) {
            const double rank =
                a.rank + (merit - a.merit) * (b.rank - a.rank) / (b.merit - a.merit);
            return int(std::llround(rank));
        }
    }
    return GST_RANK_PRIMARY;
}

// Returns MERIT_DO_NOT_USE when GStreamer cannot start or no factory has that name; the reference
// returned by find is dropped after use.
DWORD DefaultMerit(const QString& factoryName) {
    if (!EnsureGStreamer()) return MERIT_DO_NOT_USE;
    GstElementFactory* factory = gst_element_factory_find(factoryName.toUtf8().constData());
    if (!factory) return MERIT_DO_NOT_USE;
    const DWORD merit = DefaultMeritOf(factory);
    gst_object_unref(factory);
    return merit;
}

// PublishFilters writes below this key and FilterMerit reads from it, so both always use the same
// path for a CLSID.
QByteArray FilterInstanceKey(const CLSID& clsid) {
    return QByteArrayLiteral("CLSID\\{083863F1-70DE-11d0-BD40-00A0C911CE86}\\Instance\\") +
           GuidToText(clsid).toUtf8();
}

// Placed in the monikers that RenderPin and ConnectVia hand to the graph builder callback.
QString FilterDisplayName(const CLSID& clsid) {
    return QStringLiteral("@device:sw:") + GuidToText(CLSID_LegacyAmFilterCategory) +
           QLatin1Char('\\') + GuidToText(clsid);
}

// Each merit is the stored one when the store has a readable "FilterData", otherwise the
// rank-derived default. The stable sort keeps GStreamer's listing order among equal merits.
QList<FilterInfo> EnumerateFilters() {
    QList<FilterInfo> filters;
    const QList<GstElementFactory*> factories = FilterFactories();
    for (GstElementFactory* factory : factories) {
        FilterInfo info;
        info.factoryName = Name(factory);
        info.clsid = FactoryClsid(info.factoryName);
        info.friendlyName = QString::fromUtf8(
            gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_LONGNAME));
        Classify(factory, &info.category);
        info.merit = FilterMerit(info.clsid).value_or(DefaultMeritOf(factory));
        filters.append(info);
    }
    Release(factories);
    std::stable_sort(filters.begin(), filters.end(),
                     [](const FilterInfo& a, const FilterInfo& b) { return a.merit > b.merit; });
    return filters;
}

// All writes go into one batch: the first failure stops the loop and rolls back everything. If the
// batch commits but cannot be written, the result is ERROR_CANTWRITE.
LONG PublishFilters() {
    const QList<GstElementFactory*> factories = FilterFactories();
    LONG result = ERROR_SUCCESS;
    {
        RegistryBatch batch;
        for (GstElementFactory* factory : factories) {
            const QString name = Name(factory);
            const CLSID clsid = FactoryClsid(name);
            HKEY key = 0;
            result =
                RegCreateKeyEx(HKEY_CLASSES_ROOT, FilterInstanceKey(clsid), KEY_ALL_ACCESS, &key);
            if (result != ERROR_SUCCESS) break;
            const char* longName =
                gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_LONGNAME);
            // Falls back to the factory name when there is no long name. The appended NUL makes
            // the REG_SZ data include its terminator, as does the CLSID text.
            QByteArray friendly(longName ? longName : name.toUtf8().constData());
            friendly.append('\0');
            QByteArray clsidText = GuidToText(clsid).toUtf8();
            clsidText.append('\0');
            RegistryValue existing;
            result = RegWriteValue(key, "FriendlyName", REG_SZ, friendly);
            if (result == ERROR_SUCCESS) result = RegWriteValue(key, "CLSID", REG_SZ, clsidText);
            // "FilterData" is rewritten only when it is missing or unreadable, so a merit edited
            // in the store survives republishing.
            if (result == ERROR_SUCCESS &&
                (RegReadValue(key, "FilterData", &existing) != ERROR_SUCCESS ||
                 !MeritOf(existing))) {
                result = RegWriteValue(key, "FilterData", REG_BINARY,
                                       FilterData(DefaultMeritOf(factory)));
            }
            // The key is closed before the failure check, so a write error does not leave it open.
            RegCloseKey(key);
            if (result != ERROR_SUCCESS) break;
        }
        if (result != ERROR_SUCCESS)
            batch.Rollback();
        else if (!batch.Commit())
            result = ERROR_CANTWRITE;
    }
    Release(factories);
    return result;
}

// Returns nullopt when the instance key is missing, when "FilterData" is missing, or when it is
// too short or not binary.
std::optional<DWORD> FilterMerit(const CLSID& clsid) {
    HKEY key = 0;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, FilterInstanceKey(clsid), KEY_READ, &key) != ERROR_SUCCESS)
        return std::nullopt;
    RegistryValue value;
    const LONG result = RegReadValue(key, "FilterData", &value);
    RegCloseKey(key);
    return result == ERROR_SUCCESS ? MeritOf(value) : std::nullopt;
}

// Only factories with a stored merit are touched; the rest keep their rank. A stored 0x7FC000
// becomes rank 255. The count includes only factories whose rank actually changed.
int ApplyStoredMerits() {
    int changed = 0;
    const QList<GstElementFactory*> factories = FilterFactories();
    for (GstElementFactory* factory : factories) {
        const std::optional<DWORD> merit = FilterMerit(FactoryClsid(Name(factory)));
        if (!merit) continue;
        auto* feature = GST_PLUGIN_FEATURE(factory);
        const guint rank = guint(RankFromMerit(*merit));
        if (gst_plugin_feature_get_rank(feature) != rank) {
            gst_plugin_feature_set_rank(feature, rank);
            ++changed;
        }
    }
    Release(factories);
    return changed;
}

// Stored merits are applied even when publishing failed; the store then holds what it had before
// the rolled-back batch.
LONG SyncFilterRegistry() {
    const LONG result = PublishFilters();
    ApplyStoredMerits();
    return result;
}

// Returns -1 both when GStreamer cannot start and when the factory is unknown.
int FactoryRank(const QString& factoryName) {
    if (!EnsureGStreamer()) return -1;
    GstElementFactory* factory = gst_element_factory_find(factoryName.toUtf8().constData());
    if (!factory) return -1;
    const int rank = int(gst_plugin_feature_get_rank(GST_PLUGIN_FEATURE(factory)));
    gst_object_unref(factory);
    return rank;
}

} // namespace platform::graph
