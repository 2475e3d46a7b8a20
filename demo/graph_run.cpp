/*
 * Alternates between pumping messages until the graph's event handle is signalled and draining its
 * event queue, where the first ending event decides the result.
 */
#include "demo/graph_run.h"

#include "harness/message_pump.h"

RunEnd RunToEnd(IMediaEventEx *pEvents, DWORD dwTimeout, const std::function<LONG()> &progress)
{
    RunEnd end;
    HANDLE hEvent = nullptr;
    const HRESULT hr = pEvents->GetEventHandle(reinterpret_cast<OAEVENT *>(&hEvent));
    if (FAILED(hr))
        return {RunEnd::ErrorAbort, hr};
    DWORD start = GetTickCount();
    LONG seen = progress ? progress() : 0;
    for (;;)
    {
        DWORD remaining = INFINITE;
        if (dwTimeout != INFINITE)
        {
            // Sampled only when a wait ends: with a 1000 ms timeout and the last change at 900, an
            // eventless wait restarts the clock at 1000 and gives up at 2000.
            if (progress && progress() != seen)
            {
                seen = progress();
                start = GetTickCount();
            }
            // Unsigned subtraction stays right when the tick count wraps to 0.
            const DWORD elapsed = GetTickCount() - start;
            if (elapsed >= dwTimeout)
                return end;
            remaining = dwTimeout - elapsed;
        }
        // A wait that runs out is looked at again above: the stream may still be moving.
        if (!PumpUntilSignalled(hEvent, remaining))
        {
            if (dwTimeout == INFINITE)
                return end;
            continue;
        }
        long code = 0;
        LONG_PTR param1 = 0, param2 = 0;
        while (pEvents->GetEvent(&code, &param1, &param2, 0) == S_OK)
        {
            // Freed first, since param1 is read below only as a number.
            pEvents->FreeEventParams(code, param1, param2);
            if (code == EC_COMPLETE)
                return {RunEnd::Complete, S_OK};
            if (code == EC_ERRORABORT || code == EC_ERRORABORTEX)
                return {RunEnd::ErrorAbort, static_cast<HRESULT>(param1)};
            if (code == EC_USERABORT)
                return {RunEnd::UserAbort, S_OK};
        }
    }
}
