// Counting the heap allocations of the benchmark program's own code: the filter's core, the harness
// and the benchmark are linked into it, so every allocation they make goes through its imports of
// the C runtime's and the system's allocators, which CountAllocations redirects through a counter.
// What the platform's DLLs allocate inside themselves is not counted. Any thread.
#pragma once

#include <windows.h>

// Installs the counters (once, before the first graph); false when no import could be redirected.
bool CountAllocations();
// Allocations counted so far, on all threads.
LONGLONG AllocationCount();
// The process's private bytes: the committed memory of its own.
SIZE_T PrivateBytes();
