// The stream position of CVideoCallbackFilter. NewSegment comes on the streaming thread, the
// readers on any client thread; the fields are atomic, so no lock is taken.
#include "video_callback_filter.h"

#include "filter/position_math.h"

HRESULT CVideoCallbackFilter::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate)
{
    m_dRate = dRate;
    m_rtLastSampleStart = 0;
    m_rtSegmentStart = tStart;
    return CTransInPlaceFilter::NewSegment(tStart, tStop, dRate);
}

REFERENCE_TIME CVideoCallbackFilter::GetCurrentMediaTime() const
{
    return ScaleMediaTime(m_rtLastSampleStart.load(), m_dRate.load(), m_rtSegmentStart.load());
}

void CVideoCallbackFilter::ComputeFramePosition(LONG *pFrames)
{
    const REFERENCE_TIME t = GetCurrentMediaTime();
    // Only a plain S_OK from the graph stands; anything else falls back to the frame duration,
    // where a duration of 0 counts as one thirtieth of a second.
    if (ConvertToFrames(Graph().Get(), t, pFrames) != S_OK)
        *pFrames = FramesFromDuration(t, GetFrameDuration());
}

REFERENCE_TIME CVideoCallbackFilter::GetFrameDuration() const
{
    // 333333 without an input pin or connection; set and reset with the input connection.
    return m_rtInputFrameDuration.load();
}
