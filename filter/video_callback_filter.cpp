#include "video_callback_filter.h"

#include "callback/callback_apc.h"
#include "include/zntguids.h"
#include "filter/media_type_compare.h"
#include "filter/video_callback_pins.h"
#include "filter/video_format.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>

namespace
{
constexpr wchar_t kFilterName[] = L"ZANT Video Callback Filter (2.0)";
}

const QiEntry CVideoCallbackFilter::s_qiTable[] = {
    QiEntryOf<CVideoCallbackFilter, IZNXFilterName>(),
    QiEntryOf<CVideoCallbackFilter, ISpecifyPropertyPages>(),
    // One object answers both callback interfaces with the same pointer, and one both information ones.
    QiMemberEntryOf<&CVideoCallbackFilter::m_Callback, IZNTCallback>(),
    QiMemberEntryOf<&CVideoCallbackFilter::m_Callback, IZNTCallback1>(),
    QiMemberEntryOf<&CVideoCallbackFilter::m_Information, IZNXCommon>(),
    QiMemberEntryOf<&CVideoCallbackFilter::m_Information, IZNXCommon1>(),
};

CUnknown *WINAPI CVideoCallbackFilter::CreateInstance(LPUNKNOWN pUnk, HRESULT *phr)
{
    auto *pFilter = new (std::nothrow) CVideoCallbackFilter(pUnk, phr);
    if (pFilter == nullptr && phr != nullptr)
        *phr = E_OUTOFMEMORY;
    return pFilter;
}

CVideoCallbackFilter::CVideoCallbackFilter(LPUNKNOWN pUnk, HRESULT *phr)
    : CTransInPlaceFilter("ZANT Video Callback Filter", pUnk, CLSID_ZNTCallback, phr, true),
      m_Callback(*this), m_Information(*this)
{
    // Without the turn every palette change would be dropped without a word: no filter instead.
    m_hPaletteTurn.Reset(CreateSemaphoreA(nullptr, 1, 1, nullptr));
    if (!m_hPaletteTurn && phr != nullptr && SUCCEEDED(*phr))
    {
        const DWORD error = GetLastError();
        *phr = error != ERROR_SUCCESS ? HRESULT_FROM_WIN32(error) : E_OUTOFMEMORY;
    }
}

CVideoCallbackFilter::~CVideoCallbackFilter()
{
    // A late posted call may outlive the filter; it must not write into it any more. By hand, before
    // the members go: m_rtLastSampleStart is declared after m_pApc and so would go first.
    if (m_pApc)
        m_pApc->DetachStartTime();
}

STDMETHODIMP CVideoCallbackFilter::NonDelegatingQueryInterface(REFIID riid, void **ppv)
{
    const HRESULT hr = QueryFromTable(this, s_qiTable, riid, ppv);
    return hr == E_NOINTERFACE ? CTransInPlaceFilter::NonDelegatingQueryInterface(riid, ppv) : hr;
}

STDMETHODIMP CVideoCallbackFilter::GetFilterName(BSTR *pName)
{
    RETURN_HR_IF(E_POINTER, pName == nullptr);
    *pName = SysAllocString(kFilterName);
    RETURN_HR_IF(E_OUTOFMEMORY, *pName == nullptr);
    return S_OK;
}

STDMETHODIMP CVideoCallbackFilter::GetPages(CAUUID *pPages)
{
    RETURN_HR_IF(E_POINTER, pPages == nullptr);
    pPages->cElems = 1;
    pPages->pElems = static_cast<GUID *>(CoTaskMemAlloc(sizeof(GUID)));
    RETURN_HR_IF(E_OUTOFMEMORY, pPages->pElems == nullptr);
    pPages->pElems[0] = CLSID_ZNTAboutPage;
    return S_OK;
}

HRESULT CVideoCallbackFilter::CreatePins(std::unique_ptr<CTransformInputPin> &pInput,
                                         std::unique_ptr<CTransformOutputPin> &pOutput)
{
    RETURN_IF_FAILED(MakePin<CVideoCallbackInputPin>(pInput, nullptr, this, L"Input"));
    return MakePin<CVideoCallbackOutputPin>(pOutput, nullptr, this, L"Output");
}

HRESULT CVideoCallbackFilter::CheckInputType(const CMediaType *pmtIn)
{
    RETURN_HR_IF(VFW_E_TYPE_NOT_ACCEPTED, pmtIn == nullptr);
    return CheckPictureType(*pmtIn);
}

