// CBenchSource: the benchmark's source filter, one output pin ("Out"). Its frames are prepared before
// any run, and Stream() delivers them on the calling thread (the benchmark's streaming thread), running
// the plan's hooks on that thread first and last, and timing only the downstream part of each delivery.
// Application threads build, connect and control it; only Stream() touches the pin while running.
#pragma once

#include "baseclasses/streams.h"

#include <functional>
#include <memory>
#include <vector>

struct StreamPlan
{
    long cWarmup = 10;           // delivered first, untimed: state change, caches, first-call costs
    long cFrames = 300;          // timed
    bool bFill = true;           // copy a prepared picture into each sample (outside the timed part)
    // The first sample carries the type with the opposite row order; the ones after it keep that order.
    bool bOppositeRows = false;
    std::function<void()> onStart;   // on the streaming thread, before the first frame
    std::function<void()> onEnd;     // on the streaming thread, after end of stream
    // Paced: frame i is due at llFirstDue + i * llIntervalTicks (QueryPerformanceCounter ticks) and
    // waited for with Sleep; 0 delivers each frame as soon as the last one returned.
    LONGLONG llFirstDue = 0;
    LONGLONG llIntervalTicks = 0;
    // Paced only: a frame whose successor is already due when the last Deliver returns is skipped,
    // as a live source that has no buffer left loses it.
    bool bSkipLate = false;
    // The first 8 bytes of each timed picture carry the tick read just before its Deliver: when the
    // sample reached the filter downstream, for a callback to tell its delay. Warm-up ones carry 0.
    bool bStamp = false;
    // After each Deliver that did not fail, on the streaming thread: the frame's index (the warm-up
    // frames first) and the ticks before and after Deliver.
    std::function<void(long iFrame, LONGLONG llStart, LONGLONG llEnd)> onDelivered;
};

// The tick a stamped picture carries; 0 for a warm-up picture or a buffer too small to carry one.
LONGLONG StampOf(const BYTE *pData, size_t cb);

struct StreamTiming
{
    HRESULT hr = E_UNEXPECTED;   // the first failure of the stream, else S_OK
    LONGLONG llDeliverTicks = 0;     // QueryPerformanceCounter ticks inside Deliver, timed frames
    LONGLONG llWallTicks = 0;        // from the first timed Deliver to the return of the last
    long cTimed = 0;                 // timed frames delivered
    long cSkipped = 0;               // timed frames skipped as late (StreamPlan::bSkipLate)
    LONGLONG cAllocations = 0;       // by the program's own code (allocation_count.h), timed frames
    SIZE_T cbPrivateBefore = 0;      // private bytes before the first timed frame
    SIZE_T cbPrivateAfter = 0;       // and after the last
};

class CBenchSource;

class CBenchSourcePin : public CBaseOutputPin
{
public:
    CBenchSourcePin(CBenchSource *pSource, CCritSec *pLock, HRESULT *phr);

    HRESULT CheckMediaType(const CMediaType *pmt) override;
    HRESULT GetMediaType(int iPosition, CMediaType *pmt) override;
    HRESULT DecideBufferSize(IMemAllocator *pAlloc, ALLOCATOR_PROPERTIES *pRequest) override;

private:
    CBenchSource *const m_pSource;
};

class CBenchSource : public CBaseFilter
{
    friend class CBenchSourcePin;

public:
    // cBuffers samples of the type's image size; two prepared pictures of a varying pattern.
    CBenchSource(const CMediaType &mt, long cBuffers, HRESULT *phr);

    int GetPinCount() override { return 1; }
    CBasePin *GetPin(int n) override;

    // Delivers the plan's frames and an end of stream; the filter must be running.
    StreamTiming Stream(const StreamPlan &plan);

    IPin *OutputPin() { return m_pPin.get(); }

private:
    // pmtAttached: a type the sample carries, or null.
    HRESULT DeliverOne(const StreamPlan &plan, const CMediaType *pmtAttached, long iFrame, LONGLONG *pllStart,
                       LONGLONG *pllEnd);

    CCritSec m_csFilter;   // the filter and pin lock
    const CMediaType m_mt;
    CMediaType m_mtOpposite;   // m_mt with the height's sign turned: the other row order
    const long m_cBuffers;
    const DWORD m_cbImage;
    std::vector<std::vector<BYTE>> m_pictures;
    std::unique_ptr<CBenchSourcePin> m_pPin;
};
