/*
 * Reads a pin's proposed media types by index for the enumerator, handing each out as a CoTaskMem
 * copy the receiver must free.
 */
#include "enum_media_types.h"

#include <climits>

bool MediaTypeEnumTraits::Exists(CBasePin *pPin, ULONG i)
{
    CMediaType mt;
    // GetMediaType takes an int, so an index above INT_MAX counts as past the end.
    return i <= static_cast<ULONG>(INT_MAX) && pPin->GetMediaType(static_cast<int>(i), &mt) == S_OK;
}

HRESULT MediaTypeEnumTraits::Get(CBasePin *pPin, ULONG i, AM_MEDIA_TYPE **ppmt)
{
    *ppmt = nullptr;
    CMediaType mt;
    const bool bPast =
        i > static_cast<ULONG>(INT_MAX) || pPin->GetMediaType(static_cast<int>(i), &mt) != S_OK;
    RETURN_HR_IF(S_FALSE, bPast);
    *ppmt = CreateMediaType(&mt);
    RETURN_HR_IF(E_OUTOFMEMORY, *ppmt == nullptr);
    return S_OK;
}
