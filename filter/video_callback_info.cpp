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

const CMediaType &CVideoCallbackFilter::ConnectionRecord(PIN_DIRECTION direction) const
{
    return direction == PINDIR_INPUT ? m_mtInputConnection : m_mtOutputConnection;
}

HRESULT CVideoCallbackFilter::RecordConnectionType(PIN_DIRECTION direction, const CMediaType *pmt)
{
    CMediaType copy;
    if (pmt != nullptr)
        RETURN_IF_FAILED(copy.Set(*pmt));
    CAutoLock lock(&m_csFormats);
    (direction == PINDIR_INPUT ? m_mtInputConnection : m_mtOutputConnection).Swap(copy);
    return S_OK;
}

HRESULT CVideoCallbackFilter::ConnectionTypeOf(PIN_DIRECTION direction, CMediaType *pmt)
{
    CAutoLock lock(&m_csFormats);
    const CMediaType &mt = ConnectionRecord(direction);
    RETURN_HR_IF(VFW_E_NOT_CONNECTED, !mt.IsValid());
    return pmt->Set(mt);
}

bool CVideoCallbackFilter::IsPinConnected(PIN_DIRECTION direction)
{
    CAutoLock lock(&m_csFormats);
    return ConnectionRecord(direction).IsValid();
}

bool CVideoCallbackFilter::ConnectedVideoHeader(PIN_DIRECTION direction, BITMAPINFOHEADER *pbmi)
{
    // Read in place, not from a copy: a copy that failed would make a connected pin read as
    // unconnected.
    CAutoLock lock(&m_csFormats);
    const VIDEOINFOHEADER *pvi = VideoInfoOf(ConnectionRecord(direction));
    if (pvi == nullptr)
        return false;
    *pbmi = pvi->bmiHeader;
    return true;
}
