/*
 * Passes what arrives at a transform filter's two pins on to the filter, adding the lock and the
 * checks each call needs. Samples and end of stream go through the input pin under the receive
 * lock, flushes under the filter lock, and a new segment under neither. Connection hooks run under
 * the filter lock, which both pins use as their pin lock, and reach the filter as well as the base
 * pin. The two sides meet in the type checks: each pin tests a proposed type against a copy of the
 * other pin's connected type, and the output accepts none until the input is connected.
 */
#include "transform_pins.h"

#include "hresult.h"

CTransformInputPin::CTransformInputPin(LPCSTR pObjectName, CTransformFilter *pTransformFilter, HRESULT *phr,
                                       LPCWSTR pName)
    : CBaseInputPin(pObjectName, pTransformFilter, &pTransformFilter->m_csFilter, phr, pName, L"In"),
      m_pTransformFilter(pTransformFilter)
{
}

// IPin

STDMETHODIMP CTransformInputPin::EndOfStream()
{
    // Taken before the check, so that a Stop, which needs the same lock, cannot finish between the
    // check and the filter's work.
    CTransformFilter::CAutoReceiveLock lock(m_pTransformFilter);
    const HRESULT hr = CheckStreaming();
    // Success codes other than S_OK stop here too: the filter does not see this end of stream, and
    // upstream gets the code unchanged.
    if (hr != S_OK)
        return hr;
    return m_pTransformFilter->EndOfStream();
}

STDMETHODIMP CTransformInputPin::BeginFlush()
{
    // The filter lock only: a Receive blocked downstream holds the receive lock until the flush
    // reaches downstream and releases it.
    CAutoLock lock(&m_pTransformFilter->m_csFilter);
    RETURN_HR_IF(VFW_E_NOT_CONNECTED, !IsConnected());
    // The pin's own flush starts before the filter's and, in EndFlush, ends after it, so the
    // filter's flush lies wholly inside the pin's.
    RETURN_IF_FAILED(CBaseInputPin::BeginFlush());
    return m_pTransformFilter->BeginFlush();
}

STDMETHODIMP CTransformInputPin::EndFlush()
{
    CAutoLock lock(&m_pTransformFilter->m_csFilter);
    RETURN_HR_IF(VFW_E_NOT_CONNECTED, !IsConnected());
    // Reverse order of BeginFlush: the filter ends its flush while the pin's is still in force.
    RETURN_IF_FAILED(m_pTransformFilter->EndFlush());
    return CBaseInputPin::EndFlush();
}

STDMETHODIMP CTransformInputPin::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate)
{
    // The base call comes first and its result is dropped; the caller gets the filter's answer
    // alone.
    CBasePin::NewSegment(tStart, tStop, dRate);
    return m_pTransformFilter->NewSegment(tStart, tStop, dRate);
}

// IMemInputPin

STDMETHODIMP CTransformInputPin::Receive(IMediaSample *pSample)
{
    CTransformFilter::CAutoReceiveLock lock(m_pTransformFilter);
    const HRESULT hr = CBaseInputPin::Receive(pSample);
    // An S_FALSE from the base ends the call just as a failure does, before Transform can be
    // reached.
    if (hr != S_OK)
        return hr;
    // With nowhere to deliver, the sample is not worked on either.
    CTransformOutputPin *pOutput = m_pTransformFilter->m_pOutput.get();
    // The slot is read without the filter lock, because the pins never change once they are made.
    // The connection can change, so it is tested for each sample.
    RETURN_HR_IF(VFW_E_NOT_CONNECTED, pOutput == nullptr || !pOutput->IsConnected());
    return m_pTransformFilter->Receive(pSample);
}

HRESULT CTransformInputPin::CheckConnect(IPin *pPin)
{
    AssertFilterLocked();
    // Both must agree, the filter first: its refusal ends the attempt before the base pin is
    // asked.
    RETURN_IF_FAILED(m_pTransformFilter->CheckConnect(PINDIR_INPUT, pPin));
    return CBaseInputPin::CheckConnect(pPin);
}

HRESULT CTransformInputPin::BreakConnect()
{
    AssertFilterLocked();
    m_pTransformFilter->BreakConnect(PINDIR_INPUT);   // the pin's own undoing runs regardless
    return CBaseInputPin::BreakConnect();
}

HRESULT CTransformInputPin::CompleteConnect(IPin *pReceivePin)
{
    AssertFilterLocked();
    // The filter completes its side first; if it fails, the base pin's completion does not run.
    RETURN_IF_FAILED(m_pTransformFilter->CompleteConnect(PINDIR_INPUT, pReceivePin));
    return CBaseInputPin::CompleteConnect(pReceivePin);
}

HRESULT CTransformInputPin::CheckMediaType(const CMediaType *pmt)
{
    const HRESULT hr = m_pTransformFilter->CheckInputType(pmt);
    // S_FALSE is a refusal as well, so it goes back as it is and is not turned into acceptance.
    if (hr != S_OK)
        return hr;
    // One copy of the output's type: another thread may disconnect it meanwhile.
    CTransformOutputPin *pOutput = m_pTransformFilter->m_pOutput.get();
    CMediaType mtOut;
    const HRESULT hrOut = pOutput != nullptr ? pOutput->CopyConnectionType(&mtOut) : VFW_E_NOT_CONNECTED;
    // With no output connected there is nothing to match, so the filter's verdict on the input
    // type is final. Other copy failures are returned, since the pair could not be checked.
    if (hrOut == VFW_E_NOT_CONNECTED)
        return S_OK;
    RETURN_IF_FAILED(hrOut);
    return m_pTransformFilter->CheckTransform(pmt, &mtOut);
}

