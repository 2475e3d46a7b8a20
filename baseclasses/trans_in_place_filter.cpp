#include "trans_in_place_filter.h"

#include "comptr.h"
#include "hresult.h"

#include <algorithm>
#include <cstring>

namespace
{
// The larger of each field: enough for both requests.
ALLOCATOR_PROPERTIES Covering(const ALLOCATOR_PROPERTIES &a, const ALLOCATOR_PROPERTIES &b)
{
    // For example, 4 buffers of 1000 bytes against 2 of 4096 give 4 of 4096.
    return {std::max(a.cBuffers, b.cBuffers), std::max(a.cbBuffer, b.cbBuffer),
            std::max(a.cbAlign, b.cbAlign), std::max(a.cbPrefix, b.cbPrefix)};
}

// One smaller field is enough to fail: 3 buffers of 4096 bytes do not cover a request for 4 of
// 1000.
bool Covers(const ALLOCATOR_PROPERTIES &actual, const ALLOCATOR_PROPERTIES &request)
{
    return actual.cBuffers >= request.cBuffers && actual.cbBuffer >= request.cbBuffer &&
           actual.cbAlign >= request.cbAlign && actual.cbPrefix >= request.cbPrefix;
}

// Makes pAllocator meet request, enlarging it if needed (possible only while it is not committed).
HRESULT FitAllocator(IMemAllocator *pAllocator, const ALLOCATOR_PROPERTIES &request)
{
    ALLOCATOR_PROPERTIES current{};
    RETURN_IF_FAILED(pAllocator->GetProperties(&current));
    // SetProperties fails on a committed allocator, so one that is already large enough is
    // accepted without calling it.
    if (Covers(current, request))
        return S_OK;
    ALLOCATOR_PROPERTIES wanted = Covering(current, request);
    ALLOCATOR_PROPERTIES actual{};
    RETURN_IF_FAILED(pAllocator->SetProperties(&wanted, &actual));
    // SetProperties can succeed and still grant less than was asked, so the granted values are
    // checked as well.
    return Covers(actual, wanted) ? S_OK : E_FAIL;
}

// The types offered by the peer of pOtherPin, the filter's pin on the other side. Not under the
// filter lock: a Stop may hold it while it waits for a streaming thread that asks (a callback run
// inside the frame step); the peer is read under the pin's leaf lock only.
HRESULT EnumTypesBeyond(CBasePin *pOtherPin, IEnumMediaTypes **ppEnum)
{
    RETURN_HR_IF(E_POINTER, ppEnum == nullptr);
    *ppEnum = nullptr;
    RETURN_HR_IF(VFW_E_NOT_CONNECTED, pOtherPin == nullptr);
    ComPtr<IPin> peer;
    RETURN_IF_FAILED(pOtherPin->ConnectedTo(peer.Put()));
    return peer->EnumMediaTypes(ppEnum);
}
}   // namespace

CTransInPlaceFilter::CTransInPlaceFilter(LPCSTR pName, IUnknown *pUnk, REFCLSID clsid, HRESULT *,
                                         bool bModifiesData)
    : CTransformFilter(pName, pUnk, clsid), m_bModifiesData(bModifiesData)
{
}

HRESULT CTransInPlaceFilter::CreatePins(std::unique_ptr<CTransformInputPin> &pInput,
                                        std::unique_ptr<CTransformOutputPin> &pOutput)
{
    // A failure here returns with the output slot still empty, and GetPin then keeps neither pin.
    RETURN_IF_FAILED(MakePin<CTransInPlaceInputPin>(pInput, "In-place input pin", this, L"Input"));
    return MakePin<CTransInPlaceOutputPin>(pOutput, "In-place output pin", this, L"Output");
}

