// tools/bench --scale: how the cost grows with the frame size (each product path beside its floor,
// and beside a plain memcpy of the frame) and with the number of streams on one owner thread or on
// one each. Prints tables with the targets beside them, never enforced, and writes the figures as
// CSV files for tools/bench --plot. Main thread.
#pragma once

#include "bench/bench_options.h"
#include "bench/round_trip.h"

#include <string>

// Each false when something failed to run; csvPath empty: no CSV.
bool RunSizeScale(const BenchOptions &options, CRoundTrip *pTrip, const std::string &csvPath);
bool RunStreamScale(const BenchOptions &options, const std::string &csvPath);
