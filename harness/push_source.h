// CPushSource: a test source filter with one output pin ("Out") that streams what a test queues
// (frames with chosen bytes, times, flags and attached types; new segments; end of stream) from a
// streaming thread of its own, started when the filter pauses and ended when it stops. Commands still
// queued at the stop are dropped.
#pragma once

#include "baseclasses/streams.h"
#include "harness/hostile_sample.h"
#include "harness/seeking_probe.h"

#include <deque>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

struct PushFrame
{
    std::vector<BYTE> bytes;   // the sample's contents; its actual length is their count
    bool bTimed = false;
    REFERENCE_TIME rtStart = 0;
    REFERENCE_TIME rtStop = 0;
    bool bDiscontinuity = false;
    bool bSyncPoint = true;
    bool bPreroll = false;
    std::optional<CMediaType> mediaType;   // attached to the sample
    DWORD dwStreamId = AM_STREAM_MEDIA;     // other ids mark samples outside the media stream
    HostileBehaviour hostile;                // what the sample handed on answers instead of the truth

    // cb bytes, byte i being fill + i (mod 256).
    static PushFrame Filled(DWORD cb, BYTE fill);
    PushFrame &Timed(REFERENCE_TIME start, REFERENCE_TIME stop);
    PushFrame &WithType(const CMediaType &mt);
};

struct PushSourceOptions
{
    long cBuffers = 2;
    long cbBuffer = 0;                   // 0: the type's sample size (or its image size)
    BOOL bReadOnly = FALSE;              // given to downstream's NotifyAllocator
    bool bAcceptAnyType = false;         // else only the configured type connects
    REFERENCE_TIME rtDuration = 100000000;   // answered by the pin's IMediaSeeking
};

class CPushSource;

class CPushSourcePin : public CBaseOutputPin
{
public:
    CPushSourcePin(CPushSource *pSource, CCritSec *pLock, HRESULT *phr);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void **ppv) override;

    HRESULT CheckMediaType(const CMediaType *pmt) override;
    HRESULT GetMediaType(int iPosition, CMediaType *pmt) override;
    HRESULT DecideBufferSize(IMemAllocator *pAlloc, ALLOCATOR_PROPERTIES *pRequest) override
        REQUIRES(m_pLock);
    HRESULT DecideAllocator(IMemInputPin *pPin, IMemAllocator **ppAlloc) override REQUIRES(m_pLock);
    HRESULT Active() override REQUIRES(m_pLock);
    HRESULT Inactive() override REQUIRES(m_pLock);

    CSeekingProbe &Seeking() { return m_seeking; }

private:
    CPushSource *const m_pSource;
    CSeekingProbe m_seeking;
};

class CPushSource : public CBaseFilter
{
    friend class CPushSourcePin;

public:
    CPushSource(const CMediaType &mt, const PushSourceOptions &options, HRESULT *phr);
    ~CPushSource() override;

    int GetPinCount() override { return 1; }
    CBasePin *GetPin(int n) override;

    // Queued for the streaming thread, in order.
    void Push(PushFrame frame);
    void PushFrames(int count, DWORD cb, BYTE firstFill = 0);   // frame i filled from firstFill + i
    void PushNewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate);
    void PushEndOfStream();
    // True once every queued command has been handed downstream (or dropped by a stop).
    bool WaitUntilIdle(DWORD dwTimeout = 30000);

    // Flushing runs on the calling thread, as a seeking application thread would do it.
    HRESULT BeginFlush();
    HRESULT EndFlush();

    // What Receive (or the segment and end-of-stream calls) answered, one entry per command.
    std::vector<HRESULT> DeliverResults() const;
    // The buffer each frame was written into, in order.
    std::vector<const BYTE *> FilledBuffers() const;
    // The allocator the pin streams from.
    ComPtr<IMemAllocator> Allocator() const;
    IPin *OutputPin() { return m_pPin.get(); }
    CPushSourcePin *Pin() { return m_pPin.get(); }
    const CMediaType &Type() const { return m_mt; }
    const PushSourceOptions &Options() const { return m_options; }

private:
    struct Command
    {
        enum Kind
        {
            Frame,
            NewSegment,
            EndOfStream
        } kind = Frame;
        PushFrame frame;
        REFERENCE_TIME tStart = 0;
        REFERENCE_TIME tStop = 0;
        double dRate = 1.0;
    };

    void Enqueue(Command command);
    HRESULT StartStreaming();
    void StopStreaming();
    void StreamingLoop();
    HRESULT Execute(Command &command);
    HRESULT DeliverFrame(const PushFrame &frame);

    // Lock order: m_csFilter -> m_csQueue. m_csFilter is the filter and pin lock; m_csQueue guards
    // the queue, the results and the flags below, and is never held while calling a peer.
    CCritSec m_csFilter ACQUIRED_BEFORE(m_csQueue);
    mutable CCritSec m_csQueue;
    const CMediaType m_mt;
    const PushSourceOptions m_options;
    std::unique_ptr<CPushSourcePin> m_pPin;
    std::deque<Command> m_queue GUARDED_BY(m_csQueue);
    bool m_bBusy GUARDED_BY(m_csQueue) = false;   // a command is being executed
    bool m_bQuit GUARDED_BY(m_csQueue) = false;   // the streaming thread is to end
    std::vector<HRESULT> m_results GUARDED_BY(m_csQueue);
    std::vector<const BYTE *> m_buffers GUARDED_BY(m_csQueue);
    CAMEvent m_evWork;         // auto reset: the queue changed or the thread is to end
    CAMEvent m_evIdle{TRUE};   // manual reset: nothing queued and nothing in progress
    std::thread m_thread;      // started and joined under m_csFilter
};

// Writes the frame into a sample: its bytes (as many as the buffer holds, which sets the actual
// length), times, flags, attached type and stream id.
HRESULT FillSample(IMediaSample *pSample, const PushFrame &frame);

// A new source (one reference) or null when it could not be made.
ComPtr<CPushSource> CreatePushSource(const CMediaType &mt, const PushSourceOptions &options = {});
