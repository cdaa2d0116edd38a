#pragma once
// The filter black list decision of the main window's graph-builder callback: while a graph is
// built automatically, every candidate filter is offered to the callback, and a filter named in the
// black list (FilterBlackList, utilities/syshelpers.h) is skipped. The graph-building thread (the
// GUI thread) calls it.

#include "platform/graph/guids.h"
#include "platform/wintypes.h"

#include <QByteArray>
#include <QList>

// The display name of the moniker of a filter, as the black list's entries name filters:
// "@device:sw:{083863F1-70DE-11D0-BD40-00A0C911CE86}\{CLSID}", the CLSID in braces and upper
// case. Empty for GUID_NULL (a filter without a class has no moniker).
QByteArray FilterMonikerDisplayName(const platform::graph::CLSID& clsid);

// The answer of the graph-builder callback's SelectedFilter for a filter whose moniker has the
// given display name: E_FAIL (skip the filter) when the text before the first "|" of some entry of
// blackList occurs in the display name, letters compared without case; S_OK otherwise. An entry
// without "|" or with nothing before it matches no filter; an empty display name is never skipped.
HRESULT SelectedFilterVerdict(const QByteArray& displayName, const QList<QByteArray>& blackList);

// The same for the filter of class clsid.
HRESULT SelectedFilterVerdict(const platform::graph::CLSID& clsid,
                              const QList<QByteArray>& blackList);
