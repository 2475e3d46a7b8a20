// Command line of the benchmark.
#pragma once

#include "bench/bench_run.h"

#include <string>
#include <vector>

struct BenchFormat
{
    long width;
    long height;
    int bits;   // 16, 24 or 32
};

struct BenchOptions
{
    std::vector<BenchFormat> formats{{320, 240, 32}, {640, 480, 32}, {1920, 1080, 32}, {640, 480, 24}};
    std::vector<BenchConfig> configs{BenchConfig::NullRenderer, BenchConfig::SampleGrabber,
                                     BenchConfig::FilterNoCallback, BenchConfig::FilterDirect,
                                     BenchConfig::FilterPosted, BenchConfig::FilterPostedLast};
    BenchSettings settings;
};

// False (with a reason in *pError) for an unknown option or a value out of range.
bool ParseBenchOptions(int argc, char **argv, BenchOptions *pOptions, std::string *pError);
const char *BenchUsage();
const char *TouchName(TouchMode mode);
