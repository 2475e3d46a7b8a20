#include "base_pin.h"

#include "enum_media_types.h"
#include "hresult.h"

#include <strsafe.h>

#include <initializer_list>
#include <utility>

namespace
{
const QiEntry kPinInterfaces[] = {
    QiEntryOf<CBasePin, IPin>(),
    QiEntryOf<CBasePin, IQualityControl>(),
};

// A type that leaves the major type, subtype or format type open is a pattern, not a proposal.
bool IsPartiallySpecified(const AM_MEDIA_TYPE &mt)
{
    // Video with the subtype left at GUID_NULL is partial, for example, and then serves as a
    // filter over enumerated types.
    return IsEqualGUID(mt.majortype, GUID_NULL) || IsEqualGUID(mt.subtype, GUID_NULL) ||
           IsEqualGUID(mt.formattype, GUID_NULL);
}

// A pin's answer to a full type it is offered: a plain refusal (E_FAIL, E_INVALIDARG or a success
// other than S_OK) reads as VFW_E_TYPE_NOT_ACCEPTED; a particular failure is kept.
HRESULT TypeVerdict(HRESULT hrCheck)
{
    if (hrCheck == S_OK)
        return S_OK;
    // So S_FALSE from CheckMediaType becomes VFW_E_TYPE_NOT_ACCEPTED, while E_OUTOFMEMORY passes
    // through.
    const bool bPlain = SUCCEEDED(hrCheck) || hrCheck == E_FAIL || hrCheck == E_INVALIDARG;
    return bPlain ? VFW_E_TYPE_NOT_ACCEPTED : hrCheck;
}

// Failures that say only "not this type"; anything else is worth reporting over them.
bool IsPlainRefusal(HRESULT hr)
{
    return hr == E_FAIL || hr == E_INVALIDARG || hr == VFW_E_TYPE_NOT_ACCEPTED || hr == S_FALSE;
}
}   // namespace

CBasePin::CBasePin(LPCSTR pObjectName, CBaseFilter *pFilter, CCritSec *pLock, HRESULT *, LPCWSTR pName,
                   PIN_DIRECTION dir, LPCWSTR pId)
    : CUnknown(pObjectName, nullptr), m_pFilter(pFilter), m_pLock(pLock), m_dir(dir)
{
    // Names longer than the interfaces can carry are cut, never overrun.
    if (pName != nullptr)
        StringCchCopyW(m_wszName, MAX_PIN_NAME, pName);
    // Without an id the name, already cut to length, takes its place, and FindPin then finds the
    // pin by its name.
    StringCchCopyW(m_wszId, MAX_PIN_NAME, pId != nullptr ? pId : m_wszName);
}

CBasePin::~CBasePin() = default;

STDMETHODIMP CBasePin::NonDelegatingQueryInterface(REFIID riid, void **ppv)
{
    const HRESULT hr = QueryFromTable(this, kPinInterfaces, riid, ppv);
    return hr == E_NOINTERFACE ? CUnknown::NonDelegatingQueryInterface(riid, ppv) : hr;
}

STDMETHODIMP_(ULONG) CBasePin::NonDelegatingAddRef()
{
    // A pin has no lifetime of its own: its references count on the filter that owns it, so
    // whoever holds a pin keeps the filter alive. A counted reference from the filter to its own
    // pin would therefore keep the filter from going away.
    return m_pFilter->AddRef();
}

STDMETHODIMP_(ULONG) CBasePin::NonDelegatingRelease()
{
    return m_pFilter->Release();
}

// IPin

STDMETHODIMP CBasePin::Connect(IPin *pReceivePin, const AM_MEDIA_TYPE *pmt)
{
    RETURN_HR_IF(E_POINTER, pReceivePin == nullptr);
    CAutoLock lock(m_pLock);
    RETURN_HR_IF(VFW_E_ALREADY_CONNECTED, IsConnected());
    RETURN_HR_IF(VFW_E_NOT_STOPPED, !IsStopped());
    // No type given means that the pins may agree on whatever one of them proposes.
    if (pmt == nullptr)
        return AgreeMediaType(pReceivePin, nullptr);
    CMediaType mt;
    RETURN_IF_FAILED(mt.Set(*pmt));
    return AgreeMediaType(pReceivePin, &mt);
}

