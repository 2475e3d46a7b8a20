/*
 * Keeps a thread's message queue moving while it waits for an event, which RunWhilePumping has its
 * worker set when the work is done.
 */
#include "harness/message_pump.h"

#include "baseclasses/amevent.h"

#include <system_error>
#include <thread>

void PumpMessages()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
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
    CAMEvent done(TRUE);
    if (!done)
        return E_OUTOFMEMORY;
    std::thread worker;
    try
    {
        // Capturing by reference holds because join comes before the return.
        worker = std::thread([&] {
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
