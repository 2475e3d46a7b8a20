#include "enum_media_types.h"

#include <climits>

namespace
{
// Proposal i of the pin: S_OK with it, S_FALSE past the last (or for a position no int holds), or
// E_OUTOFMEMORY when the pin could not make it. Other failures of GetMediaType (a pin that proposes
// nothing in its state) end the list as they always have.
HRESULT ProposalOf(CBasePin *pPin, ULONG i, CMediaType *pmt)
{
    RETURN_HR_IF(S_FALSE, i > static_cast<ULONG>(INT_MAX));
    const HRESULT hr = pPin->GetMediaType(static_cast<int>(i), pmt);
    if (hr == S_OK || hr == E_OUTOFMEMORY)
        return hr;
    return S_FALSE;
}
}   // namespace

HRESULT MediaTypeEnumTraits::Exists(CBasePin *pPin, ULONG i)
{
    CMediaType mt;
    return ProposalOf(pPin, i, &mt);
}

HRESULT MediaTypeEnumTraits::Get(CBasePin *pPin, ULONG i, AM_MEDIA_TYPE **ppmt)
{
    *ppmt = nullptr;
    CMediaType mt;
    const HRESULT hr = ProposalOf(pPin, i, &mt);
    if (hr != S_OK)
        return hr;
    *ppmt = CreateMediaType(&mt);
    RETURN_HR_IF(E_OUTOFMEMORY, *ppmt == nullptr);
    return S_OK;
}
