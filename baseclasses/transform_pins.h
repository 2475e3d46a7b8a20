// The pins of CTransformFilter: each passes its connection hooks to the filter. The input pin
// takes the filter's receive lock around every sample and end of stream.
#pragma once

#include "base_input_pin.h"
#include "base_output_pin.h"
#include "pos_pass_thru.h"
#include "transform_filter.h"

#include <memory>

class CTransformInputPin : public CBaseInputPin
{
public:
    CTransformInputPin(LPCSTR pObjectName, CTransformFilter *pTransformFilter, HRESULT *phr, LPCWSTR pName);

    // IPin
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;
    STDMETHODIMP NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) override;

    // IMemInputPin
    STDMETHODIMP Receive(IMediaSample *pSample) override;

    HRESULT CheckConnect(IPin *pPin) override REQUIRES(m_pLock);
    HRESULT BreakConnect() override REQUIRES(m_pLock);
    HRESULT CompleteConnect(IPin *pReceivePin) override REQUIRES(m_pLock);
    // The filter's CheckInputType, then CheckTransform against a connected output.
    HRESULT CheckMediaType(const CMediaType *pmt) override;
    HRESULT SetMediaType(const CMediaType *pmt) override REQUIRES(m_pLock);

protected:
    // The pin lock is the filter's m_csFilter: holding the one is holding the other.
    void AssertFilterLocked() const REQUIRES(m_pLock) ASSERT_CAPABILITY(m_pTransformFilter->m_csFilter)
    {
        m_pTransformFilter->m_csFilter.AssertHeld();
    }

    CTransformFilter *const m_pTransformFilter;
};

class CTransformOutputPin : public CBaseOutputPin
{
public:
    CTransformOutputPin(LPCSTR pObjectName, CTransformFilter *pTransformFilter, HRESULT *phr, LPCWSTR pName);
    ~CTransformOutputPin() override;

    // Adds IMediaSeeking and IMediaPosition, passed upstream.
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void **ppv) override;

    HRESULT CheckConnect(IPin *pPin) override REQUIRES(m_pLock);
    HRESULT BreakConnect() override REQUIRES(m_pLock);
    HRESULT CompleteConnect(IPin *pReceivePin) override REQUIRES(m_pLock);
    HRESULT DecideBufferSize(IMemAllocator *pAlloc, ALLOCATOR_PROPERTIES *pProp) override REQUIRES(m_pLock);
    // E_INVALIDARG while the input is unconnected, else the filter's CheckTransform.
    HRESULT CheckMediaType(const CMediaType *pmt) override;
    HRESULT SetMediaType(const CMediaType *pmt) override REQUIRES(m_pLock);
    HRESULT GetMediaType(int iPosition, CMediaType *pmt) override;

protected:
    // The pin lock is the filter's m_csFilter: holding the one is holding the other.
    void AssertFilterLocked() const REQUIRES(m_pLock) ASSERT_CAPABILITY(m_pTransformFilter->m_csFilter)
    {
        m_pTransformFilter->m_csFilter.AssertHeld();
    }

    CTransformFilter *const m_pTransformFilter;

private:
    // Created at the first seeking query, under a lock of its own (a renderer asks on its streaming
    // thread at the end of the stream, while Stop may hold the filter lock waiting for that thread);
    // aggregated, so it lives exactly as long as the pin.
    CCritSec m_csPosition;
    std::unique_ptr<CPosPassThru> m_pPosition GUARDED_BY(m_csPosition);
};
