// CBaseOutputPin: allocator negotiation with a downstream IMemInputPin and delivery to it. The
// connection and state members run on application threads under the filter lock; the delivery
// members on the thread that streams (or flushes) out of this pin.
#pragma once

#include "base_pin.h"

class CBaseOutputPin : public CBasePin
{
public:
    CBaseOutputPin(LPCSTR pObjectName, CBaseFilter *pFilter, CCritSec *pLock, HRESULT *phr, LPCWSTR pName,
                   LPCWSTR pId = nullptr);
    ~CBaseOutputPin() override;

    // Fills in the buffer count and size and sets them on pAlloc.
    virtual HRESULT DecideBufferSize(IMemAllocator *pAlloc, ALLOCATOR_PROPERTIES *pRequest)
        REQUIRES(m_pLock) = 0;
    // Downstream's allocator first, else our own; the chosen one (one reference) in *ppAlloc.
    virtual HRESULT DecideAllocator(IMemInputPin *pPin, IMemAllocator **ppAlloc) REQUIRES(m_pLock);
    virtual HRESULT InitAllocator(IMemAllocator **ppAlloc);

    // Delivery, on the thread that streams or flushes: the connection and the allocator change
    // only while stopped, so these read them without the lock.
    HRESULT GetDeliveryBuffer(IMediaSample **ppSample, REFERENCE_TIME *pStartTime, REFERENCE_TIME *pEndTime,
                              DWORD dwFlags) LOCK_FREE_READ;
    HRESULT Deliver(IMediaSample *pSample) LOCK_FREE_READ;
    HRESULT DeliverEndOfStream() LOCK_FREE_READ;
    HRESULT DeliverBeginFlush() LOCK_FREE_READ;
    HRESULT DeliverEndFlush() LOCK_FREE_READ;
    HRESULT DeliverNewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) LOCK_FREE_READ;

    // IPin: an output pin receives neither flushes nor end of stream.
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;
    STDMETHODIMP EndOfStream() override;

    HRESULT CheckConnect(IPin *pPin) override REQUIRES(m_pLock);
    HRESULT CompleteConnect(IPin *pReceivePin) override REQUIRES(m_pLock);
    HRESULT BreakConnect() override REQUIRES(m_pLock);
    HRESULT Active() override REQUIRES(m_pLock);
    HRESULT Inactive() override REQUIRES(m_pLock);

    // Lock-free: changed only while stopped, read while streaming.
    IMemAllocator *PeekAllocator() const LOCK_FREE_READ { return m_pAllocator.Get(); }
    IMemInputPin *ConnectedIMemInputPin() const REQUIRES(m_pLock) { return m_pInputPin.Get(); }

protected:
    // Set under the filter lock while stopped.
    ComPtr<IMemAllocator> m_pAllocator GUARDED_BY(m_pLock);
    ComPtr<IMemInputPin> m_pInputPin GUARDED_BY(m_pLock);
};
