// CBaseFilter: IBaseFilter (with IMediaFilter and IPersist) and IAMovieSetup for a filter whose pins
// derive from CBasePin. Application threads enter it for state changes, graph membership and pin
// enumeration; streaming threads only through NotifyEvent and the state getters.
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

    virtual int GetPinCount() = 0;
    // The pin objects are owned by the filter; a null result means no such pin, or (below the pin
    // count) a pin that could not be made.
    virtual CBasePin *GetPin(int n) = 0;

    // Passes an event to the graph's IMediaEventSink; E_NOTIMPL outside a graph.
    HRESULT NotifyEvent(long EventCode, LONG_PTR EventParam1, LONG_PTR EventParam2);

    bool IsActive() const { return m_State != State_Stopped; }
    bool IsStopped() const { return m_State == State_Stopped; }
    CCritSec *FilterLock() const { return m_pLock; }
    IFilterGraph *Graph() const { return m_pGraph; }

    // Pin enumerators go out of sync when a filter with changing pins bumps this.
    LONG GetPinVersion() const { return m_PinVersion; }
    void IncrementPinVersion() { ++m_PinVersion; }

protected:
    // Written under *m_pLock; read without it by streaming threads (CheckStreaming).
    std::atomic<FILTER_STATE> m_State{State_Stopped};
    ComPtr<IReferenceClock> m_pClock;      // under *m_pLock
    REFERENCE_TIME m_tStart = 0;           // stream time offset given to Run
    CLSID m_clsid;
    CCritSec *m_pLock;
    // Weak, not a ComPtr: the graph owns the filter, and a reference back would keep both alive for
    // good. JoinFilterGraph(nullptr) comes before the graph lets go.
    IFilterGraph *m_pGraph = nullptr;
    IMediaEventSink *m_pSink = nullptr;    // the graph's own event sink, weak as well

private:
    WCHAR m_wszName[MAX_FILTER_NAME] = {};
    std::atomic<LONG> m_PinVersion{1};
};
