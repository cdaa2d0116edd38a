/*
 * Turns a filter class into its moniker display name and checks that name against the black list's
 * entries.
 */
#include "playback/filterblacklist.h"

#include "platform/graph/interfaces.h"

using platform::graph::CLSID;

QByteArray FilterMonikerDisplayName(const CLSID& clsid) {
    if (clsid == platform::graph::GUID_NULL) return QByteArray();
    return platform::graph::FilterDisplayName(clsid).toLatin1();
}

HRESULT SelectedFilterVerdict(const QByteArray& displayName, const QList<QByteArray>& blackList) {
    if (displayName.isEmpty()) return S_OK;
    const QByteArray name = displayName.toLower();
    for (const QByteArray& entry : blackList) {
        const qsizetype bar = entry.indexOf('|');
        // A bar at 0 (nothing before "|") or -1 (no "|") skips the entry; an entry "Foo|x" matches
        // any name that contains foo.
        if (bar <= 0) continue;
        if (name.contains(entry.left(bar).toLower())) return E_FAIL;
    }
    return S_OK;
}

HRESULT SelectedFilterVerdict(const CLSID& clsid, const QList<QByteArray>& blackList) {
    return SelectedFilterVerdict(FilterMonikerDisplayName(clsid), blackList);
}
