#include "demo/graph_run.h"

#include "harness/message_pump.h"

bool RunUntilComplete(IMediaEventEx *pEvents, DWORD dwTimeout)
{
    HANDLE hEvent = nullptr;
    if (FAILED(pEvents->GetEventHandle(reinterpret_cast<OAEVENT *>(&hEvent))))
        return false;
    const DWORD start = GetTickCount();
    for (;;)
    {
        DWORD remaining = INFINITE;
        if (dwTimeout != INFINITE)
        {
            const DWORD elapsed = GetTickCount() - start;
            if (elapsed >= dwTimeout)
                return false;
            remaining = dwTimeout - elapsed;
        }
        if (!PumpUntilSignalled(hEvent, remaining))
            return false;
        long code = 0;
        LONG_PTR param1 = 0, param2 = 0;
        while (pEvents->GetEvent(&code, &param1, &param2, 0) == S_OK)
        {
            pEvents->FreeEventParams(code, param1, param2);
            if (code == EC_COMPLETE)
                return true;
            if (code == EC_ERRORABORT || code == EC_USERABORT)
                return false;
        }
    }
}
