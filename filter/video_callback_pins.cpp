/*
 * Connects the filter's pins to the in-place base classes: the input pin adds one step to
 * connecting, in which the filter reads the bit count and frame duration, and the output pin adds
 * only its constructor.
 */
#include "video_callback_pins.h"

#include "video_callback_filter.h"

CVideoCallbackInputPin::CVideoCallbackInputPin(LPCSTR pObjectName, CVideoCallbackFilter *pFilter,
                                               HRESULT *phr, LPCWSTR pName)
    : CTransInPlaceInputPin(pObjectName, pFilter, phr, pName)
{
}

CVideoCallbackFilter *CVideoCallbackInputPin::Filter() const
{
    // The downcast holds because the constructor accepts only a CVideoCallbackFilter and hands
    // that pointer to the base.
    return static_cast<CVideoCallbackFilter *>(m_pFilter);
}

HRESULT CVideoCallbackInputPin::CompleteConnect(IPin *pReceivePin)
{
    // The base goes first, and its failure returns here, so the filter reads no format values for
    // a connection the base refused.
    RETURN_IF_FAILED(CTransInPlaceInputPin::CompleteConnect(pReceivePin));
    CVideoCallbackFilter *pFilter = Filter();
    pFilter->m_csFilter.AssertHeld();   // the pin lock is the filter's
    // A failure here becomes the pin's result, although the base step has already succeeded.
    return pFilter->CompleteInputConnect();
}

CVideoCallbackOutputPin::CVideoCallbackOutputPin(LPCSTR pObjectName, CVideoCallbackFilter *pFilter,
                                                 HRESULT *phr, LPCWSTR pName)
    : CTransInPlaceOutputPin(pObjectName, pFilter, phr, pName)
{
}
