// The runs of several configurations on one format, taken in turn: what the default tables and the
// size scale are made of. Main thread.
#pragma once

#include "bench/bench_run.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

struct ConfigRuns
{
    BenchConfig config;
    HRESULT hr = S_OK;             // the first failure: building or a run
    std::string notes;             // the first run's that had any
    std::vector<double> us;        // per run, inside Deliver per frame
    std::vector<double> wall;
    LONGLONG cAllocations = 0;     // over all timed frames
    LONGLONG cFrames = 0;
};

// One ConfigRuns for each configuration, none run yet.
std::vector<ConfigRuns> RunsOf(const std::vector<BenchConfig> &configs);

// Each run of every configuration in turn, so that a slow moment of the machine falls on all of them,
// each in a graph of its own: where the buffers land in memory changes a copy's speed, and it should
// vary from run to run, not stay with one configuration.
void StreamInTurn(const BenchSettings &settings, const CMediaType &mt, CRoundTrip *pTrip,
                  std::vector<ConfigRuns> &all);

// The configuration's runs, when it has any and none failed.
const ConfigRuns *FindRuns(const std::vector<ConfigRuns> &all, BenchConfig config);

// The scale's CSV files: one opened for writing, or null (said on stderr) when it cannot be.
using CsvFile = std::unique_ptr<FILE, int (*)(FILE *)>;
CsvFile OpenCsv(const std::string &path);
