#include "video_callback_pins.h"

#include "video_callback_filter.h"

CVideoCallbackInputPin::CVideoCallbackInputPin(LPCSTR pObjectName, CVideoCallbackFilter *pFilter,
                                               HRESULT *phr, LPCWSTR pName)
    : CTransInPlaceInputPin(pObjectName, pFilter, phr, pName)
{
}

CVideoCallbackFilter *CVideoCallbackInputPin::Filter() const
{
    return static_cast<CVideoCallbackFilter *>(m_pFilter);
}

HRESULT CVideoCallbackInputPin::CheckMediaType(const CMediaType *pmt)
{
    CVideoCallbackFilter *pFilter = Filter();
    RETURN_IF_FAILED(pFilter->CheckInputType(pmt));
    // A new input type must also suit the filter downstream, which keeps the output's type.
    CBasePin *pOutput = pFilter->GetPin(1);
    if (pOutput != nullptr && pOutput->IsConnected())
        return pOutput->GetConnected()->QueryAccept(pmt);
    return S_OK;
}

HRESULT CVideoCallbackInputPin::CompleteConnect(IPin *pReceivePin)
{
    RETURN_IF_FAILED(CTransInPlaceInputPin::CompleteConnect(pReceivePin));
    return Filter()->CompleteInputConnect();
}

CVideoCallbackOutputPin::CVideoCallbackOutputPin(LPCSTR pObjectName, CVideoCallbackFilter *pFilter,
                                                 HRESULT *phr, LPCWSTR pName)
    : CTransInPlaceOutputPin(pObjectName, pFilter, phr, pName)
{
}

CVideoCallbackFilter *CVideoCallbackOutputPin::Filter() const
{
    return static_cast<CVideoCallbackFilter *>(m_pFilter);
}

HRESULT CVideoCallbackOutputPin::CheckMediaType(const CMediaType *pmt)
{
    CVideoCallbackFilter *pFilter = Filter();
    CBasePin *pInput = pFilter->GetPin(0);
    RETURN_HR_IF(E_INVALIDARG, pInput == nullptr || !pInput->IsConnected());
    // Upstream and the input formats are not asked again: the input's own type is the only choice.
    return pFilter->CheckTransform(&pInput->CurrentMediaType(), pmt);
}
