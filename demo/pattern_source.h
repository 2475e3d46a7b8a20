// The demo's test pattern: colour bars that move to the right over a vertical ramp, every frame made
// before the run and queued in a push source at the head of the graph.
#pragma once

#include "demo/demo_options.h"
#include "harness/test_graph.h"

#include <vector>

constexpr REFERENCE_TIME kPatternFrameTime = 333333;   // 30 frames per second
constexpr DWORD kPatternStallMs = 120000;             // no frame offered for so long: a stall

// One frame of the pattern into bytes (a whole picture of that shape); for 8 bits, palette indices.
void FillPattern(std::vector<BYTE> &bytes, long width, long height, int bits, long frame);

// Adds the pattern source to the graph, connects it to the filter and queues the frames the options
// ask for, then the end of the stream.
HRESULT ConnectPattern(TestGraph &graph, const DemoOptions &options, IBaseFilter *pFilter);
