// The filter's two pins. Connection calls come on application threads under the filter lock.
#pragma once

#include <windows.h>

#include "baseclasses/streams.h"

class CVideoCallbackFilter;

// "Input", id "In": the input formats of the filter, and what the downstream pin takes while the
// output is connected.
class CVideoCallbackInputPin : public CTransInPlaceInputPin
{
public:
    CVideoCallbackInputPin(LPCSTR pObjectName, CVideoCallbackFilter *pFilter, HRESULT *phr, LPCWSTR pName);

    HRESULT CheckMediaType(const CMediaType *pmt) override;
    HRESULT CompleteConnect(IPin *pReceivePin) override;

private:
    CVideoCallbackFilter *Filter() const;
};

// "Output", id "Out": exactly the input connection's type, and only while the input is connected.
class CVideoCallbackOutputPin : public CTransInPlaceOutputPin
{
public:
    CVideoCallbackOutputPin(LPCSTR pObjectName, CVideoCallbackFilter *pFilter, HRESULT *phr, LPCWSTR pName);

    HRESULT CheckMediaType(const CMediaType *pmt) override;

private:
    CVideoCallbackFilter *Filter() const;
};