// Derived filters that create their own pins derive them from the in-place pin classes.
CTransInPlaceInputPin *CTransInPlaceFilter::InputPin() const
{
    // The cast is not checked at run time, so it rests on that rule. The result is null until
    // GetPin has made the pins.
    return static_cast<CTransInPlaceInputPin *>(m_pInput.get());
}

CTransInPlaceOutputPin *CTransInPlaceFilter::OutputPin() const
{
    return static_cast<CTransInPlaceOutputPin *>(m_pOutput.get());
}

HRESULT CTransInPlaceFilter::GetMediaType(int, CMediaType *)
{
    return E_UNEXPECTED;
}

HRESULT CTransInPlaceFilter::DecideBufferSize(IMemAllocator *pAlloc, ALLOCATOR_PROPERTIES *pProperties)
{
    RETURN_HR_IF(E_POINTER, pAlloc == nullptr || pProperties == nullptr);
    // Copies from the input's buffers must fit the output's.
    IMemAllocator *pInputAllocator = m_pInput != nullptr ? m_pInput->PeekAllocator() : nullptr;
    ALLOCATOR_PROPERTIES inputProps{};
    // With pAlloc the input's own allocator nothing is copied, so the request stays. Otherwise a
    // request for 1 buffer of 0 bytes beside an input allocator of 3 buffers of 8192 becomes 3 of
    // 8192.
    if (pInputAllocator != nullptr && pInputAllocator != pAlloc &&
        SUCCEEDED(pInputAllocator->GetProperties(&inputProps)))
        *pProperties = Covering(*pProperties, inputProps);
    // The base raises the size to the output type's sample size where needed and fails if the
    // allocator grants less.
    return CTransformFilter::DecideBufferSize(pAlloc, pProperties);
}

HRESULT CTransInPlaceFilter::CompleteConnect(PIN_DIRECTION dir, IPin *)
{
    if (m_pInput == nullptr || m_pOutput == nullptr || !m_pInput->IsConnected() || !m_pOutput->IsConnected())
        return S_OK;
    AssertPinsLocked();
    if (m_pInput->CurrentMediaType() == m_pOutput->CurrentMediaType())
        return S_OK;
    if (dir == PINDIR_OUTPUT)
        return ReconnectPin(m_pInput.get(), &m_pOutput->CurrentMediaType());
    return ReconnectPin(m_pOutput.get(), &m_pInput->CurrentMediaType());
}

HRESULT CTransInPlaceFilter::ReconnectPin(IPin *pPin, const AM_MEDIA_TYPE *pmt)
{
    const ComPtr<IFilterGraph> graph = Graph();
    RETURN_HR_IF(VFW_E_NOT_IN_GRAPH, !graph);
    ComPtr<IFilterGraph2> graph2;
    if (SUCCEEDED(graph->QueryInterface(IID_IFilterGraph2, graph2.PutVoid())))
        return graph2->ReconnectEx(pPin, pmt);
    return graph->Reconnect(pPin);
}

bool CTransInPlaceFilter::UsingDifferentAllocators() const
{
    // Sharing means that both pins hold the same allocator object, so comparing the pointers is
    // enough. Both pins must exist.
    return m_pInput->PeekAllocator() != m_pOutput->PeekAllocator();
}

HRESULT CTransInPlaceFilter::Receive(IMediaSample *pSample)
{
    // Samples outside the main media stream go on untouched, without Transform or a copy, even
    // when the allocators differ.
    if (m_pInput->SampleProps()->dwStreamId != AM_STREAM_MEDIA)
        return m_pOutput->Deliver(pSample);
    // With one allocator the received buffer is already one that downstream expects, so it is
    // changed and delivered as it is.
    if (!UsingDifferentAllocators())
        return DeliverVerdict(Transform(pSample), pSample);
    ComPtr<IMediaSample> copy;
    RETURN_IF_FAILED(Copy(pSample, copy.Put()));
    return DeliverVerdict(Transform(copy.Get()), copy.Get());
}

