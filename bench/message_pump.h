// Runs work on a new thread while the calling thread dispatches its window messages, as an
// application's main thread does while a graph streams: posted callbacks reach it meanwhile.
#pragma once

#include <windows.h>

#include <functional>

// S_OK once work has returned; E_OUTOFMEMORY when no thread could be started.
HRESULT RunWhilePumping(const std::function<void()> &work);