HRESULT CTransformInputPin::SetMediaType(const CMediaType *pmt)
{
    // The base pin takes the type first; if it fails, the filter is not told of a type the pin did
    // not accept.
    RETURN_IF_FAILED(CBaseInputPin::SetMediaType(pmt));
    AssertFilterLocked();
    return m_pTransformFilter->SetMediaType(PINDIR_INPUT, pmt);
}

CTransformOutputPin::CTransformOutputPin(LPCSTR pObjectName, CTransformFilter *pTransformFilter, HRESULT *phr,
                                         LPCWSTR pName)
    : CBaseOutputPin(pObjectName, pTransformFilter, &pTransformFilter->m_csFilter, phr, pName, L"Out"),
      m_pTransformFilter(pTransformFilter)
{
}

CTransformOutputPin::~CTransformOutputPin() = default;

STDMETHODIMP CTransformOutputPin::NonDelegatingQueryInterface(REFIID riid, void **ppv)
{
    RETURN_HR_IF(E_POINTER, ppv == nullptr);
    if (IsEqualIID(riid, IID_IMediaSeeking) || IsEqualIID(riid, IID_IMediaPosition))
    {
        *ppv = nullptr;
        // Held over both the test and the creation, so that two first queries on different threads
        // share one object.
        CAutoLock lock(&m_csPosition);
        if (m_pPosition == nullptr)
        {
            CTransformInputPin *pInput = m_pTransformFilter->m_pInput.get();
            RETURN_HR_IF(E_NOINTERFACE, pInput == nullptr);
            // GetOwner makes the pin's unknown the outer one, so references to the seeking
            // interfaces count on the pin and keep it alive.
            m_pPosition.reset(new (std::nothrow) CPosPassThru("Position pass-through", GetOwner(), pInput));
            RETURN_HR_IF(E_OUTOFMEMORY, m_pPosition == nullptr);
        }
        // The non-delegating call is needed here: the object's plain QueryInterface goes to its
        // owner, which would lead back into this method.
        return m_pPosition->NonDelegatingQueryInterface(riid, ppv);
    }
    return CBaseOutputPin::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CTransformOutputPin::CheckConnect(IPin *pPin)
{
    AssertFilterLocked();
    RETURN_IF_FAILED(m_pTransformFilter->CheckConnect(PINDIR_OUTPUT, pPin));
    return CBaseOutputPin::CheckConnect(pPin);
}

HRESULT CTransformOutputPin::BreakConnect()
{
    AssertFilterLocked();
    m_pTransformFilter->BreakConnect(PINDIR_OUTPUT);   // the pin's own undoing runs regardless
    return CBaseOutputPin::BreakConnect();
}

HRESULT CTransformOutputPin::CompleteConnect(IPin *pReceivePin)
{
    AssertFilterLocked();
    RETURN_IF_FAILED(m_pTransformFilter->CompleteConnect(PINDIR_OUTPUT, pReceivePin));
    return CBaseOutputPin::CompleteConnect(pReceivePin);
}

HRESULT CTransformOutputPin::DecideBufferSize(IMemAllocator *pAlloc, ALLOCATOR_PROPERTIES *pProp)
{
    AssertFilterLocked();
    return m_pTransformFilter->DecideBufferSize(pAlloc, pProp);
}

HRESULT CTransformOutputPin::CheckMediaType(const CMediaType *pmt)
{
    // One copy of the input's type: another thread may disconnect it meanwhile.
    CTransformInputPin *pInput = m_pTransformFilter->m_pInput.get();
    CMediaType mtIn;
    const HRESULT hrIn = pInput != nullptr ? pInput->CopyConnectionType(&mtIn) : VFW_E_NOT_CONNECTED;
    // Unlike the input's check, which accepts while the output is unconnected, this one refuses:
    // CheckTransform needs an input type to compare with.
    RETURN_HR_IF(E_INVALIDARG, hrIn == VFW_E_NOT_CONNECTED);
    RETURN_IF_FAILED(hrIn);
    return m_pTransformFilter->CheckTransform(&mtIn, pmt);
}

HRESULT CTransformOutputPin::SetMediaType(const CMediaType *pmt)
{
    RETURN_IF_FAILED(CBaseOutputPin::SetMediaType(pmt));
    AssertFilterLocked();
    return m_pTransformFilter->SetMediaType(PINDIR_OUTPUT, pmt);
}

HRESULT CTransformOutputPin::GetMediaType(int iPosition, CMediaType *pmt)
{
    CTransformInputPin *pInput = m_pTransformFilter->m_pInput.get();
    // No position is offered, not even 0, before the input is connected; downstream sees
    // E_UNEXPECTED rather than an end of the list.
    RETURN_HR_IF(E_UNEXPECTED, pInput == nullptr || !pInput->IsConnected());
    return m_pTransformFilter->GetMediaType(iPosition, pmt);
}
