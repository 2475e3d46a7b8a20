// CTransformFilter: a filter with one input and one output pin whose samples go through
// Transform. State changes come on application threads; Receive, EndOfStream and NewSegment on the
// upstream streaming thread; BeginFlush and EndFlush on the thread that flushes.
#pragma once

#include "base_filter.h"
#include "mediatype.h"

#include <atomic>
#include <memory>
#include <new>

class CTransformInputPin;
class CTransformOutputPin;

class CTransformFilter : public CBaseFilter
{
    friend class CTransformInputPin;
    friend class CTransformOutputPin;

public:
    CTransformFilter(LPCSTR pName, IUnknown *pUnk, REFCLSID clsid);
    ~CTransformFilter() override;

    int GetPinCount() override { return 2; }
    // Makes both pins through CreatePins at the first call, under m_csFilter.
    CBasePin *GetPin(int n) override;

    // IMediaFilter
    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;

    // Type checks, on any thread: a connection asks under m_csFilter, QueryAccept and the check of
    // a sample's attached type (under m_csReceive) without it. They read only what they are given.
    virtual HRESULT CheckInputType(const CMediaType *mtIn) = 0;
    virtual HRESULT CheckTransform(const CMediaType *mtIn, const CMediaType *mtOut) = 0;
    // Copying transform of one sample into a delivery buffer; S_OK delivers pOut, S_FALSE skips it.
    virtual HRESULT Transform(IMediaSample *pIn, IMediaSample *pOut);
    // Sizes the output allocator: by default one buffer of the output type's sample size.
    virtual HRESULT DecideBufferSize(IMemAllocator *pAllocator, ALLOCATOR_PROPERTIES *pProperties)
        REQUIRES(m_csFilter);
    // Output types proposed to downstream; none by default.
    virtual HRESULT GetMediaType(int iPosition, CMediaType *pMediaType);

    // StartStreaming runs when pausing from stopped with both pins connected, under m_csFilter then
    // m_csReceive; StopStreaming when stopping, under both as well.
    virtual HRESULT StartStreaming() REQUIRES(m_csFilter, m_csReceive);
    virtual HRESULT StopStreaming() REQUIRES(m_csFilter, m_csReceive);

    // Connection hooks called by the pins, under m_csFilter.
    virtual HRESULT SetMediaType(PIN_DIRECTION direction, const CMediaType *pmt) REQUIRES(m_csFilter);
    virtual HRESULT CheckConnect(PIN_DIRECTION dir, IPin *pPin) REQUIRES(m_csFilter);
    virtual HRESULT BreakConnect(PIN_DIRECTION dir) REQUIRES(m_csFilter);
    virtual HRESULT CompleteConnect(PIN_DIRECTION direction, IPin *pReceivePin) REQUIRES(m_csFilter);

    // Streaming, called by the input pin: samples and end of stream with m_csReceive held,
    // flushing with m_csFilter, NewSegment with neither (upstream sends it between samples).
    virtual HRESULT Receive(IMediaSample *pSample) REQUIRES(m_csReceive);
    virtual HRESULT EndOfStream() REQUIRES(m_csReceive);
    virtual HRESULT BeginFlush() REQUIRES(m_csFilter);
    virtual HRESULT EndFlush() REQUIRES(m_csFilter);
    virtual HRESULT NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate);

protected:
    // The one pin-creation hook, called by GetPin under m_csFilter: fills both slots, the input
    // first. The pins are kept only when it succeeds with both; otherwise both are deleted.
    virtual HRESULT CreatePins(std::unique_ptr<CTransformInputPin> &pInput,
                               std::unique_ptr<CTransformOutputPin> &pOutput) REQUIRES(m_csFilter);
    // Constructs one pin of class TPin into the slot; a failed allocation or constructor leaves it empty.
    template <class TPin, class TSlot, class TFilter>
    static HRESULT MakePin(std::unique_ptr<TSlot> &pin, LPCSTR pObjectName, TFilter *pFilter, LPCWSTR pName)
    {
        HRESULT hr = S_OK;
        pin.reset(new (std::nothrow) TPin(pObjectName, pFilter, &hr, pName));
        if (!pin)
            return E_OUTOFMEMORY;
        if (FAILED(hr))
            pin.reset();
        return hr;
    }
    // Copies times, flags and media time (and the attached type when bWithType) between samples.
    static HRESULT CopySampleProperties(IMediaSample *pSource, IMediaSample *pDest, bool bWithType);
    // Applies the verdict of Transform to a sample ready for delivery: S_OK delivers it, S_FALSE
    // skips it (EC_QUALITY_CHANGE once until the next pause) and answers S_OK, anything else is
    // returned undelivered.
    HRESULT DeliverVerdict(HRESULT hrTransform, IMediaSample *pSample) REQUIRES(m_csReceive);

    // Takes m_csReceive and records the taking thread until it leaves; every taker goes through it.
    class SCOPED_CAPABILITY CAutoReceiveLock
    {
    public:
        [[nodiscard]] explicit CAutoReceiveLock(CTransformFilter *pFilter) ACQUIRE(pFilter->m_csReceive)
            : m_pFilter(pFilter), m_lock(&pFilter->m_csReceive),
              m_dwPrevious(pFilter->m_dwReceivingThread.exchange(GetCurrentThreadId()))
        {
        }
        ~CAutoReceiveLock() RELEASE() { m_pFilter->m_dwReceivingThread = m_dwPrevious; }
        CAutoReceiveLock(const CAutoReceiveLock &) = delete;
        CAutoReceiveLock &operator=(const CAutoReceiveLock &) = delete;

    private:
        CTransformFilter *m_pFilter;
        CAutoLock m_lock;
        DWORD m_dwPrevious;   // the same thread when taken again inside, else 0
    };
    // The thread that holds m_csReceive, 0 while none does. What runs under it on that thread (the
    // sample's Transform, a peer called from it) must not wait for m_csFilter: a Stop may hold that
    // while it waits for the receive lock.
    DWORD ReceivingThread() const { return m_dwReceivingThread; }

    // Lock order: m_csFilter -> m_csReceive, then innermost the leaf locks of CBaseFilter and
    // CBasePin. m_csFilter is the filter and pin lock: state, connections, allocators, pin
    // creation. m_csReceive is held around each sample and end of stream, and by Stop after the
    // input pin is deactivated, so streaming state changes only between samples. Flushing takes
    // m_csFilter only, so that it can release a blocked Receive. What runs inside Transform reads
    // the membership, the pins and the connections under the leaf locks alone.
    CCritSec m_csFilter ACQUIRED_BEFORE(m_csReceive);
    CCritSec m_csReceive;
    std::atomic<DWORD> m_dwReceivingThread{0};   // written only by CAutoReceiveLock

    // Made together by GetPin and kept until the filter ends; the output (which may hold a position
    // pass-through on the input) goes first.
    std::unique_ptr<CTransformInputPin> m_pInput;
    std::unique_ptr<CTransformOutputPin> m_pOutput;
    std::atomic<bool> m_bPinsMade{false};   // set once both pins exist; they never change after

    // End of stream already sent downstream for an unconnected input; reset by Stop.
    std::atomic<bool> m_bEOSDelivered{false};
    // A sample was skipped (S_FALSE); EC_QUALITY_CHANGE went to the graph since the last pause.
    std::atomic<bool> m_bSampleSkipped{false};
    std::atomic<bool> m_bQualityChanged{false};
};
