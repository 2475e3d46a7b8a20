// CEnumMediaTypes: IEnumMediaTypes over a CBasePin's GetMediaType proposals, out of sync when the
// pin's type version changes. It holds a reference on the pin, and so on its filter.
#pragma once

#include "base_pin.h"
#include "enum_versioned.h"

struct MediaTypeEnumTraits
{
    using Interface = IEnumMediaTypes;
    using Owner = CBasePin;
    using Item = AM_MEDIA_TYPE *;
    static constexpr LPCSTR kName = "Media type enumerator";

    static CCritSec *Lock(CBasePin *pPin) { return pPin->PinLock(); }
    static LONG Version(CBasePin *pPin) { return pPin->GetMediaTypeVersion(); }
    // A CoTaskMem copy of proposal i; S_FALSE past the last, E_OUTOFMEMORY when no copy is made.
    static HRESULT Get(CBasePin *pPin, ULONG i, AM_MEDIA_TYPE **ppmt);
    static HRESULT Exists(CBasePin *pPin, ULONG i);
    static void Free(AM_MEDIA_TYPE *pmt) { DeleteMediaType(pmt); }
};

using CEnumMediaTypes = CEnumVersioned<MediaTypeEnumTraits>;
