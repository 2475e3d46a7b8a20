// Command line of the demo.
#pragma once

#include <string>
#include <vector>

constexpr long kDemoMaxSide = 4096;
constexpr long kDemoMaxFrames = 100000;
// Every frame of the pattern is made before the graph runs: together they must fit the process.
constexpr unsigned long long kDemoMaxPatternBytes = 512ull << 20;

struct DemoOptions
{
    long width = 640;
    long height = 480;
    int bits = 32;
    long frames = 90;
    std::string out = "demo-frames";   // names in UTF-8
    std::string file;                  // a video file to stream in place of the pattern
    bool window = false;   // show the delivered frames in the platform's video renderer instead
};

// The arguments after the program's name, in UTF-8. False for an unknown option or a refused value,
// with *pError naming the option and saying why.
bool ParseDemoOptions(const std::vector<std::string> &args, DemoOptions *pOptions, std::string *pError);
const char *DemoUsage();
// The names of the options ParseDemoOptions accepts (the program answers --help and -h itself).
std::vector<std::string> DemoOptionNames();
