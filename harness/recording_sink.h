// CRecordingSink: a test renderer with one input pin ("In") that keeps a copy of everything it is
// given: each sample's bytes, buffer address, flags, times and attached type, the segments, ends of
// stream and flushes. Its accept policy and allocator demands are configurable. Samples arrive on
// the upstream streaming thread; tests read and wait on any thread.
#pragma once

#include "baseclasses/streams.h"
#include "harness/completion_notice.h"

#include <functional>
#include <optional>
#include <vector>

struct ReceivedSample
{
    std::vector<BYTE> bytes;          // the actual data
    const BYTE *pBuffer = nullptr;    // where they were
    long cbBuffer = 0;                // the buffer's size
    HRESULT hrTime = VFW_E_SAMPLE_TIME_NOT_SET;
    REFERENCE_TIME rtStart = 0;
    REFERENCE_TIME rtStop = 0;
    bool bDiscontinuity = false;
    bool bSyncPoint = false;
    bool bPreroll = false;
    std::optional<CMediaType> mediaType;   // attached to the sample
    DWORD dwStreamId = AM_STREAM_MEDIA;
    DWORD dwThreadId = 0;
};

struct ReceivedSegment
{
    REFERENCE_TIME tStart;
    REFERENCE_TIME tStop;
    double dRate;
};

struct RecordingSinkOptions
{
    // Decides each type offered (connection, QueryAccept, attached types); null accepts all.
    std::function<HRESULT(const CMediaType &)> accept;
    // Insist on the sink's own allocator: any other one is refused in NotifyAllocator.
    bool bOwnAllocator = false;
    // A failure here makes NotifyAllocator refuse every allocator.
    HRESULT hrNotifyAllocator = S_OK;
    // Reported by GetAllocatorRequirements when cBuffers is not 0.
    ALLOCATOR_PROPERTIES requirements{};
    // Types proposed by the pin's EnumMediaTypes.
    std::vector<CMediaType> proposals;
    // Answered by Receive after recording.
    HRESULT hrReceive = S_OK;
    // Called by EndOfStream on the upstream streaming thread, with the pin upstream, before the end
    // is recorded: what a renderer does there (it asks upstream for the stream's stop position).
    std::function<void(IPin *pUpstream)> onEndOfStream;
};

class CRecordingSink;

class CRecordingSinkPin : public CBaseInputPin
{
public:
    CRecordingSinkPin(CRecordingSink *pSink, CCritSec *pLock, HRESULT *phr);

    HRESULT CheckMediaType(const CMediaType *pmt) override;
    HRESULT GetMediaType(int iPosition, CMediaType *pmt) override;

    // IMemInputPin
    STDMETHODIMP GetAllocator(IMemAllocator **ppAllocator) override;
    STDMETHODIMP NotifyAllocator(IMemAllocator *pAllocator, BOOL bReadOnly) override;
    STDMETHODIMP GetAllocatorRequirements(ALLOCATOR_PROPERTIES *pProps) override;
    STDMETHODIMP Receive(IMediaSample *pSample) override;

    // IPin
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;
    STDMETHODIMP NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) override;

private:
    CRecordingSink *const m_pSink;
    ComPtr<IMemAllocator> m_pOwnAllocator;   // under the filter lock
};

class CRecordingSink : public CBaseFilter, public IAMFilterMiscFlags
{
    friend class CRecordingSinkPin;

public:
    CRecordingSink(const RecordingSinkOptions &options, HRESULT *phr);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void **ppv) override;

    // IAMFilterMiscFlags: a renderer, so the graph waits for its EC_COMPLETE.
    STDMETHODIMP_(ULONG) GetMiscFlags() override { return AM_FILTER_MISC_FLAGS_IS_RENDERER; }

    int GetPinCount() override { return 1; }
    CBasePin *GetPin(int n) override;

    // IMediaFilter: a held end of stream is reported once running, forgotten when stopped.
    STDMETHODIMP Stop() override;
    STDMETHODIMP Run(REFERENCE_TIME tStart) override;

    std::vector<ReceivedSample> Samples() const;
    size_t SampleCount() const;
    std::vector<ReceivedSegment> Segments() const;
    int EndOfStreamCount() const;
    int BeginFlushCount() const;
    int EndFlushCount() const;
    // True once at least count samples (ends of stream) have arrived within dwTimeout ms.
    bool WaitForSamples(size_t count, DWORD dwTimeout = 30000);
    bool WaitForEndOfStream(DWORD dwTimeout = 30000);
    void ClearRecord();

    IPin *InputPin() { return m_pPin.get(); }
    CRecordingSinkPin *Pin() { return m_pPin.get(); }
    // The allocator agreed with upstream.
    ComPtr<IMemAllocator> Allocator() const;
    BOOL ReadOnly() const;
    // Changes the answer of later Receive calls.
    void SetReceiveResult(HRESULT hr);

private:
    bool WaitFor(const std::function<bool()> &done, DWORD dwTimeout);
    void Recorded();

    // Lock order: m_csFilter -> m_csRecord. m_csRecord guards the record and m_hrReceive; no
    // peer is called while holding it.
    CCritSec m_csFilter ACQUIRED_BEFORE(m_csRecord);
    mutable CCritSec m_csRecord;
    const RecordingSinkOptions m_options;
    std::unique_ptr<CRecordingSinkPin> m_pPin;
    std::vector<ReceivedSample> m_samples GUARDED_BY(m_csRecord);
    std::vector<ReceivedSegment> m_segments GUARDED_BY(m_csRecord);
    int m_cEndOfStream GUARDED_BY(m_csRecord) = 0;
    int m_cBeginFlush GUARDED_BY(m_csRecord) = 0;
    int m_cEndFlush GUARDED_BY(m_csRecord) = 0;
    HRESULT m_hrReceive GUARDED_BY(m_csRecord);
    CAMEvent m_evRecorded;   // auto reset: something was recorded
    CCompletionNotice m_completion{this};
};

// A new sink (one reference) or null when it could not be made.
ComPtr<CRecordingSink> CreateRecordingSink(const RecordingSinkOptions &options = {});
