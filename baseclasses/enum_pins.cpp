/*
 * Gives the pin enumerator a filter's pins by index, each with a reference the receiver must
 * release.
 */
#include "enum_pins.h"

#include "base_pin.h"

bool PinEnumTraits::Exists(CBaseFilter *pFilter, ULONG i)
{
    // The count is tested first, so GetPin is asked only for indexes below it.
    return i < static_cast<ULONG>(pFilter->GetPinCount()) && pFilter->GetPin(static_cast<int>(i)) != nullptr;
}

HRESULT PinEnumTraits::Get(CBaseFilter *pFilter, ULONG i, IPin **ppPin)
{
    *ppPin = nullptr;
    RETURN_HR_IF(S_FALSE, !Exists(pFilter, i));
    CBasePin *pPin = pFilter->GetPin(static_cast<int>(i));
    *ppPin = pPin;
    pPin->AddRef();
    return S_OK;
}
