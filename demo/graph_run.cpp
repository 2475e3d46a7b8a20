#include "demo/graph_run.h"

#include "harness/message_pump.h"

RunEnd RunToEnd(IMediaEventEx *pEvents, DWORD dwTimeout)
{
    RunEnd end;
    HANDLE hEvent = nullptr;
    const HRESULT hr = pEvents->GetEventHandle(reinterpret_cast<OAEVENT *>(&hEvent));
    if (FAILED(hr))
        return {RunEnd::ErrorAbort, hr};
    const DWORD start = GetTickCount();
    for (;;)
    {
        DWORD remaining = INFINITE;
        if (dwTimeout != INFINITE)
        {
            const DWORD elapsed = GetTickCount() - start;
            if (elapsed >= dwTimeout)
                return end;
            remaining = dwTimeout - elapsed;
        }
        if (!PumpUntilSignalled(hEvent, remaining))
            return end;
        long code = 0;
        LONG_PTR param1 = 0, param2 = 0;
        while (pEvents->GetEvent(&code, &param1, &param2, 0) == S_OK)
        {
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
