#include "harness/message_pump.h"

#include "baseclasses/amevent.h"

#include <system_error>
#include <thread>

namespace
{
// Posted to the pumping thread by RunWhilePumping's worker, with lParam an event to set: once it is
// set, the loop runs and a call posted to the thread is taken at once.
UINT PumpProbeMessage()
{
    static const UINT id = RegisterWindowMessageA("ZNT harness pump probe");
    return id;
}
}   // namespace

void PumpMessages()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        if (msg.hwnd == nullptr && msg.message == PumpProbeMessage())
        {
            SetEvent(reinterpret_cast<HANDLE>(msg.lParam));
            continue;
        }
        DispatchMessageA(&msg);
    }
}

bool PumpUntilSignalled(HANDLE hEvent, DWORD dwTimeout)
{
    const DWORD start = GetTickCount();
    for (;;)
    {
        DWORD remaining = INFINITE;
        if (dwTimeout != INFINITE)
        {
            // Unsigned subtraction survives the tick counter's wrap: from 0xFFFFFFF0 to 0x10 is 32
            // ms.
            const DWORD elapsed = GetTickCount() - start;
            remaining = elapsed < dwTimeout ? dwTimeout - elapsed : 0;
        }
        const DWORD wait = MsgWaitForMultipleObjects(1, &hEvent, FALSE, remaining, QS_ALLINPUT);
        if (wait == WAIT_OBJECT_0)
            return true;
        // WAIT_OBJECT_0 + 1 means messages arrived; a timeout or a failed wait ends here.
        if (wait != WAIT_OBJECT_0 + 1)
            return false;
        PumpMessages();
    }
}

HRESULT RunWhilePumping(const std::function<void()> &work)
{
    CAMEvent done(TRUE), pumping(TRUE);
    if (!done || !pumping)
        return E_OUTOFMEMORY;
    const DWORD dwPumpThread = GetCurrentThreadId();
    const UINT probe = PumpProbeMessage();
    std::thread worker;
    try
    {
        worker = std::thread([&] {
            // The work starts once this thread dispatches: a callback the work makes post to it from
            // its first frame is then not kept waiting while the pump is still starting up.
            if (PostThreadMessageA(dwPumpThread, probe, 0, reinterpret_cast<LPARAM>(pumping.Handle())))
                pumping.Wait();
            work();
            done.Set();
        });
    }
    catch (const std::system_error &)
    {
        return E_OUTOFMEMORY;
    }
    PumpUntilSignalled(done.Handle());
    worker.join();
    return S_OK;
}
