/*
 * Connects to a downstream IMemInputPin, settles the allocator with it and sends samples and
 * stream events on. CheckConnect fetches m_pInputPin, CompleteConnect runs DecideAllocator on it
 * and keeps the result in m_pAllocator, and BreakConnect lets go of both. Active has to commit the
 * allocator before GetDeliveryBuffer can supply samples. Samples travel through m_pInputPin, while
 * end of stream, flushes and new segments use the peer's IPin in m_pConnected.
 */
#include "base_output_pin.h"

#include "hresult.h"

CBaseOutputPin::CBaseOutputPin(LPCSTR pObjectName, CBaseFilter *pFilter, CCritSec *pLock, HRESULT *phr,
                               LPCWSTR pName, LPCWSTR pId)
    : CBasePin(pObjectName, pFilter, pLock, phr, pName, PINDIR_OUTPUT, pId)
{
}

CBaseOutputPin::~CBaseOutputPin() = default;

HRESULT CBaseOutputPin::CheckConnect(IPin *pPin)
{
    // The base check comes first because it rejects a null pin, which the QueryInterface call
    // below could not take.
    RETURN_IF_FAILED(CBasePin::CheckConnect(pPin));
    ComPtr<IMemInputPin> input;
    RETURN_HR_IF(E_NOINTERFACE, FAILED(pPin->QueryInterface(IID_IMemInputPin, input.PutVoid())));
    // Kept from here on, before a media type has been checked, so a later refusal has to go
    // through BreakConnect to release it.
    m_pInputPin = std::move(input);
    return S_OK;
}

HRESULT CBaseOutputPin::CompleteConnect(IPin *)
{
    ComPtr<IMemAllocator> allocator;
    // AttemptConnection gets here only after the receiver took the media type, so DecideBufferSize
    // can work from the agreed type in m_mt.
    RETURN_IF_FAILED(DecideAllocator(m_pInputPin.Get(), allocator.Put()));
    m_pAllocator = std::move(allocator);
    return S_OK;
}

HRESULT CBaseOutputPin::BreakConnect()
{
    ComPtr<IMemAllocator> allocator = std::move(m_pAllocator);
    if (allocator)
        allocator->Decommit();   // best effort: the allocator goes away with its last user anyway
    m_pInputPin = nullptr;
    return S_OK;
}

HRESULT CBaseOutputPin::DecideAllocator(IMemInputPin *pPin, IMemAllocator **ppAlloc)
{
    RETURN_HR_IF(E_POINTER, pPin == nullptr || ppAlloc == nullptr);
    *ppAlloc = nullptr;
    ALLOCATOR_PROPERTIES request{};
    // Requirements are optional: a pin without any leaves the request empty.
    pPin->GetAllocatorRequirements(&request);
    // A pin that answers E_NOTIMPL, as CBaseInputPin does, leaves 0 here; 1 means no alignment
    // constraint.
    if (request.cbAlign == 0)
        request.cbAlign = 1;

    ComPtr<IMemAllocator> allocator;
    HRESULT hr = pPin->GetAllocator(allocator.Put());
    if (SUCCEEDED(hr))
    {
        // DecideBufferSize may change its argument, so it gets a copy and the fallback below
        // starts again from downstream's request.
        ALLOCATOR_PROPERTIES props = request;
        hr = DecideBufferSize(allocator.Get(), &props);
        if (SUCCEEDED(hr))
            hr = pPin->NotifyAllocator(allocator.Get(), FALSE);
        if (SUCCEEDED(hr))
        {
            *ppAlloc = allocator.Detach();
            return S_OK;
        }
    }

    // Reached when downstream has no allocator to offer, or when sizing it or announcing it
    // failed. That earlier error is dropped; failures from here on are final.
    RETURN_IF_FAILED(InitAllocator(allocator.Put()));
    ALLOCATOR_PROPERTIES props = request;
    RETURN_IF_FAILED(DecideBufferSize(allocator.Get(), &props));
    RETURN_IF_FAILED(pPin->NotifyAllocator(allocator.Get(), FALSE));
    *ppAlloc = allocator.Detach();
    return S_OK;
}

HRESULT CBaseOutputPin::InitAllocator(IMemAllocator **ppAlloc)
{
    RETURN_HR_IF(E_POINTER, ppAlloc == nullptr);
    *ppAlloc = nullptr;
    return CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER, IID_IMemAllocator,
                            reinterpret_cast<void **>(ppAlloc));
}

HRESULT CBaseOutputPin::GetDeliveryBuffer(IMediaSample **ppSample, REFERENCE_TIME *pStartTime,
                                          REFERENCE_TIME *pEndTime, DWORD dwFlags)
{
    RETURN_HR_IF(E_POINTER, ppSample == nullptr);
    *ppSample = nullptr;
    RETURN_HR_IF(E_NOINTERFACE, !m_pAllocator);
    // GetBuffer can wait for a free buffer, and the Decommit in Inactive ends that wait. The
    // caller must not hold the filter lock here, since Stop needs it to reach Inactive.
    return m_pAllocator->GetBuffer(ppSample, pStartTime, pEndTime, dwFlags);
}

HRESULT CBaseOutputPin::Deliver(IMediaSample *pSample)
{
    RETURN_HR_IF(VFW_E_NOT_CONNECTED, !m_pInputPin);
    // The receiver's answer is passed back unchanged. S_FALSE counts as success but means that no
    // more samples are wanted, so compare with S_OK.
    return m_pInputPin->Receive(pSample);
}

HRESULT CBaseOutputPin::DeliverEndOfStream()
{
    RETURN_HR_IF(VFW_E_NOT_CONNECTED, !m_pConnected);
    return m_pConnected->EndOfStream();
}

HRESULT CBaseOutputPin::DeliverBeginFlush()
{
    RETURN_HR_IF(VFW_E_NOT_CONNECTED, !m_pConnected);
    return m_pConnected->BeginFlush();
}

HRESULT CBaseOutputPin::DeliverEndFlush()
{
    RETURN_HR_IF(VFW_E_NOT_CONNECTED, !m_pConnected);
    return m_pConnected->EndFlush();
}

HRESULT CBaseOutputPin::DeliverNewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate)
{
    RETURN_HR_IF(VFW_E_NOT_CONNECTED, !m_pConnected);
    // Only passed on: the segment values stored in this pin itself stay as they were.
    return m_pConnected->NewSegment(tStart, tStop, dRate);
}

// IPin

STDMETHODIMP CBaseOutputPin::BeginFlush()
{
    return E_UNEXPECTED;
}

STDMETHODIMP CBaseOutputPin::EndFlush()
{
    return E_UNEXPECTED;
}

STDMETHODIMP CBaseOutputPin::EndOfStream()
{
    return E_UNEXPECTED;
}

HRESULT CBaseOutputPin::Active()
{
    RETURN_HR_IF(VFW_E_NO_ALLOCATOR, !m_pAllocator);
    // Runs under CBaseFilter::Pause. Until the commit, GetBuffer fails.
    return m_pAllocator->Commit();
}

HRESULT CBaseOutputPin::Inactive()
{
    RETURN_HR_IF(VFW_E_NO_ALLOCATOR, !m_pAllocator);
    return m_pAllocator->Decommit();
}
