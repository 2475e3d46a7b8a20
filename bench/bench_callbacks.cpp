/*
 * Gives each frame the client work that a run is measured with, and counts the calls. Every
 * picture goes through TouchFrame, whose sum lands in an atomic checksum, so the reads have a
 * visible result. The timed callback wraps the untimed one: it notes the delay, hands the frame
 * on, then spins out the rest of its work time. The grabber callback brings both of its interface
 * methods together in BufferCB, where reversal, touch and copy follow in that order. Buffers are
 * sized before the stream starts, so the frame path only fills them.
 */
#include "bench/bench_callbacks.h"

#include "bench/bench_source.h"
#include "bench/reference_figures.h"
#include "filter/video_format.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

DWORD TouchFrame(const BYTE *pData, size_t cb, TouchMode mode)
{
    DWORD sum = 0;
    if (pData == nullptr)
        return sum;
    switch (mode)
    {
    case TouchMode::None:
        break;
    case TouchMode::Lines:
        for (size_t i = 0; i < cb; i += 64)
            sum += pData[i];
        break;
    case TouchMode::All:
        // A tail shorter than a word is left out: with cb = 10 the words at 0 and 4 are read, and
        // the loop ends because 8 + 4 is past 10.
        for (size_t i = 0; i + sizeof(DWORD) <= cb; i += sizeof(DWORD))
        {
            DWORD word;
            // The copy reads the word whatever the alignment of pData.
            std::memcpy(&word, pData + i, sizeof(word));
            sum += word;
        }
        break;
    }
    return sum;
}

CBenchUserCallback::CBenchUserCallback(HRESULT hrVerdict, TouchMode touch)
    : m_hrVerdict(hrVerdict), m_touch(touch)
{
}

STDMETHODIMP CBenchUserCallback::ReceiveProc(LONG_PTR pData, LONG, LONG, LONG, LONG lSize, LONG bTopDown)
{
    const auto *pixels = reinterpret_cast<const BYTE *>(pData);
    m_dwChecksum.fetch_add(TouchFrame(pixels, lSize > 0 ? static_cast<size_t>(lSize) : 0, m_touch),
                           std::memory_order_relaxed);
    m_dwThreadId = GetCurrentThreadId();
    m_bTopDown = bTopDown;
    ++m_cCalls;
    return m_hrVerdict;
}

CTimedUserCallback::CTimedUserCallback(HRESULT hrVerdict, TouchMode touch)
    : CBenchUserCallback(hrVerdict, touch)
{
}

// Must not run during a stream: ReceiveProc reads the size and writes the entries without a lock.
// On failure the old count stays.
HRESULT CTimedUserCallback::RecordDelays(size_t cCalls)
{
    try
    {
        m_delays.assign(cCalls, 0);
    }
    catch (const std::bad_alloc &)
    {
        return E_OUTOFMEMORY;
    }
    m_cDelays = 0;
    return S_OK;
}

std::vector<LONGLONG> CTimedUserCallback::Delays() const
{
    // Acquire pairs with the release store in ReceiveProc, so every entry below the count is
    // already written when it is copied here.
    const size_t count = std::min(m_cDelays.load(std::memory_order_acquire), m_delays.size());
    return std::vector<LONGLONG>(m_delays.begin(), m_delays.begin() + static_cast<ptrdiff_t>(count));
}

// The entry tick first, then the same work as the untimed callback, then the client's own.
STDMETHODIMP CTimedUserCallback::ReceiveProc(LONG_PTR pData, LONG lWidth, LONG lHeight, LONG lBitCount,
                                             LONG lSize, LONG bTopDown)
{
    const LONGLONG llEntry = TimerTicks();
    const auto *pixels = reinterpret_cast<const BYTE *>(pData);
    const size_t iDelay = m_cDelays.load(std::memory_order_relaxed);
    // Zero stands for no stamp. Once the list is full the stamp isn't read at all, and later
    // frames go unrecorded.
    const LONGLONG llStamp =
        iDelay < m_delays.size() ? StampOf(pixels, lSize > 0 ? static_cast<size_t>(lSize) : 0) : 0;
    if (llStamp != 0)
    {
        m_delays[iDelay] = llEntry - llStamp;
        // Stored after the entry, so a reader never counts an unwritten one. The separate load and
        // store rely on calls that don't overlap.
        m_cDelays.store(iDelay + 1, std::memory_order_release);
    }
    const HRESULT hr = CBenchUserCallback::ReceiveProc(pData, lWidth, lHeight, lBitCount, lSize, bTopDown);
    // Measured from the entry tick, so the touch is part of the work time; with 0 ticks the loop
    // ends at its first test.
    while (TimerTicks() - llEntry < m_llWorkTicks)
    {
    }
    return hr;
}

