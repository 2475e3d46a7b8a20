// The module's live objects once they settle. A marshaller whose owner thread has ended is freed by
// the thread pool's wait on that thread, at a moment nothing signals: tests that count objects give
// it that moment, bounded.
#pragma once

#include "baseclasses/unknown.h"

#include <windows.h>

// CBaseObject::ObjectsActive() once it is cExpected, or after dwTimeout ms (a busy machine's moment).
inline LONG ObjectsActiveOnceSettled(LONG cExpected = 0, DWORD dwTimeout = 30000)
{
    const DWORD start = GetTickCount();
    while (CBaseObject::ObjectsActive() != cExpected && GetTickCount() - start < dwTimeout)
        Sleep(10);
    return CBaseObject::ObjectsActive();
}
