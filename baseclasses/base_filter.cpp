#include "base_filter.h"

#include "base_pin.h"
#include "enum_pins.h"
#include "hresult.h"
#include "unique_handle.h"

#include <strsafe.h>

#include <cwchar>
#include <utility>

namespace
{
// IMediaFilter and IPersist are reached through IBaseFilter, which derives from both; IAMovieSetup
// is a separate base.
const QiEntry kFilterInterfaces[] = {
    QiEntryOf<CBaseFilter, IBaseFilter>(),
    QiEntryOf<CBaseFilter, IMediaFilter, IBaseFilter>(),
    QiEntryOf<CBaseFilter, IPersist, IBaseFilter>(),
    QiEntryOf<CBaseFilter, IAMovieSetup>(),
};
}

CBaseFilter::CBaseFilter(LPCSTR pName, IUnknown *pUnk, CCritSec *pLock, REFCLSID clsid)
    : CUnknown(pName, pUnk), m_clsid(clsid), m_pLock(pLock)
{
}

CBaseFilter::~CBaseFilter() = default;

STDMETHODIMP CBaseFilter::NonDelegatingQueryInterface(REFIID riid, void **ppv)
{
    // Only E_NOINTERFACE passes the request on to the base class; another failure is returned as
    // it is.
    const HRESULT hr = QueryFromTable(this, kFilterInterfaces, riid, ppv);
    return hr == E_NOINTERFACE ? CUnknown::NonDelegatingQueryInterface(riid, ppv) : hr;
}

// IPersist

STDMETHODIMP CBaseFilter::GetClassID(CLSID *pClsID)
{
    RETURN_HR_IF(E_POINTER, pClsID == nullptr);
    *pClsID = m_clsid;
    return S_OK;
}

// IMediaFilter

STDMETHODIMP CBaseFilter::GetState(DWORD, FILTER_STATE *State)
{
    RETURN_HR_IF(E_POINTER, State == nullptr);
    *State = m_State;
    // The timeout goes unused: Stop, Pause and Run store the new state before they return, so
    // there is no transition to wait for.
    return S_OK;
}

STDMETHODIMP CBaseFilter::SetSyncSource(IReferenceClock *pClock)
{
    CAutoLock lock(m_pLock);
    ComPtr<IReferenceClock> previous(pClock);
    {
        CAutoLock membership(&m_csMembership);
        std::swap(previous, m_pClock);
    }
    // The old clock is released outside the leaf lock.
    return S_OK;
}

STDMETHODIMP CBaseFilter::GetSyncSource(IReferenceClock **pClock)
{
    RETURN_HR_IF(E_POINTER, pClock == nullptr);
    CAutoLock membership(&m_csMembership);
    return m_pClock.CopyTo(pClock);
}

STDMETHODIMP CBaseFilter::Stop()
{
    CAutoLock lock(m_pLock);
    HRESULT hr = S_OK;
    if (m_State != State_Stopped)
    {
        // Every pin is deactivated even when one fails; the first failure is reported.
        for (int i = 0; i < GetPinCount(); ++i)
        {
            CBasePin *pPin = GetPin(i);
            if (pPin != nullptr && pPin->IsConnected())
            {
                pPin->PinLock()->AssertHeld();   // the pins' lock is ours
                const HRESULT hrPin = pPin->Inactive();
                if (FAILED(hrPin) && SUCCEEDED(hr))
                    hr = hrPin;
            }
        }
    }
    m_State = State_Stopped;
    return hr;
}

STDMETHODIMP CBaseFilter::Pause()
{
    CAutoLock lock(m_pLock);
    if (m_State == State_Stopped)
    {
        for (int i = 0; i < GetPinCount(); ++i)
        {
            CBasePin *pPin = GetPin(i);
            if (pPin == nullptr || !pPin->IsConnected())
                continue;
            pPin->PinLock()->AssertHeld();   // the pins' lock is ours
            RETURN_IF_FAILED(pPin->Active());
        }
    }
    m_State = State_Paused;
    return S_OK;
}

STDMETHODIMP CBaseFilter::Run(REFERENCE_TIME tStart)
{
    CAutoLock lock(m_pLock);
    m_tStart = tStart;
    if (m_State == State_Stopped)
        RETURN_IF_FAILED(Pause());
    if (m_State != State_Running)
    {
        for (int i = 0; i < GetPinCount(); ++i)
        {
            CBasePin *pPin = GetPin(i);
            if (pPin == nullptr || !pPin->IsConnected())
                continue;
            pPin->PinLock()->AssertHeld();   // the pins' lock is ours
            RETURN_IF_FAILED(pPin->Run(tStart));
        }
    }
    m_State = State_Running;
    return S_OK;
}

