// Making the ZANT Video Callback Filter in process, straight from the core library, as the tests,
// the demo and the benchmark do.
#pragma once

#include "baseclasses/comptr.h"
#include "filter/video_callback_filter.h"

// A new filter (one reference) or null when it could not be made, with the C++ object behind it for
// its internal members when ppObject is given.
ComPtr<IBaseFilter> CreateCallbackFilter(CVideoCallbackFilter **ppObject = nullptr);
