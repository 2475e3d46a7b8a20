#include "enum_pins.h"

#include "base_pin.h"

HRESULT PinEnumTraits::Exists(CBaseFilter *pFilter, ULONG i)
{
    RETURN_HR_IF(S_FALSE, i >= static_cast<ULONG>(pFilter->GetPinCount()));
    // Below the count a missing pin is one that could not be made.
    return pFilter->GetPin(static_cast<int>(i)) != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT PinEnumTraits::Get(CBaseFilter *pFilter, ULONG i, IPin **ppPin)
{
    *ppPin = nullptr;
    const HRESULT hr = Exists(pFilter, i);
    if (hr != S_OK)
        return hr;
    CBasePin *pPin = pFilter->GetPin(static_cast<int>(i));
    *ppPin = pPin;
    pPin->AddRef();
    return S_OK;
}
