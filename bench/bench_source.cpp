/*
 * Pushes prepared pictures of one fixed media type downstream on whatever thread calls Stream. The
 * constructor makes two patterned pictures and a copy of the type with the height's sign turned,
 * and reports failure through phr; connecting then settles type and buffers through the pin.
 * Stream walks the warm-up frames and then the timed ones, and hands each to DeliverOne, which
 * fills and paces the sample before it reads the start tick. Little more than Deliver therefore
 * falls between the two ticks that Stream adds up.
 */
#include "bench/bench_source.h"

#include "bench/allocation_count.h"
#include "bench/reference_figures.h"
#include "filter/video_format.h"

#include <algorithm>
#include <cstring>

namespace
{
// {3E1B5C62-8D47-4F0A-B6E9-27C4D18A9F05}: not registered, only reported by GetClassID.
const CLSID CLSID_BenchSource = {
    0x3e1b5c62, 0x8d47, 0x4f0a, {0xb6, 0xe9, 0x27, 0xc4, 0xd1, 0x8a, 0x9f, 0x05}};

// Gives 0 both for a type without a video format and for one that states no image size; the
// constructor refuses either.
DWORD ImageBytesOf(const CMediaType &mt)
{
    const VIDEOINFOHEADER *pvi = VideoInfoOf(mt);
    return pvi != nullptr ? pvi->bmiHeader.biSizeImage : 0;
}

void WaitUntil(LONGLONG llDue)
{
    // The rest is cut to whole milliseconds: 2900 us left asks for Sleep(2), and less than 1 ms
    // for Sleep(0).
    const LONGLONG llLeft = llDue - TimerTicks();
    if (llLeft > 0)
        Sleep(static_cast<DWORD>(static_cast<double>(llLeft) * MicrosPerTick() / 1000));
}
}   // namespace

LONGLONG StampOf(const BYTE *pData, size_t cb)
{
    LONGLONG llStamp = 0;
    if (pData != nullptr && cb >= sizeof(llStamp))
        std::memcpy(&llStamp, pData, sizeof(llStamp));
    return llStamp;
}

CBenchSourcePin::CBenchSourcePin(CBenchSource *pSource, CCritSec *pLock, HRESULT *phr)
    : CBaseOutputPin("Bench source pin", pSource, pLock, phr, L"Out"), m_pSource(pSource)
{
}

