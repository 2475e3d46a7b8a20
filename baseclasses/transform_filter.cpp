#include "transform_filter.h"

#include "comptr.h"
#include "hresult.h"
#include "transform_pins.h"

CTransformFilter::CTransformFilter(LPCSTR pName, IUnknown *pUnk, REFCLSID clsid)
    : CBaseFilter(pName, pUnk, &m_csFilter, clsid)
{
}

CTransformFilter::~CTransformFilter() = default;

CBasePin *CTransformFilter::GetPin(int n)
{
    // Made once under the filter lock, then kept for the filter's life and read without it: a
    // caller on the streaming thread must not wait for a state change that waits for that thread.
    if (!m_bPinsMade.load(std::memory_order_acquire))
    {
        CAutoLock lock(&m_csFilter);
        // Checked again under the lock, because another thread may have made the pins since the
        // flag was read.
        if (!m_pInput || !m_pOutput)
        {
            // Built in locals so that half a pair is not kept; after a failure the next call tries
            // again.
            std::unique_ptr<CTransformInputPin> pInput;
            std::unique_ptr<CTransformOutputPin> pOutput;
            if (FAILED(CreatePins(pInput, pOutput)) || !pInput || !pOutput)
                return nullptr;
            m_pInput = std::move(pInput);
            m_pOutput = std::move(pOutput);
        }
        // The release store pairs with the acquire load above: a thread that reads true also sees
        // both pin pointers.
        m_bPinsMade.store(true, std::memory_order_release);
    }
    if (n == 0)
        return m_pInput.get();
    if (n == 1)
        return m_pOutput.get();
    return nullptr;
}

HRESULT CTransformFilter::CreatePins(std::unique_ptr<CTransformInputPin> &pInput,
                                     std::unique_ptr<CTransformOutputPin> &pOutput)
{
    RETURN_IF_FAILED(MakePin<CTransformInputPin>(pInput, "Transform input pin", this, L"Input"));
    return MakePin<CTransformOutputPin>(pOutput, "Transform output pin", this, L"Output");
}

// IMediaFilter

STDMETHODIMP CTransformFilter::Stop()
{
    CAutoLock lock(&m_csFilter);
    if (m_State == State_Stopped)
        return S_OK;
    if (m_pInput == nullptr || !m_pInput->IsConnected() || m_pOutput == nullptr || !m_pOutput->IsConnected())
    {
        m_State = State_Stopped;
        m_bEOSDelivered = false;
        return S_OK;
    }
    // Decommitting the input first releases an upstream thread waiting for a buffer, so the sample
    // in Receive (if any) is the last one before the receive lock is ours.
    m_pInput->PinLock()->AssertHeld();   // the pins' lock is m_csFilter
    m_pOutput->PinLock()->AssertHeld();
    m_pInput->Inactive();   // its failure leaves nothing to undo; the stop goes on
    CAutoReceiveLock receiveLock(this);
    m_pOutput->Inactive();
    const HRESULT hr = StopStreaming();
    if (SUCCEEDED(hr))
    {
        m_State = State_Stopped;
        m_bEOSDelivered = false;
    }
    return hr;
}

STDMETHODIMP CTransformFilter::Pause()
{
    CAutoLock lock(&m_csFilter);
    HRESULT hr = S_OK;
    if (m_State == State_Paused)
    {
        // Nothing changes.
    }
    else if (m_pInput == nullptr || !m_pInput->IsConnected())
    {
        // No input means no data: downstream hears the end of the stream at once.
        if (m_pOutput != nullptr && m_pOutput->IsConnected() && !m_bEOSDelivered)
        {
            m_pOutput->DeliverEndOfStream();
            m_bEOSDelivered = true;
        }
        m_State = State_Paused;
    }
    else if (m_pOutput == nullptr || !m_pOutput->IsConnected())
    {
        m_State = State_Paused;
    }
    else
    {
        if (m_State == State_Stopped)
        {
            CAutoReceiveLock receiveLock(this);
            hr = StartStreaming();
        }
        if (SUCCEEDED(hr))
            hr = CBaseFilter::Pause();
    }
    m_bSampleSkipped = false;
    m_bQualityChanged = false;
    return hr;
}

HRESULT CTransformFilter::Transform(IMediaSample *, IMediaSample *)
{
    // DeliverVerdict returns this error upstream, so a filter that keeps the Receive below must
    // override this form.
    return E_UNEXPECTED;
}

HRESULT CTransformFilter::DecideBufferSize(IMemAllocator *pAllocator, ALLOCATOR_PROPERTIES *pProperties)
{
    RETURN_HR_IF(E_POINTER, pAllocator == nullptr || pProperties == nullptr);
    ALLOCATOR_PROPERTIES request = *pProperties;
    m_pOutput->PinLock()->AssertHeld();   // the pins' lock is m_csFilter
    const CMediaType &mt = m_pOutput->CurrentMediaType();
    if (mt.bFixedSizeSamples && mt.lSampleSize > 0 && static_cast<ULONG>(request.cbBuffer) < mt.lSampleSize)
        request.cbBuffer = static_cast<long>(mt.lSampleSize);
    request.cBuffers = request.cBuffers < 1 ? 1 : request.cBuffers;
    request.cbBuffer = request.cbBuffer < 1 ? 1 : request.cbBuffer;
    request.cbAlign = request.cbAlign < 1 ? 1 : request.cbAlign;
    ALLOCATOR_PROPERTIES actual{};
    RETURN_IF_FAILED(pAllocator->SetProperties(&request, &actual));
    // Smaller buffers than asked for would cut samples short.
    RETURN_HR_IF(E_FAIL, actual.cbBuffer < request.cbBuffer || actual.cBuffers < request.cBuffers);
    *pProperties = actual;
    return S_OK;
}

