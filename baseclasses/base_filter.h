// CBaseFilter: IBaseFilter (with IMediaFilter and IPersist) and IAMovieSetup for a filter whose pins
// derive from CBasePin. Application threads enter it for state changes, graph membership and pin
// enumeration; streaming threads through NotifyEvent, the state getters and the members that only
// read the membership or the pins (a client callback run inside a frame step calls those).
#pragma once

#include "comptr.h"
#include "critsec.h"
#include "unknown.h"

#include <dshow.h>

#include <atomic>

class CBasePin;

class CBaseFilter : public CUnknown, public IBaseFilter, public IAMovieSetup
{
public:
    // pLock is the filter lock that also serialises the pins; it must outlive the filter.
    CBaseFilter(LPCSTR pName, IUnknown *pUnk, CCritSec *pLock, REFCLSID clsid);
    ~CBaseFilter() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void **ppv) override;

    // IPersist
    STDMETHODIMP GetClassID(CLSID *pClsID) override;

    // IMediaFilter
    STDMETHODIMP GetState(DWORD dwMSecs, FILTER_STATE *State) override;
    STDMETHODIMP SetSyncSource(IReferenceClock *pClock) override;
    STDMETHODIMP GetSyncSource(IReferenceClock **pClock) override;
    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;
    STDMETHODIMP Run(REFERENCE_TIME tStart) override;

    // IBaseFilter
    STDMETHODIMP EnumPins(IEnumPins **ppEnum) override;
    STDMETHODIMP FindPin(LPCWSTR Id, IPin **ppPin) override;
    STDMETHODIMP QueryFilterInfo(FILTER_INFO *pInfo) override;
    STDMETHODIMP JoinFilterGraph(IFilterGraph *pGraph, LPCWSTR pName) override;
    STDMETHODIMP QueryVendorInfo(LPWSTR *pVendorInfo) override;

    // IAMovieSetup: registration goes through the module's factory table, so there is nothing
    // for a filter object to register by itself (S_FALSE).
    STDMETHODIMP Register() override;
    STDMETHODIMP Unregister() override;

    // The pin list is fixed once made: both are called on any thread without the filter lock, and
    // a filter that makes its pins at the first request takes what it needs for that itself.
    virtual int GetPinCount() = 0;
    // The pin objects are owned by the filter; a null result means no such pin, or (below the pin
    // count) a pin that could not be made.
    virtual CBasePin *GetPin(int n) = 0;

    // Passes an event to the graph's IMediaEventSink; E_NOTIMPL outside a graph.
    HRESULT NotifyEvent(long EventCode, LONG_PTR EventParam1, LONG_PTR EventParam2);

    bool IsActive() const { return m_State != State_Stopped; }
    bool IsStopped() const { return m_State == State_Stopped; }
    CCritSec *FilterLock() const RETURN_CAPABILITY(m_pLock) { return m_pLock; }
    // What pin enumerators read the pin list and its version under: a leaf lock.
    CCritSec *PinListLock() const RETURN_CAPABILITY(m_csPinList) { return &m_csPinList; }
    // A reference to the graph while the filter is in one: a graph that is leaving lets go of the
    // filter only after JoinFilterGraph(nullptr), so what this hands out is alive.
    ComPtr<IFilterGraph> Graph() const;

    // Pin enumerators go out of sync when a filter with changing pins bumps this.
    LONG GetPinVersion() const { return m_PinVersion; }
    void IncrementPinVersion() { ++m_PinVersion; }

protected:
    // Locks, in the order they are taken: *m_pLock (the filter lock: state, connections, pins; a
    // state change may hold it while it waits for a streaming thread), then one of the two leaf
    // locks m_csMembership and m_csPinList. A leaf lock is never held across a call to a peer (an
    // AddRef aside), so a streaming thread may read what it guards (the graph's name for the
    // filter, its graph and clock; the pin list) while a state change holds the filter lock and
    // waits for that thread.
    //
    // Written under *m_pLock; read without it by streaming threads (CheckStreaming).
    std::atomic<FILTER_STATE> m_State{State_Stopped};
    ComPtr<IReferenceClock> m_pClock GUARDED_BY(m_csMembership);   // written under *m_pLock as well
    REFERENCE_TIME m_tStart GUARDED_BY(m_pLock) = 0;                // stream time offset given to Run
    CLSID m_clsid;
    CCritSec *m_pLock;
    // Weak, not a ComPtr: the graph owns the filter, and a reference back would keep both alive for
    // good. JoinFilterGraph(nullptr) comes before the graph lets go. Written under *m_pLock as well.
    IFilterGraph *m_pGraph GUARDED_BY(m_csMembership) = nullptr;
    // The graph's own event sink, weak as well.
    IMediaEventSink *m_pSink GUARDED_BY(m_csMembership) = nullptr;

private:
    // Leaf: m_pGraph, m_pSink, m_wszName and m_pClock.
    mutable CCritSec m_csMembership ACQUIRED_AFTER(m_pLock);
    // Leaf: the pin list as enumerators read it.
    mutable CCritSec m_csPinList ACQUIRED_AFTER(m_pLock);
    WCHAR m_wszName[MAX_FILTER_NAME] GUARDED_BY(m_csMembership) = {};   // written under *m_pLock as well
    std::atomic<LONG> m_PinVersion{1};
};
