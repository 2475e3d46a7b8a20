/*
 * Takes samples from an upstream pin and decides whether they may be processed. GetAllocator and
 * NotifyAllocator settle the allocator while connecting. Receive then asks CheckStreaming, records
 * the sample's properties in m_SampleProps and checks an attached media type, but leaves the data
 * itself to a derived class, which goes on only at S_OK. BeginFlush and EndFlush switch
 * m_bFlushing, through which CheckStreaming turns samples away.
 */
#include "base_input_pin.h"

#include "hresult.h"

namespace
{
const QiEntry kInputPinInterfaces[] = {
    QiEntryOf<CBaseInputPin, IMemInputPin>(),
};
}

CBaseInputPin::CBaseInputPin(LPCSTR pObjectName, CBaseFilter *pFilter, CCritSec *pLock, HRESULT *phr,
                             LPCWSTR pName, LPCWSTR pId)
    : CBasePin(pObjectName, pFilter, pLock, phr, pName, PINDIR_INPUT, pId)
{
}

CBaseInputPin::~CBaseInputPin() = default;

STDMETHODIMP CBaseInputPin::NonDelegatingQueryInterface(REFIID riid, void **ppv)
{
    const HRESULT hr = QueryFromTable(this, kInputPinInterfaces, riid, ppv);
    return hr == E_NOINTERFACE ? CBasePin::NonDelegatingQueryInterface(riid, ppv) : hr;
}

// IMemInputPin

STDMETHODIMP CBaseInputPin::GetAllocator(IMemAllocator **ppAllocator)
{
    RETURN_HR_IF(E_POINTER, ppAllocator == nullptr);
    *ppAllocator = nullptr;
    CAutoLock lock(m_pLock);
    // Created at the first request and kept, so later calls offer the same allocator until
    // NotifyAllocator replaces it or BreakConnect drops it.
    if (!m_pAllocator)
        RETURN_IF_FAILED(CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER,
                                          IID_IMemAllocator, m_pAllocator.PutVoid()));
    return m_pAllocator.CopyTo(ppAllocator);
}

STDMETHODIMP CBaseInputPin::NotifyAllocator(IMemAllocator *pAllocator, BOOL bReadOnly)
{
    RETURN_HR_IF(E_POINTER, pAllocator == nullptr);
    CAutoLock lock(m_pLock);
    // Upstream has the last word: this may be an allocator other than the one GetAllocator
    // offered.
    m_pAllocator = pAllocator;
    m_bReadOnly = bReadOnly;
    return S_OK;
}

STDMETHODIMP CBaseInputPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES *)
{
    // CBaseOutputPin::DecideAllocator ignores this result and carries on with an empty request.
    return E_NOTIMPL;
}

