// CEnumMediaTypes: IEnumMediaTypes over a CBasePin's GetMediaType proposals. It holds a reference
// on the pin (and so on its filter) and goes out of sync when the pin's type version changes. One
// enumerator is used by one thread at a time.
#pragma once

#include "base_pin.h"
#include "comptr.h"

class CEnumMediaTypes : public CUnknown, public IEnumMediaTypes
{
public:
    CEnumMediaTypes(CBasePin *pPin, ULONG iPosition = 0);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void **ppv) override;

    // IEnumMediaTypes
    STDMETHODIMP Next(ULONG cMediaTypes, AM_MEDIA_TYPE **ppMediaTypes, ULONG *pcFetched) override;
    STDMETHODIMP Skip(ULONG cMediaTypes) override;
    STDMETHODIMP Reset() override;
    STDMETHODIMP Clone(IEnumMediaTypes **ppEnum) override;

private:
    const ComPtr<CBasePin> m_pPin;
    LONG m_Version;
    ULONG m_Position;
};