HRESULT CVideoCallbackFilter::CheckPictureType(const AM_MEDIA_TYPE &mt) const
{
    const HRESULT hr = m_Common.CheckVideoFormat(&mt, VIDFMT_INPUT, FALSE);
    if (hr != S_OK)
        return hr;
    // The format classes leave the picture's size open; the frame step and its callback count in
    // 31 bits, so a wider or taller picture would wrap every size derived from it.
    const VIDEOINFOHEADER *pvi = VideoInfoOf(mt);
    return pvi != nullptr && PictureFitsSizes(pvi->bmiHeader) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CVideoCallbackFilter::CheckTransform(const CMediaType *pmtIn, const CMediaType *pmtOut)
{
    RETURN_HR_IF(E_POINTER, pmtIn == nullptr || pmtOut == nullptr);
    return IsSameMediaType(*pmtIn, *pmtOut) ? S_OK : E_FAIL;
}

HRESULT CVideoCallbackFilter::SetMediaType(PIN_DIRECTION direction, const CMediaType *pmt)
{
    RETURN_HR_IF(E_POINTER, pmt == nullptr);
    // The pin has just stored pmt as its connection type; a refusal below breaks the connection, as
    // does a copy that cannot be made: the pin would read as unconnected while connected.
    RETURN_IF_FAILED(RecordConnectionType(direction, pmt));
    AssertPinsLocked();
    if (direction == PINDIR_INPUT)
    {
        if (m_pOutput != nullptr && m_pOutput->IsConnected())
            return CheckTransform(pmt, &m_pOutput->CurrentMediaType());
        return S_OK;
    }
    {
        // A new output type may come while streaming; the frame step reads m_mtOut under this lock.
        // Copied first: a failed copy leaves the frame step the type it had, never none.
        CMediaType mtOut;
        RETURN_IF_FAILED(mtOut.Set(*pmt));
        CAutoLock lock(&m_csFormats);
        m_mtOut.Swap(mtOut);
    }
    if (m_pInput != nullptr && m_pInput->IsConnected())
        return CheckTransform(&m_pInput->CurrentMediaType(), pmt);
    return S_OK;
}

HRESULT CVideoCallbackFilter::CompleteConnect(PIN_DIRECTION direction, IPin *)
{
    // The input pin runs its own step (CompleteInputConnect); no pin is ever reconnected here.
    if (direction == PINDIR_INPUT)
        return S_OK;
    RETURN_HR_IF(VFW_E_CANNOT_CONNECT, m_pInput == nullptr || !m_pInput->IsConnected());
    AssertPinsLocked();
    const CMediaType &mtOut = m_pOutput->CurrentMediaType();
    RETURN_HR_IF(VFW_E_NO_ACCEPTABLE_TYPES, !IsSameMediaType(m_pInput->CurrentMediaType(), mtOut));
    const VIDEOINFOHEADER *pvi = VideoInfoOf(mtOut);
    m_cbLastFrame = pvi != nullptr ? pvi->bmiHeader.biSizeImage : 0;
    // A size of 0 gives no buffer, and with it no connection.
    m_LastFrame.Allocate(m_cbLastFrame);
    m_pLastFrame = m_LastFrame.Data();
    RETURN_HR_IF(E_OUTOFMEMORY, m_pLastFrame == nullptr);
    return S_OK;
}

HRESULT CVideoCallbackFilter::CompleteInputConnect()
{
    AssertPinsLocked();
    const CMediaType &mtIn = m_pInput->CurrentMediaType();
    // The input palette is not copied into m_OutputPalette: only put_OutputPalette sets that one.
    const VIDEOINFOHEADER *pvi = VideoInfoOf(mtIn);
    if (m_pOutput != nullptr && m_pOutput->IsConnected() &&
        !IsSameMediaType(mtIn, m_pOutput->CurrentMediaType()))
        DisconnectOutput();
    m_wInputBitCount = pvi != nullptr ? pvi->bmiHeader.biBitCount : 0;
    m_rtInputFrameDuration = GetAvgTimePerFrame(&mtIn);
    return S_OK;
}

void CVideoCallbackFilter::DisconnectOutput()
{
    if (m_pOutput == nullptr || !m_pOutput->IsConnected())
        return;
    AssertPinsLocked();
    ComPtr<IPin> pDownstream(m_pOutput->GetConnected());
    // Both ends, so a new input type never meets an old output type downstream. Best effort: a pin
    // that refuses stays as it is, and the input's own disconnection goes on regardless.
    m_pOutput->Disconnect();
    if (pDownstream)
        pDownstream->Disconnect();
}

HRESULT CVideoCallbackFilter::BreakConnect(PIN_DIRECTION direction)
{
    RecordConnectionType(direction, nullptr);
    if (direction == PINDIR_INPUT)
    {
        DisconnectOutput();
        m_wInputBitCount = 0;
        m_rtInputFrameDuration = DEFAULT_FRAME_DURATION;
    }
    // The last-frame buffer stays until the next output connection or the filter's end.
    return S_OK;
}

HRESULT CVideoCallbackFilter::StartStreaming()
{
    {
        CAutoLock lock(&m_csFormats);
        UpdateFlipState();
    }
    m_dRate = 1.0;
    m_rtLastSampleStart = 0;
    m_rtSegmentStart = 0;
    return S_OK;
}
