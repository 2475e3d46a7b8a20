// Command line of the benchmark.
#pragma once

#include "bench/bench_run.h"

#include <string>
#include <vector>

struct BenchFormat
{
    long width;
    long height;
    int bits;   // 8 (with a palette), 16, 24 or 32
};

struct BenchOptions
{
    std::vector<BenchFormat> formats{{640, 480, 32},   {640, 480, 24},   {640, 480, 8},
                                     {1920, 1080, 32}, {1920, 1080, 24}, {1920, 1080, 8}};
    // The floors and the product paths measured against them.
    std::vector<BenchConfig> configs{BenchConfig::FloorCopy,        BenchConfig::FloorRoundTrip,
                                     BenchConfig::FloorReverseCopy, BenchConfig::FilterDirect,
                                     BenchConfig::FilterPosted,     BenchConfig::FilterRepeatOpposite};
    BenchSettings settings;
    // --scale: the size and stream scales (scale.h) in place of the tables of the formats above.
    bool bScale = false;
    std::string csvDir;   // where --scale writes its CSV files; empty: none
    long cStreamFrames = 100;   // counted per graph in the stream scale
    std::vector<long> streamWorkUs{0, 5000, 40000};   // the callback works the stream scale is run with
};

// False (with a reason in *pError) for an unknown option or a value out of range.
bool ParseBenchOptions(int argc, char **argv, BenchOptions *pOptions, std::string *pError);
const char *BenchUsage();
const char *TouchName(TouchMode mode);
