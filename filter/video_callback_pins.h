// The filter's two pins. Connection calls come on application threads under the filter lock; type
// queries (QueryAccept, a sample's attached type) on any thread without it.
#pragma once

#include <windows.h>

#include "baseclasses/streams.h"

class CVideoCallbackFilter;

// "Input", id "In". The in-place base checks its types: the filter's input formats, and what the
// downstream pin takes while the output is connected.
class CVideoCallbackInputPin : public CTransInPlaceInputPin
{
public:
    CVideoCallbackInputPin(LPCSTR pObjectName, CVideoCallbackFilter *pFilter, HRESULT *phr, LPCWSTR pName);

    HRESULT CompleteConnect(IPin *pReceivePin) override REQUIRES(m_pLock);

private:
    CVideoCallbackFilter *Filter() const;
};

// "Output", id "Out". The transform base checks its types: exactly the input connection's type
// (CheckTransform), and only while the input is connected.
class CVideoCallbackOutputPin : public CTransInPlaceOutputPin
{
public:
    CVideoCallbackOutputPin(LPCSTR pObjectName, CVideoCallbackFilter *pFilter, HRESULT *phr, LPCWSTR pName);
};