HRESULT CTransInPlaceFilter::Transform(IMediaSample *, IMediaSample *)
{
    return E_UNEXPECTED;
}

HRESULT CTransInPlaceFilter::Copy(IMediaSample *pSource, IMediaSample **ppCopy)
{
    *ppCopy = nullptr;
    REFERENCE_TIME tStart = 0;
    REFERENCE_TIME tStop = 0;
    const bool bTimed = SUCCEEDED(pSource->GetTime(&tStart, &tStop));
    ComPtr<IMediaSample> copy;
    RETURN_IF_FAILED(
        m_pOutput->GetDeliveryBuffer(copy.Put(), bTimed ? &tStart : nullptr, bTimed ? &tStop : nullptr, 0));
    const long cbData = pSource->GetActualDataLength();
    RETURN_HR_IF(VFW_E_BUFFER_OVERFLOW, cbData < 0 || cbData > copy->GetSize());
    BYTE *pFrom = nullptr;
    BYTE *pTo = nullptr;
    RETURN_IF_FAILED(pSource->GetPointer(&pFrom));
    RETURN_IF_FAILED(copy->GetPointer(&pTo));
    // A peer that claims a buffer and gives none fails the sample instead of the copy.
    RETURN_HR_IF(E_POINTER, pFrom == nullptr || pTo == nullptr);
    if (cbData > 0)
        std::memcpy(pTo, pFrom, static_cast<size_t>(cbData));
    RETURN_IF_FAILED(copy->SetActualDataLength(cbData));
    RETURN_IF_FAILED(CopySampleProperties(pSource, copy.Get(), true));
    *ppCopy = copy.Detach();
    return S_OK;
}

CTransInPlaceInputPin::CTransInPlaceInputPin(LPCSTR pObjectName, CTransInPlaceFilter *pFilter, HRESULT *phr,
                                             LPCWSTR pName)
    : CTransformInputPin(pObjectName, pFilter, phr, pName), m_pTIPFilter(pFilter)
{
}

STDMETHODIMP CTransInPlaceInputPin::EnumMediaTypes(IEnumMediaTypes **ppEnum)
{
    return EnumTypesBeyond(m_pTIPFilter->OutputPin(), ppEnum);
}

STDMETHODIMP CTransInPlaceInputPin::GetAllocator(IMemAllocator **ppAllocator)
{
    RETURN_HR_IF(E_POINTER, ppAllocator == nullptr);
    *ppAllocator = nullptr;
    CAutoLock lock(m_pLock);
    // Upstream that takes downstream's allocator writes straight into the buffers that go on.
    CTransInPlaceOutputPin *pOutput = m_pTIPFilter->OutputPin();
    if (pOutput != nullptr && pOutput->IsConnected())
    {
        pOutput->PinLock()->AssertHeld();   // both pins' lock is the filter's
        IMemInputPin *pDownstream = pOutput->ConnectedIMemInputPin();
        if (pDownstream != nullptr && SUCCEEDED(pDownstream->GetAllocator(ppAllocator)))
            return S_OK;
    }
    return CTransformInputPin::GetAllocator(ppAllocator);
}

STDMETHODIMP CTransInPlaceInputPin::NotifyAllocator(IMemAllocator *pAllocator, BOOL bReadOnly)
{
    CAutoLock lock(m_pLock);
    RETURN_IF_FAILED(CTransformInputPin::NotifyAllocator(pAllocator, bReadOnly));
    CTransInPlaceOutputPin *pOutput = m_pTIPFilter->OutputPin();
    if (pOutput == nullptr || !pOutput->IsConnected())
        return S_OK;
    pOutput->PinLock()->AssertHeld();   // both pins' lock is the filter's
    // The output's choice depends on this allocator: decide it again.
    ComPtr<IMemAllocator> chosen;
    RETURN_IF_FAILED(pOutput->DecideAllocator(pOutput->ConnectedIMemInputPin(), chosen.Put()));
    pOutput->SetAllocator(chosen.Get());
    return S_OK;
}

