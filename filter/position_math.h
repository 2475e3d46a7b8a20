// The arithmetic behind the stream position: frame durations from the media type, the graph's
// frame conversion and the fallback rounding. Called on client threads; no state.
#pragma once

#include <dshow.h>

// Carried by strmiids; the mingw-w64 headers do not declare it.
extern "C" const GUID FORMAT_MPEG2Video;

// One thirtieth of a second, when the media type does not say.
inline constexpr REFERENCE_TIME DEFAULT_FRAME_DURATION = 333333;

// AvgTimePerFrame of a VideoInfo, VideoInfo2, MPEG2Video or MPEGVideo block (all at byte 40),
// read only when the block holds it; DEFAULT_FRAME_DURATION otherwise or for a null pmt.
REFERENCE_TIME GetAvgTimePerFrame(const AM_MEDIA_TYPE *pmt);

// The graph's IMediaSeeking conversion of a media time to a frame number (its low 32 bits).
// E_UNEXPECTED without a graph; *pFrames is 0 unless the conversion succeeds.
HRESULT ConvertToFrames(IFilterGraph *pGraph, REFERENCE_TIME rtTime, LONG *pFrames);

// rtSegmentStart + rtLastSampleStart * dRate, the product truncated toward zero. A product beyond
// the 64-bit range saturates (NaN counts as 0); the sum wraps like the 64-bit addition it is.
REFERENCE_TIME ScaleMediaTime(REFERENCE_TIME rtLastSampleStart, double dRate, REFERENCE_TIME rtSegmentStart);

// The frame whose start lies nearest to t: (t + d/2) / d on signed 64 bits, truncated toward zero,
// low 32 bits; a halfway time counts as the later frame. A duration of 0 or less means
// DEFAULT_FRAME_DURATION. No intermediate overflows, whatever t is.
LONG FramesFromDuration(REFERENCE_TIME t, REFERENCE_TIME rtFrameDuration);
