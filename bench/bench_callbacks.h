// The benchmark's frame callbacks: one for the ZANT filter (IZNTUserCallback, with a timed kind for the
// stream load) and one for the stock Sample Grabber (ISampleGrabberCB). Both touch the picture the same way, so that the filters are
// compared with the same client work; the grabber's also does, where it stands for the filter's
// floor, what the filter must do around the client: keep a copy of the frame, and carry the call to
// the pumping main thread. Called on the streaming thread or the callback's owner thread.
#pragma once

#include "baseclasses/com_object.h"
#include "bench/round_trip.h"
#include "zntcallback.h"

#include <dshow.h>
#include <qedit.h>

#include <atomic>
#include <vector>

enum class TouchMode
{
    None,   // the callback returns at once
    Lines,   // reads one byte of every 64 (each cache line of the picture)
    All,   // reads every 32-bit word
};

// Reads the picture as the mode says; the result depends on every byte read.
DWORD TouchFrame(const BYTE *pData, size_t cb, TouchMode mode);

class CBenchUserCallback : public CComObject<IZNTUserCallback>
{
public:
    CBenchUserCallback(HRESULT hrVerdict, TouchMode touch);

    // IZNTUserCallback
    STDMETHODIMP ReceiveProc(LONG_PTR pData, LONG lWidth, LONG lHeight, LONG lBitCount, LONG lSize,
                             LONG bTopDown) override;

    LONG Calls() const { return m_cCalls.load(); }
    DWORD LastThreadId() const { return m_dwThreadId.load(); }
    LONG LastTopDown() const { return m_bTopDown.load(); }

private:
    const HRESULT m_hrVerdict;
    const TouchMode m_touch;
    std::atomic<LONG> m_cCalls{0};
    std::atomic<DWORD> m_dwThreadId{0};
    std::atomic<LONG> m_bTopDown{0};
    std::atomic<DWORD> m_dwChecksum{0};   // keeps the touch from being optimised away
};

// The stream load's callback: the same work, timed. A class of its own, so that the callback of the
// runs compared with their floors reads no timer and keeps no delays, as the floors' callback does.
class CTimedUserCallback final : public CBenchUserCallback
{
public:
    CTimedUserCallback(HRESULT hrVerdict, TouchMode touch);

    // IZNTUserCallback
    STDMETHODIMP ReceiveProc(LONG_PTR pData, LONG lWidth, LONG lHeight, LONG lBitCount, LONG lSize,
                             LONG bTopDown) override;

    // Set before the stream: each call also spins this many QueryPerformanceCounter ticks, as a
    // client's own processing would take.
    void SetWork(LONGLONG llWorkTicks) { m_llWorkTicks = llWorkTicks; }
    // Set before the stream: each of the next cCalls calls with a stamped picture (bench_source.h)
    // records its entry tick less the stamp, the delay since the sample reached the filter.
    HRESULT RecordDelays(size_t cCalls);
    // The delays recorded, once the calls are over.
    std::vector<LONGLONG> Delays() const;

private:
    LONGLONG m_llWorkTicks = 0;
    std::vector<LONGLONG> m_delays;   // sized up front: recording allocates nothing
    std::atomic<size_t> m_cDelays{0};
};

enum class GrabberWork
{
    Touch,   // the client's work only
    Copy,   // then one copy of the frame into a buffer of its own
    ReverseCopy,   // the rows reversed in place first: for a sample of the other row order
    RoundTripCopy,   // the client's work on the main thread (a round trip there and back), then the copy
};

class CBenchGrabberCallback final : public CComObject<ISampleGrabberCB>
{
public:
    // bmi: the frames' picture; pTrip (RoundTripCopy only) outlives this object.
    CBenchGrabberCallback(TouchMode touch, GrabberWork work, const BITMAPINFOHEADER &bmi, CRoundTrip *pTrip,
                          HRESULT *phr);

    // ISampleGrabberCB
    STDMETHODIMP SampleCB(double SampleTime, IMediaSample *pSample) override;
    STDMETHODIMP BufferCB(double SampleTime, BYTE *pBuffer, LONG BufferLen) override;

    LONG Calls() const { return m_cCalls.load(); }
    // Round trips that did not come back in time.
    LONG LateTrips() const { return m_cLateTrips.load(); }

private:
    static void TouchOnTrip(void *pContext);
    void ReverseRows(BYTE *pBuffer, size_t cb);

    const TouchMode m_touch;
    const GrabberWork m_work;
    CRoundTrip *const m_pTrip;
    // Sized once: the floor allocates nothing per frame either.
    std::vector<BYTE> m_copy;
    std::vector<BYTE> m_row;   // ReverseCopy's scratch row
    const size_t m_cRows;
    const BYTE *m_pTripData = nullptr;   // the frame of the trip under way
    size_t m_cbTripData = 0;
    std::atomic<LONG> m_cCalls{0};
    std::atomic<LONG> m_cLateTrips{0};
    std::atomic<DWORD> m_dwChecksum{0};
};
