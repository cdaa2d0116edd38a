#pragma once
// The filter registry: GStreamer element factories seen as DirectShow filters (CLSID, friendly
// name, category, merit), mirrored into the registry store so that the merit the user edits there
// is the one autoplugging obeys.

#include "platform/graph/guids.h"
#include "platform/wintypes.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace platform::graph {

inline constexpr DWORD MERIT_PREFERRED = 0x800000;
inline constexpr DWORD MERIT_NORMAL = 0x600000;
inline constexpr DWORD MERIT_UNLIKELY = 0x400000;
inline constexpr DWORD MERIT_DO_NOT_USE = 0x200000;
inline constexpr DWORD MERIT_SW_COMPRESSOR = 0x100000;
inline constexpr DWORD MERIT_HW_COMPRESSOR = 0x100050;

enum class FilterCategory { Source, Demuxer, Parser, Decoder, AudioRenderer, VideoRenderer };

struct FilterInfo {
    QString factoryName;
    CLSID clsid;
    QString friendlyName; // the factory's long name
    FilterCategory category = FilterCategory::Decoder;
    DWORD merit = 0; // the stored merit when there is one, else the one derived from the rank
};

// Rank to merit: PRIMARY 256 -> MERIT_PREFERRED, SECONDARY 128 -> MERIT_NORMAL, MARGINAL 64 ->
// MERIT_UNLIKELY, NONE 0 -> MERIT_DO_NOT_USE, in proportion between them and above PRIMARY.
DWORD MeritFromRank(int rank);
// The inverse (rounded); merits below MERIT_DO_NOT_USE give rank 0.
int RankFromMerit(DWORD merit);

// The merit a factory starts with: its rank's merit, one rank lower for the large libav decoders
// so that a dedicated decoder of equal rank (mpg123audiodec against avdec_mp3) wins the tie.
DWORD DefaultMerit(const QString& factoryName);

// The factories that act as filters (sources of files and networks, demuxers, parsers, decoders,
// audio and video sinks), highest merit first.
QList<FilterInfo> EnumerateFilters();

// "CLSID\{083863F1-70DE-11d0-BD40-00A0C911CE86}\Instance\{clsid}" below HKEY_CLASSES_ROOT.
QByteArray FilterInstanceKey(const CLSID& clsid);

// Writes every filter into the store in one batch: "FriendlyName" and "CLSID" always,
// "FilterData" (version 2, merit, no pins) only where there is none, so edited merits stay.
// ERROR_SUCCESS or the store's error.
LONG PublishFilters();

// The merit stored in a filter's "FilterData", if any.
std::optional<DWORD> FilterMerit(const CLSID& clsid);

// Gives every factory the rank of its stored merit. The number of factories changed.
int ApplyStoredMerits();

// PublishFilters then ApplyStoredMerits.
LONG SyncFilterRegistry();

// The current rank of a factory, or -1 when there is no such factory.
int FactoryRank(const QString& factoryName);

} // namespace platform::graph