HRESULT CTransInPlaceInputPin::CheckMediaType(const CMediaType *pmt)
{
    const HRESULT hr = m_pTIPFilter->CheckInputType(pmt);
    if (hr != S_OK)
        return hr;
    // One reference to the downstream pin: another thread may disconnect the output meanwhile.
    CTransInPlaceOutputPin *pOutput = m_pTIPFilter->OutputPin();
    ComPtr<IPin> downstream;
    if (pOutput == nullptr || FAILED(pOutput->ConnectedTo(downstream.Put())))
        return S_OK;
    return downstream->QueryAccept(pmt);
}

CTransInPlaceOutputPin::CTransInPlaceOutputPin(LPCSTR pObjectName, CTransInPlaceFilter *pFilter, HRESULT *phr,
                                               LPCWSTR pName)
    : CTransformOutputPin(pObjectName, pFilter, phr, pName), m_pTIPFilter(pFilter)
{
}

STDMETHODIMP CTransInPlaceOutputPin::EnumMediaTypes(IEnumMediaTypes **ppEnum)
{
    return EnumTypesBeyond(m_pTIPFilter->InputPin(), ppEnum);
}

HRESULT CTransInPlaceOutputPin::DecideAllocator(IMemInputPin *pPin, IMemAllocator **ppAlloc)
{
    RETURN_HR_IF(E_POINTER, pPin == nullptr || ppAlloc == nullptr);
    *ppAlloc = nullptr;
    ALLOCATOR_PROPERTIES request{};
    pPin->GetAllocatorRequirements(&request);   // optional: none leaves the request empty
    // An empty request has alignment 0, which becomes 1, meaning no constraint on the address.
    request.cbAlign = std::max(request.cbAlign, 1L);

    CTransInPlaceInputPin *pInput = m_pTIPFilter->InputPin();
    // Null when the input is not connected or has no allocator yet. The copying path is then
    // taken, and the input's NotifyAllocator revisits the choice later.
    IMemAllocator *pShared = pInput != nullptr && pInput->IsConnected() ? pInput->PeekAllocator() : nullptr;
    // Buffers upstream lends read-only must not reach a filter that writes into them.
    const bool bMayShare = pShared != nullptr && !(pInput->IsReadOnly() && m_pTIPFilter->ModifiesData());
    // The allocator is enlarged before downstream hears of it, and its read-only state is passed
    // along. A refusal at either step falls through to copying.
    if (bMayShare && SUCCEEDED(FitAllocator(pShared, request)) &&
        SUCCEEDED(pPin->NotifyAllocator(pShared, pInput->IsReadOnly())))
    {
        *ppAlloc = pShared;
        // The caller receives a reference of its own, as it does from Detach on the copying path.
        pShared->AddRef();
        return S_OK;
    }

    // Copying: a downstream allocator other than the input's.
    ComPtr<IMemAllocator> allocator;
    // Downstream may return the very allocator the input uses, since GetAllocator on the input pin
    // can hand it upstream. Keeping it would make Receive take the in-place path that was just
    // ruled out, so a new one is made.
    if (FAILED(pPin->GetAllocator(allocator.Put())) || allocator.Get() == pShared)
        RETURN_IF_FAILED(InitAllocator(allocator.Put()));
    ALLOCATOR_PROPERTIES props = request;
    RETURN_IF_FAILED(DecideBufferSize(allocator.Get(), &props));
    // FALSE tells downstream that these buffers are not read-only, whatever upstream said about
    // its own.
    RETURN_IF_FAILED(pPin->NotifyAllocator(allocator.Get(), FALSE));
    *ppAlloc = allocator.Detach();
    return S_OK;
}

void CTransInPlaceOutputPin::SetAllocator(IMemAllocator *pAllocator)
{
    m_pAllocator = pAllocator;
}
