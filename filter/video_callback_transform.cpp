// The frame step of CVideoCallbackFilter, on the upstream streaming thread under m_csReceive: the
// attached type, row reversal, the callback through the marshaller and its verdict. No heap
// allocation, QueryInterface or string work per frame.
#include "video_callback_filter.h"

#include "callback/callback_apc.h"
#include "filter/row_flip.h"
#include "filter/video_format.h"

#include <algorithm>
#include <cstring>

namespace
{
// What the callback and the copies may touch: the sample's whole buffer. Its data length may be
// shorter (an image size without the last row's padding) while the buffer holds every row.
DWORD BufferBytes(IMediaSample *pSample)
{
    return static_cast<DWORD>(std::max<LONG>(0, pSample->GetSize()));
}

LONG AbsoluteHeight(LONG biHeight)
{
    const LONGLONG height = biHeight < 0 ? -static_cast<LONGLONG>(biHeight) : biHeight;
    return static_cast<LONG>(std::min<LONGLONG>(height, MAXLONG));
}

// What the callback's arguments describe: the image size, or the rows when they take more.
ULONGLONG PictureBytes(const BITMAPINFOHEADER &bmi)
{
    const ULONGLONG rows =
        static_cast<ULONGLONG>(RowStride(bmi)) * static_cast<ULONGLONG>(AbsoluteHeight(bmi.biHeight));
    return std::max<ULONGLONG>(bmi.biSizeImage, rows);
}
}   // namespace

HRESULT CVideoCallbackFilter::Transform(IMediaSample *pSample)
{
    CAutoLock lock(&m_csCallback);
    m_bInTransform = TRUE;
    // Without a callback the frame passes untouched: no type change, reversal or copy.
    const HRESULT hr = m_pUserCallback && m_pApc ? ProcessFrame(pSample) : S_OK;
    m_bInTransform = FALSE;
    return hr;
}

HRESULT CVideoCallbackFilter::ProcessFrame(IMediaSample *pSample)
{
    // The picture as the buffers have it, copied: a client thread may set a new output type at
    // any time, the callback itself among them.
    BITMAPINFOHEADER bmi;
    bool bFlipRows = false;
    // Asked before m_csFormats is taken: no peer code runs under the leaf lock.
    AM_MEDIA_TYPE *pmt = nullptr;
    const bool bAttached = pSample->GetMediaType(&pmt) == S_OK;
    const MediaTypePtr attached(pmt);
    {
        CAutoLock lock(&m_csFormats);
        if (bAttached && attached)
            RETURN_IF_FAILED(FollowAttachedType(*attached));
        const VIDEOINFOHEADER *pvi = VideoInfoOf(m_mtOut);
        RETURN_HR_IF(VFW_E_INVALIDMEDIATYPE, pvi == nullptr);
        bmi = pvi->bmiHeader;
        bFlipRows = m_bFlipRows != FALSE;
    }
    BYTE *pBuffer = nullptr;
    RETURN_IF_FAILED(pSample->GetPointer(&pBuffer));
    // A peer that claims a buffer and gives none: a failed sample, not a picture at address 0.
    RETURN_HR_IF(E_POINTER, pBuffer == nullptr);
    const DWORD cbBuffer = BufferBytes(pSample);
    // The callback is told the picture's size and may read and write all of it. A buffer that
    // cannot hold it never reaches the callback (nor is it reversed); the frame is dropped and the
    // stream goes on.
    if (cbBuffer < PictureBytes(bmi))
    {
        m_bDiscontinuity = TRUE;
        return S_FALSE;
    }
    if (bFlipRows)
        RETURN_IF_FAILED(FlipRows(&bmi, pBuffer, cbBuffer));

    // The allocator whose buffer this is stays alive as long as a late posted call holds the sample.
    IMemAllocator *pBufferOwner =
        UsingDifferentAllocators() ? m_pOutput->PeekAllocator() : m_pInput->PeekAllocator();
    const HRESULT hrVerdict =
        m_pApc->Call(pSample, bmi.biWidth, AbsoluteHeight(bmi.biHeight), bmi.biBitCount,
                     static_cast<LONG>(bmi.biSizeImage), bmi.biHeight < 0 ? 1 : 0, pBufferOwner);
    TakePendingCallback();
    return ApplyVerdict(hrVerdict, pSample, pBuffer, cbBuffer);
}

