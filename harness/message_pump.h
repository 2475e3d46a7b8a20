// Dispatching the calling thread's window messages while it waits, as an application's main thread
// does while a graph streams: the callbacks posted to it run meanwhile.
#pragma once

#include <windows.h>

#include <functional>

// Dispatches everything waiting in the calling thread's queue.
void PumpMessages();

// Dispatches the calling thread's messages until hEvent is signalled; false when dwTimeout runs out
// (or the wait fails) first.
bool PumpUntilSignalled(HANDLE hEvent, DWORD dwTimeout = INFINITE);

// Runs work on a thread of its own while the calling thread dispatches its messages; work starts once
// the calling thread has dispatched a message of the worker's. S_OK once work has returned;
// E_OUTOFMEMORY when no thread could be started.
HRESULT RunWhilePumping(const std::function<void()> &work);