HRESULT CBasePin::AgreeMediaType(IPin *pReceivePin, const CMediaType *pmt)
{
    // A full type is tried once and its result is final; no proposals are enumerated after it.
    if (pmt != nullptr && !IsPartiallySpecified(*pmt))
        return AttemptConnection(pReceivePin, pmt);

    // The receiver's proposals first, then ours.
    HRESULT hrFailure = VFW_E_NO_ACCEPTABLE_TYPES;
    for (IPin *pSource : {pReceivePin, static_cast<IPin *>(this)})
    {
        ComPtr<IEnumMediaTypes> types;
        if (FAILED(pSource->EnumMediaTypes(types.Put())) || !types)
            continue;
        const HRESULT hr = TryMediaTypes(pReceivePin, pmt, types.Get());
        if (SUCCEEDED(hr))
            return S_OK;
        // Only the initial value is replaced, so a particular failure from the receiver's list is
        // not hidden by one from ours.
        if (!IsPlainRefusal(hr) && hr != VFW_E_NO_ACCEPTABLE_TYPES && hrFailure == VFW_E_NO_ACCEPTABLE_TYPES)
            hrFailure = hr;
    }
    return hrFailure;
}

HRESULT CBasePin::TryMediaTypes(IPin *pReceivePin, const CMediaType *pmt, IEnumMediaTypes *pEnum)
{
    HRESULT hrFailure = VFW_E_NO_ACCEPTABLE_TYPES;
    for (;;)
    {
        AM_MEDIA_TYPE *pRaw = nullptr;
        ULONG fetched = 0;
        // Whatever is not S_OK with one item counts as the end of the list, an enumerator's error
        // included.
        if (pEnum->Next(1, &pRaw, &fetched) != S_OK || fetched != 1)
            return hrFailure;
        MediaTypePtr proposal(pRaw);
        if (proposal == nullptr)
            continue;
        CMediaType candidate;
        if (FAILED(candidate.Set(*proposal)))
            return E_OUTOFMEMORY;
        // A partial type narrows the proposals; those that do not fit it are never offered to the
        // receiver.
        if (pmt != nullptr && !candidate.MatchesPartial(pmt))
            continue;
        const HRESULT hr = AttemptConnection(pReceivePin, &candidate);
        if (SUCCEEDED(hr))
            return S_OK;
        // The first particular failure is kept. If three proposals end in E_FAIL,
        // VFW_E_NO_ALLOCATOR and E_OUTOFMEMORY, the caller gets VFW_E_NO_ALLOCATOR.
        if (!IsPlainRefusal(hr) && hrFailure == VFW_E_NO_ACCEPTABLE_TYPES)
            hrFailure = hr;
    }
}

HRESULT CBasePin::AttemptConnection(IPin *pReceivePin, const CMediaType *pmt)
{
    HRESULT hr = CheckConnect(pReceivePin);
    if (FAILED(hr))
    {
        // An override of CheckConnect may already hold something, as CBaseOutputPin does with
        // m_pInputPin, so BreakConnect runs although no peer is stored yet.
        BreakConnect();
        return hr;
    }
    hr = TypeVerdict(CheckMediaType(pmt));
    if (hr != S_OK)
    {
        BreakConnect();
        return hr;
    }
    // Stored before the remaining steps so that ConnectedTo already names the peer while the hooks
    // and the receiver do their part.
    SetConnected(pReceivePin);
    hr = SetMediaType(pmt);
    if (SUCCEEDED(hr))
    {
        // The receiver has to accept before CompleteConnect, because that hook may negotiate with
        // it, as CBaseOutputPin does over the allocator.
        hr = pReceivePin->ReceiveConnection(this, pmt);
        if (SUCCEEDED(hr))
        {
            hr = CompleteConnect(pReceivePin);
            if (SUCCEEDED(hr))
                return S_OK;
            // The receiver already took the connection: undo its end too.
            pReceivePin->Disconnect();
        }
    }
    // Here the peer is gone by the time BreakConnect runs, whereas Disconnect calls it with the
    // peer still stored. An override has to cope with both.
    DropConnection();
    BreakConnect();
    return FAILED(hr) ? hr : VFW_E_TYPE_NOT_ACCEPTED;
}