STDMETHODIMP CBaseInputPin::Receive(IMediaSample *pSample)
{
    RETURN_HR_IF(E_POINTER, pSample == nullptr);
    const HRESULT hr = CheckStreaming();
    // S_FALSE, the answer during a flush, is a success code, so a FAILED test would let the sample
    // through.
    if (hr != S_OK)
        return hr;

    // Clearing first keeps the previous sample's flags and pointers from showing through when this
    // one has no IMediaSample2.
    m_SampleProps = AM_SAMPLE2_PROPERTIES{};
    m_SampleProps.cbData = sizeof(m_SampleProps);
    m_SampleProps.dwStreamId = AM_STREAM_MEDIA;
    // Stream ids and the attached type come only through IMediaSample2; a sample without it is
    // plain media data, and its attached type is read the long way.
    ComPtr<IMediaSample2> sample2;
    if (SUCCEEDED(pSample->QueryInterface(IID_IMediaSample2, sample2.PutVoid())))
    {
        if (FAILED(sample2->GetProperties(sizeof(m_SampleProps), reinterpret_cast<BYTE *>(&m_SampleProps))))
        {
            // A failed call may have filled in part of the structure. After the reset the flags
            // are zero, so the type check below is skipped.
            m_SampleProps = AM_SAMPLE2_PROPERTIES{};
            m_SampleProps.dwStreamId = AM_STREAM_MEDIA;
        }
        if ((m_SampleProps.dwSampleFlags & AM_SAMPLE_TYPECHANGED) != 0 && m_SampleProps.pMediaType != nullptr)
        {
            CMediaType attached;
            RETURN_IF_FAILED(attached.Set(*m_SampleProps.pMediaType));
            RETURN_HR_IF(VFW_E_INVALIDMEDIATYPE, CheckMediaType(&attached) != S_OK);
        }
        // The properties point into the sample; nothing of it is kept beyond this call.
        m_SampleProps.pMediaType = nullptr;
        m_SampleProps.pbBuffer = nullptr;
        return S_OK;
    }

    AM_MEDIA_TYPE *pRaw = nullptr;
    if (pSample->GetMediaType(&pRaw) == S_OK)
    {
        // The sample hands out an allocated copy; the owner frees it on the early returns as well.
        MediaTypePtr attachedRaw(pRaw);
        // Set by hand so that SampleProps reports a type change the same way as for a sample with
        // IMediaSample2.
        m_SampleProps.dwSampleFlags |= AM_SAMPLE_TYPECHANGED;
        if (attachedRaw != nullptr)
        {
            CMediaType attached;
            RETURN_IF_FAILED(attached.Set(*attachedRaw));
            RETURN_HR_IF(VFW_E_INVALIDMEDIATYPE, CheckMediaType(&attached) != S_OK);
        }
    }
    return S_OK;
}

STDMETHODIMP CBaseInputPin::ReceiveMultiple(IMediaSample **pSamples, long nSamples, long *nSamplesProcessed)
{
    RETURN_HR_IF(E_POINTER, pSamples == nullptr || nSamplesProcessed == nullptr);
    *nSamplesProcessed = 0;
    HRESULT hr = S_OK;
    for (long i = 0; i < nSamples; ++i)
    {
        hr = Receive(pSamples[i]);
        // The count covers accepted samples only: if the third of five gets S_FALSE, the caller
        // sees 2 processed and S_FALSE. A count of zero returns S_OK.
        if (hr != S_OK)
            break;
        ++*nSamplesProcessed;
    }
    return hr;
}

STDMETHODIMP CBaseInputPin::ReceiveCanBlock()
{
    // The safe answer: downstream of this pin someone may wait.
    return S_OK;
}

// IPin

STDMETHODIMP CBaseInputPin::BeginFlush()
{
    CAutoLock lock(m_pLock);
    m_bFlushing = true;
    return S_OK;
}

STDMETHODIMP CBaseInputPin::EndFlush()
{
    CAutoLock lock(m_pLock);
    m_bFlushing = false;
    return S_OK;
}

HRESULT CBaseInputPin::BreakConnect()
{
    ComPtr<IMemAllocator> allocator = std::move(m_pAllocator);
    // Failed connection attempts come here too, possibly before an allocator was agreed, hence the
    // test.
    if (allocator)
        allocator->Decommit();   // best effort: the allocator goes away with its last user anyway
    m_bReadOnly = FALSE;
    return S_OK;
}

HRESULT CBaseInputPin::Inactive()
{
    // Ends a flush that was still open at the stop; otherwise CheckStreaming would keep answering
    // S_FALSE after the next start.
    m_bFlushing = false;
    RETURN_HR_IF(VFW_E_NO_ALLOCATOR, !m_pAllocator);
    return m_pAllocator->Decommit();
}

HRESULT CBaseInputPin::CheckStreaming()
{
    // The order picks the answer when several conditions hold: a stopped pin in the middle of a
    // flush reports VFW_E_WRONG_STATE, not S_FALSE.
    RETURN_HR_IF(VFW_E_NOT_CONNECTED, !IsConnected());
    RETURN_HR_IF(VFW_E_WRONG_STATE, IsStopped());
    RETURN_HR_IF(S_FALSE, m_bFlushing);
    return S_OK;
}
