// CBasePin: the IPin connection protocol with the hooks a pin class fills in. The pin's IUnknown
// counts on its filter. Application threads connect and query it under the filter lock; streaming
// threads call the flushing, end-of-stream and segment members.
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

    // Connection hooks, all called under the filter lock.
    // S_OK accepts; anything else (S_FALSE included) refuses the type.
    virtual HRESULT CheckMediaType(const CMediaType *pmt) = 0;
    // Stores the agreed type as the connection type.
    virtual HRESULT SetMediaType(const CMediaType *pmt);
    // Checks the peer before any type is tried (direction, interfaces).
    virtual HRESULT CheckConnect(IPin *pPin);
    // The last step of a connection at this end; a failure undoes the connection.
    virtual HRESULT CompleteConnect(IPin *pReceivePin);
    // Undoes CheckConnect and CompleteConnect; also runs after a failed attempt.
    virtual HRESULT BreakConnect();
    // Proposed types in order of preference; VFW_S_NO_MORE_ITEMS past the last.
    virtual HRESULT GetMediaType(int iPosition, CMediaType *pmt);
    // Type enumerators go out of sync when a pin whose proposals change bumps this.
    LONG GetMediaTypeVersion() const { return m_TypeVersion; }
    void IncrementTypeVersion() { ++m_TypeVersion; }

    // State changes of the filter, under the filter lock.
    virtual HRESULT Active();
    virtual HRESULT Inactive();
    virtual HRESULT Run(REFERENCE_TIME tStart);

    bool IsConnected() const { return static_cast<bool>(m_pConnected); }
    IPin *GetConnected() const { return m_pConnected.Get(); }
    const CMediaType &CurrentMediaType() const { return m_mt; }
    LPCWSTR Name() const { return m_wszName; }
    PIN_DIRECTION Direction() const { return m_dir; }
    bool IsStopped() const { return m_pFilter->IsStopped(); }
    CCritSec *PinLock() const { return m_pLock; }

protected:
    // Connection state, guarded by *m_pLock and changed only while the filter is stopped (the
    // type also by a filter that changes a connected pin's type while streaming, under *m_pLock),
    // so streaming threads read it without the lock. The peer and the type are also written under
    // m_csConnected, a leaf lock, which is all ConnectedTo and ConnectionMediaType take: other
    // filters, and callbacks run inside this filter's frame step, ask for them on streaming threads
    // (a renderer at the end of the stream), while this filter's Stop may hold *m_pLock waiting
    // for the very thread that asks.
    CMediaType m_mt;
    ComPtr<IPin> m_pConnected;
    mutable CCritSec m_csConnected;
    void SetConnected(IPin *pPin);
    CBaseFilter *m_pFilter;
    CCritSec *m_pLock;
    // The current segment, written by NewSegment on the streaming thread.
    REFERENCE_TIME m_tStart = 0;
    REFERENCE_TIME m_tStop = MAXLONGLONG;
    double m_dRate = 1.0;
    IQualityControl *m_pQSink = nullptr;   // weak, as the interface asks

private:
    HRESULT AgreeMediaType(IPin *pReceivePin, const CMediaType *pmt);
    HRESULT TryMediaTypes(IPin *pReceivePin, const CMediaType *pmt, IEnumMediaTypes *pEnum);
    HRESULT AttemptConnection(IPin *pReceivePin, const CMediaType *pmt);
    void DropConnection();

    const PIN_DIRECTION m_dir;
    WCHAR m_wszName[MAX_PIN_NAME] = {};
    WCHAR m_wszId[MAX_PIN_NAME] = {};
    std::atomic<LONG> m_TypeVersion{1};
};