void CBasePin::SetConnected(IPin *pPin)
{
    // The new reference is taken before the lock too, so that under it only two pointers change
    // places.
    ComPtr<IPin> previous(pPin);
    {
        CAutoLock lock(&m_csConnected);
        std::swap(previous, m_pConnected);
    }
    // The old peer is released outside the lock.
}

void CBasePin::DropConnection()
{
    SetConnected(nullptr);
    CMediaType none;
    CAutoLock lock(&m_csConnected);
    m_mt.Swap(none);   // the old type is freed outside the lock
}

STDMETHODIMP CBasePin::ReceiveConnection(IPin *pConnector, const AM_MEDIA_TYPE *pmt)
{
    RETURN_HR_IF(E_POINTER, pConnector == nullptr || pmt == nullptr);
    CAutoLock lock(m_pLock);
    RETURN_HR_IF(VFW_E_ALREADY_CONNECTED, IsConnected());
    RETURN_HR_IF(VFW_E_NOT_STOPPED, !IsStopped());
    CMediaType mt;
    RETURN_IF_FAILED(mt.Set(*pmt));

    // The same steps as in AttemptConnection, seen from the receiving end. On failure only this
    // end is undone; the connector sees the error and cleans up its own.
    HRESULT hr = CheckConnect(pConnector);
    if (FAILED(hr))
    {
        BreakConnect();
        return hr;
    }
    hr = TypeVerdict(CheckMediaType(&mt));
    if (hr != S_OK)
    {
        BreakConnect();
        return hr;
    }
    SetConnected(pConnector);
    hr = SetMediaType(&mt);
    if (SUCCEEDED(hr))
        hr = CompleteConnect(pConnector);
    if (FAILED(hr))
    {
        DropConnection();
        BreakConnect();
        return hr;
    }
    return S_OK;
}

STDMETHODIMP CBasePin::Disconnect()
{
    CAutoLock lock(m_pLock);
    RETURN_HR_IF(VFW_E_NOT_STOPPED, !IsStopped());
    RETURN_HR_IF(S_FALSE, !IsConnected());
    RETURN_IF_FAILED(BreakConnect());
    DropConnection();
    return S_OK;
}

STDMETHODIMP CBasePin::ConnectedTo(IPin **pPin)
{
    RETURN_HR_IF(E_POINTER, pPin == nullptr);
    // Needs only the small lock, so the peer can be asked for while another thread holds the
    // filter lock during a state change.
    CAutoLock lock(&m_csConnected);
    m_pConnected.CopyTo(pPin);
    RETURN_HR_IF(VFW_E_NOT_CONNECTED, !m_pConnected);
    return S_OK;
}

HRESULT CBasePin::CopyConnectionType(CMediaType *pmt) const
{
    RETURN_HR_IF(E_POINTER, pmt == nullptr);
    CAutoLock lock(&m_csConnected);
    RETURN_HR_IF(VFW_E_NOT_CONNECTED, !m_pConnected);
    return pmt->Set(m_mt);
}

STDMETHODIMP CBasePin::ConnectionMediaType(AM_MEDIA_TYPE *pmt)
{
    RETURN_HR_IF(E_POINTER, pmt == nullptr);
    *pmt = AM_MEDIA_TYPE{};
    // The leaf lock only: a Stop may hold the filter lock while it waits for the streaming thread
    // that asks (a callback run inside the frame step).
    CAutoLock lock(&m_csConnected);
    RETURN_HR_IF(VFW_E_NOT_CONNECTED, !m_pConnected);
    return CopyMediaType(pmt, &m_mt);
}

STDMETHODIMP CBasePin::QueryPinInfo(PIN_INFO *pInfo)
{
    RETURN_HR_IF(E_POINTER, pInfo == nullptr);
    pInfo->pFilter = m_pFilter;
    // The caller receives a counted reference in pInfo and has to release it.
    m_pFilter->AddRef();
    pInfo->dir = m_dir;
    StringCchCopyW(pInfo->achName, MAX_PIN_NAME, m_wszName);
    return S_OK;
}

STDMETHODIMP CBasePin::QueryDirection(PIN_DIRECTION *pPinDir)
{
    RETURN_HR_IF(E_POINTER, pPinDir == nullptr);
    *pPinDir = m_dir;
    return S_OK;
}

