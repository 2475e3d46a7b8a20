#include "enum_pins.h"

#include "base_pin.h"
#include "hresult.h"

namespace
{
const QiEntry kEnumPinsInterfaces[] = {
    QiEntryOf<CEnumPins, IEnumPins>(),
};
}

CEnumPins::CEnumPins(CBaseFilter *pFilter, ULONG iPosition)
    : CUnknown("Pin enumerator", nullptr), m_pFilter(pFilter), m_Version(pFilter->GetPinVersion()),
      m_Position(iPosition)
{
}

STDMETHODIMP CEnumPins::NonDelegatingQueryInterface(REFIID riid, void **ppv)
{
    const HRESULT hr = QueryFromTable(this, kEnumPinsInterfaces, riid, ppv);
    return hr == E_NOINTERFACE ? CUnknown::NonDelegatingQueryInterface(riid, ppv) : hr;
}

STDMETHODIMP CEnumPins::Next(ULONG cPins, IPin **ppPins, ULONG *pcFetched)
{
    RETURN_HR_IF(E_POINTER, ppPins == nullptr);
    RETURN_HR_IF(E_INVALIDARG, pcFetched == nullptr && cPins != 1);
    if (pcFetched != nullptr)
        *pcFetched = 0;
    CAutoLock lock(m_pFilter->FilterLock());
    RETURN_HR_IF(VFW_E_ENUM_OUT_OF_SYNC, m_Version != m_pFilter->GetPinVersion());
    ULONG fetched = 0;
    const int count = m_pFilter->GetPinCount();
    while (fetched < cPins && static_cast<int>(m_Position) < count)
    {
        CBasePin *pPin = m_pFilter->GetPin(static_cast<int>(m_Position));
        if (pPin == nullptr)
            break;
        ++m_Position;
        ppPins[fetched] = pPin;
        pPin->AddRef();
        ++fetched;
    }
    if (pcFetched != nullptr)
        *pcFetched = fetched;
    return fetched == cPins ? S_OK : S_FALSE;
}

STDMETHODIMP CEnumPins::Skip(ULONG cPins)
{
    CAutoLock lock(m_pFilter->FilterLock());
    RETURN_HR_IF(VFW_E_ENUM_OUT_OF_SYNC, m_Version != m_pFilter->GetPinVersion());
    const ULONG count = static_cast<ULONG>(m_pFilter->GetPinCount());
    // A skip past the end is refused whole, as the platform's enumerators do.
    RETURN_HR_IF(S_FALSE, m_Position > count || cPins > count - m_Position);
    m_Position += cPins;
    return S_OK;
}

STDMETHODIMP CEnumPins::Reset()
{
    m_Version = m_pFilter->GetPinVersion();
    m_Position = 0;
    return S_OK;
}

STDMETHODIMP CEnumPins::Clone(IEnumPins **ppEnum)
{
    RETURN_HR_IF(E_POINTER, ppEnum == nullptr);
    *ppEnum = nullptr;
    RETURN_HR_IF(VFW_E_ENUM_OUT_OF_SYNC, m_Version != m_pFilter->GetPinVersion());
    auto *pEnum = new (std::nothrow) CEnumPins(m_pFilter.Get(), m_Position);
    RETURN_HR_IF(E_OUTOFMEMORY, pEnum == nullptr);
    return pEnum->NonDelegatingQueryInterface(IID_IEnumPins, reinterpret_cast<void **>(ppEnum));
}
