// What CVideoCallbackFilter's information object reads: state, pins and the pins' connection
// types. Client threads; nothing here changes the filter.
#include "video_callback_filter.h"

#include "filter/video_format.h"

HRESULT CVideoCallbackFilter::GetFilterState(FILTER_STATE *pState)
{
    RETURN_HR_IF(E_POINTER, pState == nullptr);
    // An intermediate state is still the state asked for.
    RETURN_IF_FAILED(GetState(INFINITE, pState));
    return S_OK;
}

IPin *CVideoCallbackFilter::PinOf(PIN_DIRECTION direction)
{
    return GetPin(direction == PINDIR_INPUT ? 0 : 1);
}

HRESULT CVideoCallbackFilter::ConnectionTypeOf(PIN_DIRECTION direction, CMediaType *pmt)
{
    // A copy taken under the pin lock: a reconnection on another thread cannot free it meanwhile.
    IPin *pPin = PinOf(direction);
    RETURN_HR_IF(VFW_E_NOT_CONNECTED, pPin == nullptr);
    pmt->Clear();
    return pPin->ConnectionMediaType(pmt);
}

bool CVideoCallbackFilter::ConnectedVideoHeader(PIN_DIRECTION direction, BITMAPINFOHEADER *pbmi)
{
    CMediaType mt;
    if (FAILED(ConnectionTypeOf(direction, &mt)))
        return false;
    const VIDEOINFOHEADER *pvi = VideoInfoOf(mt);
    if (pvi == nullptr)
        return false;
    *pbmi = pvi->bmiHeader;
    return true;
}