STDMETHODIMP CBasePin::QueryId(LPWSTR *Id)
{
    RETURN_HR_IF(E_POINTER, Id == nullptr);
    *Id = nullptr;
    // Counts the terminator: the id "In" takes (2 + 1) * 2 = 6 bytes. The caller frees the copy
    // with CoTaskMemFree.
    const size_t cb = (lstrlenW(m_wszId) + 1) * sizeof(WCHAR);
    auto *pCopy = static_cast<LPWSTR>(CoTaskMemAlloc(cb));
    RETURN_HR_IF(E_OUTOFMEMORY, pCopy == nullptr);
    CopyMemory(pCopy, m_wszId, cb);
    *Id = pCopy;
    return S_OK;
}

STDMETHODIMP CBasePin::QueryAccept(const AM_MEDIA_TYPE *pmt)
{
    RETURN_HR_IF(E_POINTER, pmt == nullptr);
    CMediaType mt;
    RETURN_IF_FAILED(mt.Set(*pmt));
    // The interface knows only yes (S_OK) and no (S_FALSE).
    return CheckMediaType(&mt) == S_OK ? S_OK : S_FALSE;
}

STDMETHODIMP CBasePin::EnumMediaTypes(IEnumMediaTypes **ppEnum)
{
    RETURN_HR_IF(E_POINTER, ppEnum == nullptr);
    *ppEnum = nullptr;
    auto *pEnum = new (std::nothrow) CEnumMediaTypes(this);
    RETURN_HR_IF(E_OUTOFMEMORY, pEnum == nullptr);
    return pEnum->NonDelegatingQueryInterface(IID_IEnumMediaTypes, reinterpret_cast<void **>(ppEnum));
}

STDMETHODIMP CBasePin::QueryInternalConnections(IPin **, ULONG *)
{
    // E_NOTIMPL: every input pin feeds every output pin.
    return E_NOTIMPL;
}

STDMETHODIMP CBasePin::EndOfStream()
{
    // Accepts the call and does nothing more; sending the end of the stream further is left to
    // derived classes.
    return S_OK;
}

STDMETHODIMP CBasePin::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate)
{
    // Records the segment for this pin only; nothing is forwarded downstream.
    m_tStart = tStart;
    m_tStop = tStop;
    m_dRate = dRate;
    return S_OK;
}

// IQualityControl

STDMETHODIMP CBasePin::Notify(IBaseFilter *, Quality)
{
    return E_NOTIMPL;
}

STDMETHODIMP CBasePin::SetSink(IQualityControl *piqc)
{
    CAutoLock lock(m_pLock);
    m_pQSink = piqc;
    return S_OK;
}

// Connection hooks

HRESULT CBasePin::SetMediaType(const CMediaType *pmt)
{
    RETURN_HR_IF(E_POINTER, pmt == nullptr);
    CAutoLock lock(&m_csConnected);
    return m_mt.Set(*pmt);
}

HRESULT CBasePin::CheckConnect(IPin *pPin)
{
    RETURN_HR_IF(E_POINTER, pPin == nullptr);
    PIN_DIRECTION dir;
    RETURN_IF_FAILED(pPin->QueryDirection(&dir));
    // An input connects only to an output, so a peer with our own direction is refused.
    RETURN_HR_IF(VFW_E_INVALID_DIRECTION, dir == m_dir);
    return S_OK;
}

HRESULT CBasePin::CompleteConnect(IPin *)
{
    return S_OK;
}

HRESULT CBasePin::BreakConnect()
{
    return S_OK;
}

HRESULT CBasePin::GetMediaType(int, CMediaType *)
{
    // A success code, so callers have to compare with S_OK. A pin that keeps this default has no
    // types of its own to propose.
    return VFW_S_NO_MORE_ITEMS;
}

HRESULT CBasePin::Active()
{
    // CBaseFilter calls Active, Inactive and Run with the filter lock held. An override that waits
    // for a streaming thread will hang if that thread needs the same lock.
    return S_OK;
}

HRESULT CBasePin::Inactive()
{
    return S_OK;
}

HRESULT CBasePin::Run(REFERENCE_TIME)
{
    return S_OK;
}
