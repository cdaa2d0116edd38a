/*
 * Defines the constructors of the shared records, which move their byte-array arguments into the
 * fields, and the two global owned lists, which start empty and delete any remaining entries when
 * destroyed at program end.
 */
#include "app/qvvars.h"

#include <utility>

TDeviceClass::TDeviceClass(QByteArray friendlyName, QByteArray moniker)
    : FriendlyName(std::move(friendlyName)), Moniker(std::move(moniker)) {}

TResizeBoxClass::TResizeBoxClass(QByteArray x, QByteArray width, QByteArray y, QByteArray height,
                                 std::int32_t hitCode, QWidget* owner)
    : X(std::move(x)), Width(std::move(width)), Y(std::move(y)), Height(std::move(height)),
      HitCode(hitCode), Owner(owner) {}

TRestrictClass::TRestrictClass(std::int32_t kind, double firstTime, double secondTime)
    : Kind(kind), FirstTime(firstTime), SecondTime(secondTime) {}

TOwnedList<TDeviceClass> AudioRendererList;
TOwnedList<TResizeBoxClass> ResizeBoxList;
