// One run of the demo: the graph from the pattern or the file through the filter, made from the
// module, into the bitmap sink or the platform's renderer; the callback installed from this thread,
// which pumps messages until the end, so every call is carried over from the streaming thread.
#pragma once

#include "demo/demo_options.h"

// The process's exit code: 0 for a good run, 1 when it failed (and the error stream says why).
// Needs an apartment-threaded COM on the calling thread.
int RunDemo(const DemoOptions &options);
