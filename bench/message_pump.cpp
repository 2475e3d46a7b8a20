/*
 * The worker signals an event once work returns; until then the caller alternates between sleeping
 * on that event or new input and emptying its queue, then joins.
 */
#include "bench/message_pump.h"

#include "baseclasses/amevent.h"

#include <thread>

HRESULT RunWhilePumping(const std::function<void()> &work)
{
    CAMEvent done(TRUE);
    if (!done)
        return E_OUTOFMEMORY;
    std::thread worker;
    try
    {
        worker = std::thread([&] {
            work();
            done.Set();
        });
    }
    catch (...)
    {
        return E_OUTOFMEMORY;
    }
    const HANDLE hDone = done.Handle();
    while (MsgWaitForMultipleObjects(1, &hDone, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0 + 1)
    {
        MSG msg;
        // Emptied completely, because the wait above wakes only for input that arrived since the
        // last peek.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    }
    worker.join();
    return S_OK;
}
