// CEnumPins: IEnumPins over a CBaseFilter's pins. It holds a reference on the filter and goes out
// of sync when the filter's pin version changes. One enumerator is used by one thread at a time.
#pragma once

#include "base_filter.h"
#include "comptr.h"

class CEnumPins : public CUnknown, public IEnumPins
{
public:
    // Starts at iPosition (for Clone); a reference on the filter is taken.
    CEnumPins(CBaseFilter *pFilter, ULONG iPosition = 0);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void **ppv) override;

    // IEnumPins
    STDMETHODIMP Next(ULONG cPins, IPin **ppPins, ULONG *pcFetched) override;
    STDMETHODIMP Skip(ULONG cPins) override;
    STDMETHODIMP Reset() override;
    STDMETHODIMP Clone(IEnumPins **ppEnum) override;

private:
    const ComPtr<CBaseFilter> m_pFilter;
    LONG m_Version;
    ULONG m_Position;
};
