// CBaseInputPin: IMemInputPin on top of CBasePin. The upstream streaming thread calls Receive,
// EndOfStream and NewSegment; the flushing thread BeginFlush and EndFlush; application threads the
// connection and state members.
#pragma once

#include "base_pin.h"

#include <atomic>

class CBaseInputPin : public CBasePin, public IMemInputPin
{
public:
    CBaseInputPin(LPCSTR pObjectName, CBaseFilter *pFilter, CCritSec *pLock, HRESULT *phr, LPCWSTR pName,
                  LPCWSTR pId = nullptr);
    ~CBaseInputPin() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void **ppv) override;

    // IMemInputPin
    STDMETHODIMP GetAllocator(IMemAllocator **ppAllocator) override;
    STDMETHODIMP NotifyAllocator(IMemAllocator *pAllocator, BOOL bReadOnly) override;
    STDMETHODIMP GetAllocatorRequirements(ALLOCATOR_PROPERTIES *pProps) override;
    // Checks that the pin streams and that a type attached to the sample is acceptable, and
    // reads the sample's properties into m_SampleProps; S_OK means the caller may process it.
    STDMETHODIMP Receive(IMediaSample *pSample) override;
    STDMETHODIMP ReceiveMultiple(IMediaSample **pSamples, long nSamples, long *nSamplesProcessed) override;
    STDMETHODIMP ReceiveCanBlock() override;

    // IPin
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;

    HRESULT BreakConnect() override REQUIRES(m_pLock);
    // Decommits the allocator, which releases an upstream thread waiting for a buffer.
    HRESULT Inactive() override REQUIRES(m_pLock);

    // S_OK while samples may flow; S_FALSE while flushing; an error when stopped or unconnected.
    HRESULT CheckStreaming();
    bool IsFlushing() const { return m_bFlushing; }
    // Lock-free: changed only while stopped, read while streaming.
    bool IsReadOnly() const LOCK_FREE_READ { return m_bReadOnly != FALSE; }
    IMemAllocator *PeekAllocator() const LOCK_FREE_READ { return m_pAllocator.Get(); }
    // Properties of the sample in Receive; valid on the streaming thread until it returns.
    const AM_SAMPLE2_PROPERTIES *SampleProps() const { return &m_SampleProps; }

protected:
    // The allocator agreed with upstream and its read-only flag; set under the filter lock while
    // stopped.
    ComPtr<IMemAllocator> m_pAllocator GUARDED_BY(m_pLock);
    BOOL m_bReadOnly GUARDED_BY(m_pLock) = FALSE;
    // Set by BeginFlush until EndFlush; read by the streaming thread.
    std::atomic<bool> m_bFlushing{false};
    // Streaming-thread state: the properties of the sample being received.
    AM_SAMPLE2_PROPERTIES m_SampleProps{};
};
