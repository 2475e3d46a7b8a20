#include "filter/position_math.h"

#include "baseclasses/comptr.h"
#include "baseclasses/hresult.h"

#include <dvdmedia.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

namespace
{

// The four structures start alike: two RECTs, two DWORD rates, then the 64-bit frame duration.
constexpr DWORD kAvgTimePerFrameOffset = 40;
static_assert(offsetof(VIDEOINFOHEADER, AvgTimePerFrame) == kAvgTimePerFrameOffset);
static_assert(offsetof(VIDEOINFOHEADER2, AvgTimePerFrame) == kAvgTimePerFrameOffset);
static_assert(offsetof(MPEG1VIDEOINFO, hdr) == 0 && offsetof(MPEG2VIDEOINFO, hdr) == 0);

bool CarriesAvgTimePerFrame(const GUID &formattype)
{
    return formattype == FORMAT_VideoInfo || formattype == FORMAT_VideoInfo2 ||
           formattype == FORMAT_MPEG2Video || formattype == FORMAT_MPEGVideo;
}

LONG LowBits(LONGLONG value)
{
    return static_cast<LONG>(static_cast<std::uint32_t>(static_cast<ULONGLONG>(value)));
}

} // namespace

REFERENCE_TIME GetAvgTimePerFrame(const AM_MEDIA_TYPE *pmt)
{
    if (pmt == nullptr || !CarriesAvgTimePerFrame(pmt->formattype) || pmt->pbFormat == nullptr ||
        pmt->cbFormat < kAvgTimePerFrameOffset + sizeof(REFERENCE_TIME))
        return DEFAULT_FRAME_DURATION;
    REFERENCE_TIME duration;
    std::memcpy(&duration, pmt->pbFormat + kAvgTimePerFrameOffset, sizeof(duration));
    return duration;
}

HRESULT ConvertToFrames(IFilterGraph *pGraph, REFERENCE_TIME rtTime, LONG *pFrames)
{
    RETURN_HR_IF(E_POINTER, pFrames == nullptr);
    *pFrames = 0;
    RETURN_HR_IF(E_UNEXPECTED, pGraph == nullptr);
    ComPtr<IMediaSeeking> seeking;
    RETURN_IF_FAILED(pGraph->QueryInterface(IID_IMediaSeeking, seeking.PutVoid()));
    // A graph that answers S_OK without writing the target (Wine's does, for formats it cannot
    // convert) has not converted anything: the untouched marker sends the caller to its fallback.
    constexpr LONGLONG kNotWritten = std::numeric_limits<LONGLONG>::min();
    LONGLONG frames = kNotWritten;
    const HRESULT hr =
        seeking->ConvertTimeFormat(&frames, &TIME_FORMAT_FRAME, rtTime, &TIME_FORMAT_MEDIA_TIME);
    if (FAILED(hr))
        return hr;
    RETURN_HR_IF(E_NOTIMPL, frames == kNotWritten);
    *pFrames = LowBits(frames);
    return hr;
}

REFERENCE_TIME ScaleMediaTime(REFERENCE_TIME rtLastSampleStart, double dRate, REFERENCE_TIME rtSegmentStart)
{
    using Limits = std::numeric_limits<REFERENCE_TIME>;
    const double product = std::trunc(static_cast<double>(rtLastSampleStart) * dRate);
    REFERENCE_TIME scaled;
    if (std::isnan(product))
        scaled = 0;
    // 2^63 is exactly representable; anything at or beyond it does not convert.
    else if (product >= 9223372036854775808.0)
        scaled = Limits::max();
    else if (product < -9223372036854775808.0)
        scaled = Limits::min();
    else
        scaled = static_cast<REFERENCE_TIME>(product);
    const ULONGLONG sum = static_cast<ULONGLONG>(scaled) + static_cast<ULONGLONG>(rtSegmentStart);
    return static_cast<REFERENCE_TIME>(sum);
}

LONG FramesFromDuration(REFERENCE_TIME t, REFERENCE_TIME rtFrameDuration)
{
    const REFERENCE_TIME d = rtFrameDuration > 0 ? rtFrameDuration : DEFAULT_FRAME_DURATION;
    const REFERENCE_TIME half = d / 2;
    if (t < 0)
        return LowBits((t + half) / d);
    // t + half could pass the 64-bit limit; split t into whole frames and a remainder below d.
    const REFERENCE_TIME whole = t / d;
    const REFERENCE_TIME rest = t % d;
    return LowBits(whole + (rest + half) / d);
}
