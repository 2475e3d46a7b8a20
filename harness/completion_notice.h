// CCompletionNotice: when a renderer tells the graph its stream has ended. A renderer reports
// EC_COMPLETE while it runs; an end of stream that arrives while it is paused (a short stream
// delivered during the pause that comes before Run) is held until Run. Stop and a flush forget it.
#pragma once

#include "baseclasses/streams.h"

class CCompletionNotice
{
public:
    explicit CCompletionNotice(CBaseFilter *pFilter) : m_pFilter(pFilter) {}
    CCompletionNotice(const CCompletionNotice &) = delete;
    CCompletionNotice &operator=(const CCompletionNotice &) = delete;

    void EndOfStream();   // on the streaming thread
    void Running();       // after the filter's own Run
    void Forget();        // Stop, BeginFlush

private:
    CBaseFilter *const m_pFilter;
    CCritSec m_cs;   // guards m_bHeld; nothing is called while it is held
    bool m_bHeld GUARDED_BY(m_cs) = false;
};
