// What the demo prints after a run: the summary of what reached the callback and where the pictures
// went, and why a run failed.
#pragma once

#include "demo/bitmap_sink.h"
#include "demo/demo_callback.h"
#include "demo/demo_options.h"
#include "demo/filter_module.h"
#include "demo/graph_run.h"

#include <string>

// The position the filter gave after the run.
struct RunPosition
{
    double seconds = 0;
    LONG frame = 0;
};

// The picture the filter's input connected with: width, height without its sign, bit count; zeros
// when it is not connected.
struct FrameShape
{
    LONG width = 0;
    LONG height = 0;
    LONG bits = 0;
};
FrameShape InputShape(IBaseFilter *pFilter);

// For a run of the pattern, what became of the frames that never reached the callback: the filter
// drops a frame at once while a call is late (its 500 ms bound), which a busy machine can cause.
// Empty when every frame arrived, and for a file, whose frames are not counted ahead.
std::string MissedFramesNote(const DemoOptions &options, const CDemoCallback &callback);

// The summary on standard output; pSink is null when the platform's renderer showed the frames.
void PrintSummary(const DemoOptions &options, const CFilterModule &module, IBaseFilter *pFilter,
                  const CDemoCallback &callback, const CBitmapSink *pSink, const std::string &folder,
                  const RunPosition &position);

// Why the run failed, as far as the graph, the callback and the sink tell; empty when it did not.
std::string RunFailure(const DemoOptions &options, HRESULT hrRun, const RunEnd &end,
                       const CDemoCallback &callback, const CBitmapSink *pSink, bool sheetWritten);