HRESULT CVideoCallbackFilter::FollowAttachedType(const AM_MEDIA_TYPE &attached)
{
    // A type without a block takes the output connection's (UpdateFlipState). Any other is checked
    // here as the input pin checks it: this is the copy the callback is described by, and a peer may
    // answer the pin with another one than the frame step.
    const bool bHasBlock = attached.pbFormat != nullptr && attached.cbFormat != 0;
    RETURN_HR_IF(VFW_E_INVALIDMEDIATYPE, bHasBlock && CheckPictureType(attached) != S_OK);
    const HRESULT hrCopy = m_mtOut.Set(attached);
    // A failed copy keeps the type m_mtOut held; the frame fails with the copy's error.
    UpdateFlipState();
    return hrCopy;
}

void CVideoCallbackFilter::UpdateFlipState()
{
    // The output connection's type from the filter's own copy: a palette change may replace the
    // pin's while frames stream. Without a connection, or when the copy fails, nothing is reversed.
    if (m_mtOut.Format() == nullptr)
        ConnectionTypeOf(PINDIR_OUTPUT, &m_mtOut);
    const VIDEOINFOHEADER *pviIn = VideoInfoOf(m_mtInputConnection);
    const VIDEOINFOHEADER *pviOut = VideoInfoOf(m_mtOut);
    // The row order is the sign of the height: a type of another height in the same order keeps its rows.
    m_bFlipRows = pviIn != nullptr && pviOut != nullptr &&
                  (pviIn->bmiHeader.biHeight < 0) != (pviOut->bmiHeader.biHeight < 0);
}

HRESULT CVideoCallbackFilter::FlipRows(const BITMAPINFOHEADER *pbmi, BYTE *pBuffer, DWORD cbBuffer)
{
    return FlipRowsInPlace(*pbmi, pBuffer, cbBuffer);
}

void CVideoCallbackFilter::TakePendingCallback()
{
    // A replacement asked for from inside ReceiveProc takes effect now, for the next frame.
    if (!m_bReplacePending)
        return;
    m_pUserCallback = std::move(m_pPendingCallback);
    m_pApc->SetCallback(m_pUserCallback.Get(), &m_rtLastSampleStart);
    m_bReplacePending = FALSE;
}

HRESULT CVideoCallbackFilter::ApplyVerdict(HRESULT hrVerdict, IMediaSample *pSample, BYTE *pBuffer,
                                           DWORD cbBuffer)
{
    // After a type change the picture may be smaller than the kept frame: copy what both hold.
    const DWORD cbCopy = std::min(m_cbLastFrame, cbBuffer);
    switch (hrVerdict)
    {
    case VDCALBK_ERR_OK:
        if (m_pLastFrame != nullptr)
            std::memcpy(m_pLastFrame, pBuffer, cbCopy);
        break;
    case VDCALBK_ERR_DROP:
        m_bDiscontinuity = TRUE;
        return S_FALSE;
    case VDCALBK_ERR_DELIVERLASTFRAME:
        if (m_pLastFrame != nullptr)
            std::memcpy(pBuffer, m_pLastFrame, cbCopy);
        break;
    default:
        // Errors and unknown results go back upstream as they are; nothing is kept or marked.
        return hrVerdict;
    }
    if (m_bDiscontinuity)
        pSample->SetDiscontinuity(TRUE);
    m_bDiscontinuity = FALSE;
    return S_OK;
}
