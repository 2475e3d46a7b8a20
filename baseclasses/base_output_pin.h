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
    virtual HRESULT DecideBufferSize(IMemAllocator *pAlloc, ALLOCATOR_PROPERTIES *pRequest) = 0;
    // Downstream's allocator first, else our own; the chosen one (one reference) in *ppAlloc.
    virtual HRESULT DecideAllocator(IMemInputPin *pPin, IMemAllocator **ppAlloc);
    virtual HRESULT InitAllocator(IMemAllocator **ppAlloc);

    HRESULT GetDeliveryBuffer(IMediaSample **ppSample, REFERENCE_TIME *pStartTime, REFERENCE_TIME *pEndTime,
                              DWORD dwFlags);
    HRESULT Deliver(IMediaSample *pSample);
    HRESULT DeliverEndOfStream();
    HRESULT DeliverBeginFlush();
    HRESULT DeliverEndFlush();
    HRESULT DeliverNewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate);

    // IPin: an output pin receives neither flushes nor end of stream.
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;
    STDMETHODIMP EndOfStream() override;

    HRESULT CheckConnect(IPin *pPin) override;
    HRESULT CompleteConnect(IPin *pReceivePin) override;
    HRESULT BreakConnect() override;
    HRESULT Active() override;
    HRESULT Inactive() override;

    IMemAllocator *PeekAllocator() const { return m_pAllocator.Get(); }
    IMemInputPin *ConnectedIMemInputPin() const { return m_pInputPin.Get(); }

protected:
    // Set under the filter lock while stopped.
    ComPtr<IMemAllocator> m_pAllocator;
    ComPtr<IMemInputPin> m_pInputPin;
};