HRESULT CBenchSourcePin::CheckMediaType(const CMediaType *pmt)
{
    // Only the type the source was made with connects. The opposite row order is never offered
    // here; it goes downstream attached to a sample.
    return *pmt == m_pSource->m_mt ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CBenchSourcePin::GetMediaType(int iPosition, CMediaType *pmt)
{
    // The one type the source was made with.
    if (iPosition != 0)
        return iPosition < 0 ? E_INVALIDARG : VFW_S_NO_MORE_ITEMS;
    return pmt->Set(m_pSource->m_mt);
}

HRESULT CBenchSourcePin::DecideBufferSize(IMemAllocator *pAlloc, ALLOCATOR_PROPERTIES *pRequest)
{
    // Downstream's wishes are raised where needed, never lowered: with 3 buffers wanted here, a
    // request for 1 becomes 3 and a request for 5 stays 5.
    ALLOCATOR_PROPERTIES request = *pRequest;
    request.cBuffers = std::max(request.cBuffers, m_pSource->m_cBuffers);
    request.cbBuffer = std::max(request.cbBuffer, static_cast<long>(m_pSource->m_cbImage));
    request.cbAlign = std::max(request.cbAlign, 1L);
    ALLOCATOR_PROPERTIES actual{};
    RETURN_IF_FAILED(pAlloc->SetProperties(&request, &actual));
    // SetProperties may succeed and still grant less than was asked, so the granted figures
    // decide.
    RETURN_HR_IF(E_FAIL, actual.cbBuffer < request.cbBuffer || actual.cBuffers < request.cBuffers);
    return S_OK;
}

CBenchSource::CBenchSource(const CMediaType &mt, long cBuffers, HRESULT *phr)
    : CBaseFilter("Bench source", nullptr, &m_csFilter, CLSID_BenchSource), m_mt(mt), m_cBuffers(cBuffers),
      m_cbImage(ImageBytesOf(mt))
{
    // Must come before the format block is touched: a nonzero size proves that there is a
    // VIDEOINFOHEADER, which the cast further down relies on.
    if (m_cbImage == 0)
    {
        *phr = VFW_E_INVALIDMEDIATYPE;
        return;
    }
    // Set copies the format block, so turning the height's sign leaves m_mt as it was.
    const HRESULT hrOpposite = m_mtOpposite.Set(mt);
    if (FAILED(hrOpposite))
    {
        *phr = hrOpposite;
        return;
    }
    auto *pvi = reinterpret_cast<VIDEOINFOHEADER *>(m_mtOpposite.Format());
    pvi->bmiHeader.biHeight = -pvi->bmiHeader.biHeight;
    try
    {
        m_pictures.assign(2, std::vector<BYTE>(m_cbImage));
    }
    catch (...)
    {
        *phr = E_OUTOFMEMORY;
        return;
    }
    for (size_t n = 0; n < m_pictures.size(); ++n)
    {
        // i * 7 repeats every 256 bytes, i >> 11 shifts the pattern by one every 2048 bytes, and n
        // * 85 sets the pictures apart: byte 2048 is 1 in the first and 86 in the second.
        for (DWORD i = 0; i < m_cbImage; ++i)
            m_pictures[n][i] = static_cast<BYTE>(i * 7 + (i >> 11) + n * 85);
    }
    m_pPin.reset(new (std::nothrow) CBenchSourcePin(this, &m_csFilter, phr));
    if (m_pPin == nullptr)
        *phr = E_OUTOFMEMORY;
}

CBasePin *CBenchSource::GetPin(int n)
{
    return n == 0 ? m_pPin.get() : nullptr;
}

HRESULT CBenchSource::DeliverOne(const StreamPlan &plan, const CMediaType *pmtAttached, long iFrame,
                                 LONGLONG *pllStart, LONGLONG *pllEnd)
{
    ComPtr<IMediaSample> sample;
    // Waits here while downstream holds every buffer. That wait counts in the wall time but not in
    // the Deliver time.
    RETURN_IF_FAILED(m_pPin->GetDeliveryBuffer(sample.Put(), nullptr, nullptr, 0));
    BYTE *pBuffer = nullptr;
    RETURN_IF_FAILED(sample->GetPointer(&pBuffer));
    RETURN_HR_IF(VFW_E_BUFFER_OVERFLOW, sample->GetSize() < static_cast<long>(m_cbImage));
    if (plan.bFill)
        std::memcpy(pBuffer, m_pictures[iFrame % m_pictures.size()].data(), m_cbImage);
    RETURN_IF_FAILED(sample->SetActualDataLength(static_cast<long>(m_cbImage)));
    // Untimed: the renderer shows each sample at once instead of waiting for a clock.
    RETURN_IF_FAILED(sample->SetTime(nullptr, nullptr));
    RETURN_IF_FAILED(sample->SetSyncPoint(TRUE));
    if (pmtAttached != nullptr)
        RETURN_IF_FAILED(sample->SetMediaType(const_cast<CMediaType *>(pmtAttached)));
    // The index includes the warm-up frames: with 10 of them, the first timed frame is due ten
    // intervals after llFirstDue.
    if (plan.llIntervalTicks > 0)
        WaitUntil(plan.llFirstDue + iFrame * plan.llIntervalTicks);
    *pllStart = TimerTicks();
    if (plan.bStamp && m_cbImage >= sizeof(*pllStart))
    {
        // Written after the fill, which would overwrite it, and after the start tick is read,
        // since that is the value it carries.
        const LONGLONG llStamp = iFrame < plan.cWarmup ? 0 : *pllStart;
        std::memcpy(pBuffer, &llStamp, sizeof(llStamp));
    }
    const HRESULT hr = m_pPin->Deliver(sample.Get());
    *pllEnd = TimerTicks();
    return hr;
}

StreamTiming CBenchSource::Stream(const StreamPlan &plan)
{
    StreamTiming timing;
    timing.hr = S_OK;
    if (plan.onStart)
        plan.onStart();
    LONGLONG llFirst = 0;
    LONGLONG llLast = 0;
    for (long i = 0; i < plan.cWarmup + plan.cFrames; ++i)
    {
        if (i == plan.cWarmup)
        {
            // Stored negative so that adding the later count leaves the difference: -500 and then
            // +620 gives 120. Taken before the lateness test, so skipping this frame does not lose
            // the starting figures.
            timing.cbPrivateBefore = PrivateBytes();
            timing.cAllocations = -AllocationCount();
        }
        // With a first due tick of 0 and an interval of 100, frame 3 is dropped once the tick is
        // 400, when frame 4 is due.
        if (plan.bSkipLate && plan.llIntervalTicks > 0 &&
            TimerTicks() >= plan.llFirstDue + (i + 1) * plan.llIntervalTicks)
        {
            if (i >= plan.cWarmup)
                ++timing.cSkipped;
            continue;
        }
        LONGLONG llStart = 0;
        LONGLONG llEnd = 0;
        const CMediaType *pmtAttached = plan.bOppositeRows && i == 0 ? &m_mtOpposite : nullptr;
        const HRESULT hr = DeliverOne(plan, pmtAttached, i, &llStart, &llEnd);
        if (FAILED(hr))
        {
            timing.hr = hr;
            break;
        }
        if (plan.onDelivered)
            plan.onDelivered(i, llStart, llEnd);
        if (i < plan.cWarmup)
            continue;
        // The first frame really delivered starts the wall time; the one at index cWarmup may have
        // been skipped.
        if (timing.cTimed++ == 0)
            llFirst = llStart;
        llLast = llEnd;
        timing.llDeliverTicks += llEnd - llStart;
    }
    timing.llWallTicks = llLast - llFirst;
    timing.cAllocations += AllocationCount();
    timing.cbPrivateAfter = PrivateBytes();
    // Sent after a failed delivery too, so that downstream still sees the stream end. Its own
    // failure is kept only when none came before.
    const HRESULT hrEnd = m_pPin->DeliverEndOfStream();
    if (timing.hr == S_OK && FAILED(hrEnd))
        timing.hr = hrEnd;
    if (plan.onEnd)
        plan.onEnd();
    return timing;
}
