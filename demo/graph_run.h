// Waiting for the end of a running graph on a thread that receives the callback's posted calls.
#pragma once

#include <dshow.h>

#include <functional>

// How a run ended, and the graph's error code when it aborted on one.
struct RunEnd
{
    enum Kind
    {
        Complete,     // EC_COMPLETE
        ErrorAbort,   // EC_ERRORABORT(EX), or no events to wait for: hr says why
        UserAbort,    // EC_USERABORT: the renderer's window was closed
        TimedOut,     // no end within the time given (or the wait failed)
    } kind = TimedOut;
    HRESULT hr = S_OK;
};

// Dispatches the calling thread's messages until the graph reports its end, or until dwTimeout ms
// have passed; with progress, since its value last changed: a long run that moves is not cut off.
RunEnd RunToEnd(IMediaEventEx *pEvents, DWORD dwTimeout = INFINITE,
                const std::function<LONG()> &progress = {});
inline bool RunUntilComplete(IMediaEventEx *pEvents, DWORD dwTimeout = INFINITE)
{
    return RunToEnd(pEvents, dwTimeout).kind == RunEnd::Complete;
}