HRESULT CTransformFilter::GetMediaType(int, CMediaType *)
{
    // This is a success code, so a caller listing types sees the end of the list, not a failure.
    return VFW_S_NO_MORE_ITEMS;
}

HRESULT CTransformFilter::StartStreaming()
{
    return S_OK;
}

HRESULT CTransformFilter::StopStreaming()
{
    return S_OK;
}

HRESULT CTransformFilter::SetMediaType(PIN_DIRECTION, const CMediaType *)
{
    return S_OK;
}

HRESULT CTransformFilter::CheckConnect(PIN_DIRECTION, IPin *)
{
    return S_OK;
}

HRESULT CTransformFilter::BreakConnect(PIN_DIRECTION)
{
    return S_OK;
}

HRESULT CTransformFilter::CompleteConnect(PIN_DIRECTION, IPin *)
{
    return S_OK;
}

HRESULT CTransformFilter::Receive(IMediaSample *pSample)
{
    // SampleProps holds what the input pin's base Receive took from this sample, so that call must
    // come first.
    if (m_pInput->SampleProps()->dwStreamId != AM_STREAM_MEDIA)
        return m_pOutput->Deliver(pSample);
    ComPtr<IMediaSample> output;
    // This can wait for a free buffer while m_csReceive is held, which is why Stop deactivates the
    // input before taking that lock.
    RETURN_IF_FAILED(m_pOutput->GetDeliveryBuffer(output.Put(), nullptr, nullptr, 0));
    // Set before Transform, which may then adjust them. The attached type is left out because it
    // describes the input's format, not the output's.
    RETURN_IF_FAILED(CopySampleProperties(pSample, output.Get(), false));
    return DeliverVerdict(Transform(pSample, output.Get()), output.Get());
}

HRESULT CTransformFilter::DeliverVerdict(HRESULT hrTransform, IMediaSample *pSample)
{
    if (hrTransform == S_OK)
        return m_pOutput->Deliver(pSample);
    // Upstream would read S_FALSE from Receive as a signal to stop sending, so a skipped sample is
    // answered with S_OK.
    if (hrTransform == S_FALSE)
    {
        m_bSampleSkipped = true;
        // The graph hears of skipping once per pause; its failure does not concern upstream.
        if (!m_bQualityChanged.exchange(true))
            NotifyEvent(EC_QUALITY_CHANGE, 0, 0);
        return S_OK;
    }
    // Success codes other than S_OK and S_FALSE also end here, with nothing delivered.
    return hrTransform;
}

HRESULT CTransformFilter::CopySampleProperties(IMediaSample *pSource, IMediaSample *pDest, bool bWithType)
{
    REFERENCE_TIME tStart = 0;
    REFERENCE_TIME tStop = 0;
    // There are three outcomes: both times, a start alone, or none. Each one sets the destination
    // explicitly, since a reused buffer may still carry the times of an earlier sample.
    const HRESULT hrTime = pSource->GetTime(&tStart, &tStop);
    if (hrTime == S_OK)
        RETURN_IF_FAILED(pDest->SetTime(&tStart, &tStop));
    else if (hrTime == VFW_S_NO_STOP_TIME)
        RETURN_IF_FAILED(pDest->SetTime(&tStart, nullptr));
    else
        RETURN_IF_FAILED(pDest->SetTime(nullptr, nullptr));

    LONGLONG mediaStart = 0;
    LONGLONG mediaStop = 0;
    if (pSource->GetMediaTime(&mediaStart, &mediaStop) == S_OK)
        RETURN_IF_FAILED(pDest->SetMediaTime(&mediaStart, &mediaStop));
    else
        RETURN_IF_FAILED(pDest->SetMediaTime(nullptr, nullptr));

    // These queries answer no with S_FALSE, which is also a success code, so they are compared
    // with S_OK.
    RETURN_IF_FAILED(pDest->SetSyncPoint(pSource->IsSyncPoint() == S_OK));
    RETURN_IF_FAILED(pDest->SetDiscontinuity(pSource->IsDiscontinuity() == S_OK));
    RETURN_IF_FAILED(pDest->SetPreroll(pSource->IsPreroll() == S_OK));

    if (bWithType)
    {
        AM_MEDIA_TYPE *pRaw = nullptr;
        if (pSource->GetMediaType(&pRaw) == S_OK)
        {
            // The caller owns the type that GetMediaType returns; this frees it even when
            // SetMediaType fails.
            MediaTypePtr attached(pRaw);
            RETURN_IF_FAILED(pDest->SetMediaType(attached.get()));
        }
    }
    return S_OK;
}

HRESULT CTransformFilter::EndOfStream()
{
    // Receive finishes each sample before it returns, so nothing is waiting to go out first. A
    // filter that queues data must send it before this.
    return m_pOutput->DeliverEndOfStream();
}

HRESULT CTransformFilter::BeginFlush()
{
    // With nothing downstream there is nothing to flush.
    if (m_pOutput == nullptr || !m_pOutput->IsConnected())
        return S_OK;
    return m_pOutput->DeliverBeginFlush();
}

HRESULT CTransformFilter::EndFlush()
{
    if (m_pOutput == nullptr || !m_pOutput->IsConnected())
        return S_OK;
    return m_pOutput->DeliverEndFlush();
}

HRESULT CTransformFilter::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate)
{
    // Without a connected output the segment is dropped and upstream still gets S_OK.
    if (m_pOutput == nullptr || !m_pOutput->IsConnected())
        return S_OK;
    return m_pOutput->DeliverNewSegment(tStart, tStop, dRate);
}
