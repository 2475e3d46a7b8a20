// CEnumPins: IEnumPins over a CBaseFilter's pins, out of sync when the filter's pin version changes.
#pragma once

#include "base_filter.h"
#include "enum_versioned.h"

struct PinEnumTraits
{
    using Interface = IEnumPins;
    using Owner = CBaseFilter;
    using Item = IPin *;
    static constexpr LPCSTR kName = "Pin enumerator";

    // Not the filter lock: enumerating the pins must not wait for a state change.
    static CCritSec *Lock(CBaseFilter *pFilter) { return pFilter->PinListLock(); }
    static LONG Version(CBaseFilter *pFilter) { return pFilter->GetPinVersion(); }
    // Pin i with a reference added; S_FALSE past the last pin, E_OUTOFMEMORY for one not made.
    static HRESULT Get(CBaseFilter *pFilter, ULONG i, IPin **ppPin);
    static HRESULT Exists(CBaseFilter *pFilter, ULONG i);
    static void Free(IPin *pPin) { pPin->Release(); }
};

using CEnumPins = CEnumVersioned<PinEnumTraits>;
