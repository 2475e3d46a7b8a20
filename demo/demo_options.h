// Command line of the demo.
#pragma once

#include <string>

struct DemoOptions
{
    long width = 640;
    long height = 480;
    int bits = 32;
    long frames = 90;
    std::string out = "demo-frames";
};

// False (with a reason in *pError) for an unknown option or a value out of range.
bool ParseDemoOptions(int argc, char **argv, DemoOptions *pOptions, std::string *pError);
const char *DemoUsage();