// IBaseFilter

STDMETHODIMP CBaseFilter::EnumPins(IEnumPins **ppEnum)
{
    RETURN_HR_IF(E_POINTER, ppEnum == nullptr);
    *ppEnum = nullptr;
    // The pins are made at the first request; one that could not be made is no empty list.
    for (int i = 0; i < GetPinCount(); ++i)
        RETURN_HR_IF(E_OUTOFMEMORY, GetPin(i) == nullptr);
    auto *pEnum = new (std::nothrow) CEnumPins(this);
    RETURN_HR_IF(E_OUTOFMEMORY, pEnum == nullptr);
    return pEnum->NonDelegatingQueryInterface(IID_IEnumPins, reinterpret_cast<void **>(ppEnum));
}

STDMETHODIMP CBaseFilter::FindPin(LPCWSTR Id, IPin **ppPin)
{
    RETURN_HR_IF(E_POINTER, ppPin == nullptr);
    *ppPin = nullptr;
    RETURN_HR_IF(E_POINTER, Id == nullptr);
    // No lock: the pin list is fixed once made (see GetPin).
    for (int i = 0; i < GetPinCount(); ++i)
    {
        // A pin that could not be made, or whose id could not be copied, is a failure: it might
        // have been the one asked for.
        CBasePin *pPin = GetPin(i);
        RETURN_HR_IF(E_OUTOFMEMORY, pPin == nullptr);
        CoTaskMemPtr<WCHAR> pinId;
        LPWSTR pRaw = nullptr;
        RETURN_IF_FAILED(pPin->QueryId(&pRaw));
        pinId.reset(pRaw);
        if (wcscmp(pinId.get(), Id) == 0)
            return GetInterface(static_cast<IPin *>(pPin), reinterpret_cast<void **>(ppPin));
    }
    return VFW_E_NOT_FOUND;
}

STDMETHODIMP CBaseFilter::QueryFilterInfo(FILTER_INFO *pInfo)
{
    RETURN_HR_IF(E_POINTER, pInfo == nullptr);
    CAutoLock membership(&m_csMembership);
    StringCchCopyW(pInfo->achName, MAX_FILTER_NAME, m_wszName);
    pInfo->pGraph = m_pGraph;
    if (pInfo->pGraph != nullptr)
        pInfo->pGraph->AddRef();
    return S_OK;
}

STDMETHODIMP CBaseFilter::JoinFilterGraph(IFilterGraph *pGraph, LPCWSTR pName)
{
    CAutoLock lock(m_pLock);
    // Kept weak: the sink is the graph itself, which outlives our membership. Asked for before the
    // leaf lock is taken: no peer code runs under it.
    IMediaEventSink *pSink = nullptr;
    ComPtr<IMediaEventSink> sink;
    if (pGraph != nullptr && SUCCEEDED(pGraph->QueryInterface(IID_IMediaEventSink, sink.PutVoid())))
        pSink = sink.Get();
    CAutoLock membership(&m_csMembership);
    m_pGraph = pGraph;
    m_pSink = pSink;
    m_wszName[0] = L'\0';
    if (pGraph != nullptr && pName != nullptr)
        StringCchCopyW(m_wszName, MAX_FILTER_NAME, pName);
    return S_OK;
}

STDMETHODIMP CBaseFilter::QueryVendorInfo(LPWSTR *pVendorInfo)
{
    if (pVendorInfo != nullptr)
        *pVendorInfo = nullptr;
    return E_NOTIMPL;
}

// IAMovieSetup

STDMETHODIMP CBaseFilter::Register()
{
    return S_FALSE;
}

STDMETHODIMP CBaseFilter::Unregister()
{
    return S_FALSE;
}

ComPtr<IFilterGraph> CBaseFilter::Graph() const
{
    // AddRef is all that runs under the leaf lock.
    CAutoLock lock(&m_csMembership);
    return ComPtr<IFilterGraph>(m_pGraph);
}

HRESULT CBaseFilter::NotifyEvent(long EventCode, LONG_PTR EventParam1, LONG_PTR EventParam2)
{
    // Held for the call: the graph may leave and let go of the filter meanwhile, on another thread.
    ComPtr<IMediaEventSink> sink;
    {
        CAutoLock lock(&m_csMembership);
        sink = m_pSink;
    }
    RETURN_HR_IF(E_NOTIMPL, !sink);
    // The graph counts completions per renderer: it needs to know which filter completed.
    if (EventCode == EC_COMPLETE && EventParam2 == 0)
        EventParam2 = reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter *>(this));
    return sink->Notify(EventCode, EventParam1, EventParam2);
}
