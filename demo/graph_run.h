// Waiting for the end of a running graph on a thread that receives the callback's posted calls.
#pragma once

#include <dshow.h>

// Dispatches the calling thread's messages until the graph reports EC_COMPLETE (true), an abort, or
// until dwTimeout ms have passed (false).
bool RunUntilComplete(IMediaEventEx *pEvents, DWORD dwTimeout = INFINITE);