CBenchGrabberCallback::CBenchGrabberCallback(TouchMode touch, GrabberWork work, const BITMAPINFOHEADER &bmi,
                                             CRoundTrip *pTrip, HRESULT *phr)
    : m_touch(touch), m_work(work), m_pTrip(pTrip),
      m_cRows(static_cast<size_t>(bmi.biHeight < 0 ? -static_cast<LONGLONG>(bmi.biHeight) : bmi.biHeight))
{
    // BufferCB uses the trip without a test of its own, so a missing one is refused here. The
    // caller must set *phr beforehand, since only failures write it.
    if (work == GrabberWork::RoundTripCopy && (pTrip == nullptr || !*pTrip))
    {
        *phr = E_FAIL;
        return;
    }
    try
    {
        // For Touch the buffer stays empty, which is how BufferCB knows to skip the copy.
        if (work != GrabberWork::Touch)
            m_copy.assign(bmi.biSizeImage, 0);
        if (work == GrabberWork::ReverseCopy)
            m_row.assign(RowStride(bmi), 0);
    }
    catch (const std::bad_alloc &)
    {
        *phr = E_OUTOFMEMORY;
    }
}

// Row i and row n - 1 - i exchanged through the scratch row: every byte of the picture moved once.
void CBenchGrabberCallback::ReverseRows(BYTE *pBuffer, size_t cb)
{
    const size_t stride = m_row.size();
    if (pBuffer == nullptr || stride == 0 || stride * m_cRows > cb)
        return;
    // With 5 rows, 0 and 4 then 1 and 3 change places, and row 2 stays where it is.
    for (size_t i = 0; i < m_cRows / 2; ++i)
    {
        BYTE *pFirst = pBuffer + i * stride;
        BYTE *pLast = pBuffer + (m_cRows - 1 - i) * stride;
        std::memcpy(m_row.data(), pFirst, stride);
        std::memcpy(pFirst, pLast, stride);
        std::memcpy(pLast, m_row.data(), stride);
    }
}

void CBenchGrabberCallback::TouchOnTrip(void *pContext)
{
    auto *pThis = static_cast<CBenchGrabberCallback *>(pContext);
    pThis->m_dwChecksum.fetch_add(TouchFrame(pThis->m_pTripData, pThis->m_cbTripData, pThis->m_touch),
                                  std::memory_order_relaxed);
}

STDMETHODIMP CBenchGrabberCallback::SampleCB(double, IMediaSample *pSample)
{
    BYTE *pBuffer = nullptr;
    if (pSample == nullptr || FAILED(pSample->GetPointer(&pBuffer)))
        return E_POINTER;
    const long cb = pSample->GetActualDataLength();
    // Both grabber modes do the same work this way; the sample time is not used.
    return BufferCB(0, pBuffer, cb);
}

STDMETHODIMP CBenchGrabberCallback::BufferCB(double, BYTE *pBuffer, LONG BufferLen)
{
    const size_t cb = BufferLen > 0 ? static_cast<size_t>(BufferLen) : 0;
    if (m_work == GrabberWork::ReverseCopy)
        ReverseRows(pBuffer, cb);
    if (m_work == GrabberWork::RoundTripCopy)
    {
        // Set before Run, because TouchOnTrip finds the frame only through these fields.
        m_pTripData = pBuffer;
        m_cbTripData = cb;
        if (!m_pTrip->Run(&TouchOnTrip, this))
            ++m_cLateTrips;
    }
    else
    {
        m_dwChecksum.fetch_add(TouchFrame(pBuffer, cb, m_touch), std::memory_order_relaxed);
    }
    if (pBuffer != nullptr && !m_copy.empty())
        std::memcpy(m_copy.data(), pBuffer, std::min(cb, m_copy.size()));
    ++m_cCalls;
    return S_OK;
}
