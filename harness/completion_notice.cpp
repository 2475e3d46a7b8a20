#include "harness/completion_notice.h"

namespace
{
bool IsRunning(CBaseFilter *pFilter)
{
    FILTER_STATE state = State_Stopped;
    return SUCCEEDED(pFilter->GetState(0, &state)) && state == State_Running;
}
}   // namespace

void CCompletionNotice::EndOfStream()
{
    bool bNow = false;
    {
        CAutoLock lock(&m_cs);
        // Run sets the state before it looks for a held end: one of the two reports it, once.
        bNow = IsRunning(m_pFilter);
        m_bHeld = !bNow;
    }
    if (bNow)
        m_pFilter->NotifyEvent(EC_COMPLETE, S_OK, 0);
}

void CCompletionNotice::Running()
{
    bool bHeld = false;
    {
        CAutoLock lock(&m_cs);
        bHeld = IsRunning(m_pFilter) && m_bHeld;
        if (bHeld)
            m_bHeld = false;
    }
    if (bHeld)
        m_pFilter->NotifyEvent(EC_COMPLETE, S_OK, 0);
}

void CCompletionNotice::Forget()
{
    CAutoLock lock(&m_cs);
    m_bHeld = false;
}
