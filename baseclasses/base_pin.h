// CBasePin: the IPin connection protocol with the hooks a pin class fills in. The pin's IUnknown
// counts on its filter. Application threads connect it under the filter lock; any thread queries it
// (QueryAccept, ConnectedTo); streaming threads call the flushing, end-of-stream and segment members.
#pragma once

#include "base_filter.h"
#include "comptr.h"
#include "mediatype.h"

#include <dshow.h>

class CBasePin : public CUnknown, public IPin, public IQualityControl
{
public:
    // pId defaults to pName; pLock is the filter's lock.
    CBasePin(LPCSTR pObjectName, CBaseFilter *pFilter, CCritSec *pLock, HRESULT *phr, LPCWSTR pName,
             PIN_DIRECTION dir, LPCWSTR pId = nullptr);
    ~CBasePin() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void **ppv) override;
    // A pin lives as long as its filter: references on the pin are references on the filter.
    STDMETHODIMP_(ULONG) NonDelegatingAddRef() override;
    STDMETHODIMP_(ULONG) NonDelegatingRelease() override;

    // IPin
    STDMETHODIMP Connect(IPin *pReceivePin, const AM_MEDIA_TYPE *pmt) override;
    STDMETHODIMP ReceiveConnection(IPin *pConnector, const AM_MEDIA_TYPE *pmt) override;
    STDMETHODIMP Disconnect() override;
    STDMETHODIMP ConnectedTo(IPin **pPin) override;
    STDMETHODIMP ConnectionMediaType(AM_MEDIA_TYPE *pmt) override;
    STDMETHODIMP QueryPinInfo(PIN_INFO *pInfo) override;
    STDMETHODIMP QueryDirection(PIN_DIRECTION *pPinDir) override;
    STDMETHODIMP QueryId(LPWSTR *Id) override;
    STDMETHODIMP QueryAccept(const AM_MEDIA_TYPE *pmt) override;
    STDMETHODIMP EnumMediaTypes(IEnumMediaTypes **ppEnum) override;
    STDMETHODIMP QueryInternalConnections(IPin **apPin, ULONG *nPin) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override = 0;
    STDMETHODIMP EndFlush() override = 0;
    STDMETHODIMP NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) override;

    // IQualityControl: quality messages are not acted on by default.
    STDMETHODIMP Notify(IBaseFilter *pSelf, Quality q) override;
    STDMETHODIMP SetSink(IQualityControl *piqc) override;

    // S_OK accepts; anything else (S_FALSE included) refuses the type. On any thread: a connection
    // asks under the pin lock, QueryAccept and a sample's attached type without it, so it reads
    // the connection only through ConnectedTo and CopyConnectionType.
    virtual HRESULT CheckMediaType(const CMediaType *pmt) = 0;
    // Connection hooks, all called under the pin lock.
    // Stores the agreed type as the connection type.
    virtual HRESULT SetMediaType(const CMediaType *pmt) REQUIRES(m_pLock);
    // Checks the peer before any type is tried (direction, interfaces).
    virtual HRESULT CheckConnect(IPin *pPin) REQUIRES(m_pLock);
    // The last step of a connection at this end; a failure undoes the connection.
    virtual HRESULT CompleteConnect(IPin *pReceivePin) REQUIRES(m_pLock);
    // Undoes CheckConnect and CompleteConnect; also runs after a failed attempt.
    virtual HRESULT BreakConnect() REQUIRES(m_pLock);
    // Proposed types in order of preference; VFW_S_NO_MORE_ITEMS past the last.
    virtual HRESULT GetMediaType(int iPosition, CMediaType *pmt);
    // Type enumerators go out of sync when a pin whose proposals change bumps this.
    LONG GetMediaTypeVersion() const { return m_TypeVersion; }
    void IncrementTypeVersion() { ++m_TypeVersion; }

    // State changes of the filter, under the filter lock.
    virtual HRESULT Active() REQUIRES(m_pLock);
    virtual HRESULT Inactive() REQUIRES(m_pLock);
    virtual HRESULT Run(REFERENCE_TIME tStart) REQUIRES(m_pLock);

    // Lock-free: one whole pointer, changed only while stopped, read while streaming.
    bool IsConnected() const LOCK_FREE_READ { return static_cast<bool>(m_pConnected); }
    // Its writers hold the pin lock as well as m_csConnected.
    IPin *GetConnected() const REQUIRES(m_pLock) LOCK_FREE_READ { return m_pConnected.Get(); }
    const CMediaType &CurrentMediaType() const REQUIRES(m_pLock) LOCK_FREE_READ { return m_mt; }
    // A copy of the connection type for any thread; VFW_E_NOT_CONNECTED without a connection.
    HRESULT CopyConnectionType(CMediaType *pmt) const;
    LPCWSTR Name() const { return m_wszName; }
    PIN_DIRECTION Direction() const { return m_dir; }
    bool IsStopped() const { return m_pFilter->IsStopped(); }
    CCritSec *PinLock() const RETURN_CAPABILITY(m_pLock) { return m_pLock; }

protected:
    // Connection state, guarded by *m_pLock and changed only while the filter is stopped (the
    // type also by a filter that changes a connected pin's type while streaming, under *m_pLock),
    // so streaming threads read it without the lock. The peer and the type are also written under
    // m_csConnected, a leaf lock, which is all ConnectedTo, ConnectionMediaType and
    // CopyConnectionType take: other filters, and callbacks run inside this filter's frame step, ask
    // for them on streaming threads (a renderer at the end of the stream), while this filter's Stop
    // may hold *m_pLock waiting for the very thread that asks.
    CMediaType m_mt GUARDED_BY(m_csConnected);
    ComPtr<IPin> m_pConnected GUARDED_BY(m_csConnected);
    mutable CCritSec m_csConnected ACQUIRED_AFTER(m_pLock);
    void SetConnected(IPin *pPin) REQUIRES(m_pLock);
    CBaseFilter *m_pFilter;
    CCritSec *m_pLock;
    // The current segment, written by NewSegment on the streaming thread.
    REFERENCE_TIME m_tStart = 0;
    REFERENCE_TIME m_tStop = MAXLONGLONG;
    double m_dRate = 1.0;
    IQualityControl *m_pQSink GUARDED_BY(m_pLock) = nullptr;   // weak, as the interface asks

private:
    HRESULT AgreeMediaType(IPin *pReceivePin, const CMediaType *pmt) REQUIRES(m_pLock);
    HRESULT TryMediaTypes(IPin *pReceivePin, const CMediaType *pmt, IEnumMediaTypes *pEnum) REQUIRES(m_pLock);
    HRESULT AttemptConnection(IPin *pReceivePin, const CMediaType *pmt) REQUIRES(m_pLock);
    void DropConnection() REQUIRES(m_pLock);

    const PIN_DIRECTION m_dir;
    WCHAR m_wszName[MAX_PIN_NAME] = {};
    WCHAR m_wszId[MAX_PIN_NAME] = {};
    std::atomic<LONG> m_TypeVersion{1};
};
