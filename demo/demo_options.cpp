#include "demo/demo_options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace
{
bool ParseNumber(const char *text, long lo, long hi, long *pValue)
{
    char *end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < lo || value > hi)
        return false;
    *pValue = value;
    return true;
}
}

const char *DemoUsage()
{
    return "usage: zntdemo [--width N] [--height N] [--bits 8|16|24|32] [--frames N] [--out FOLDER]\n"
           "  streams N frames (default 90) of a moving pattern, 640x480 RGB32 by default, through the\n"
           "  ZANT Video Callback Filter with a sample callback, and writes the delivered frames as\n"
           "  .bmp files into FOLDER (default demo-frames).\n";
}

bool ParseDemoOptions(int argc, char **argv, DemoOptions *pOptions, std::string *pError)
{
    for (int i = 1; i < argc; ++i)
    {
        const char *name = argv[i];
        if (i + 1 >= argc)
        {
            *pError = std::string(name) + (std::strncmp(name, "--", 2) == 0 ? " needs a value" : ": unknown option");
            return false;
        }
        const char *value = argv[++i];
        long number = 0;
        bool ok = true;
        if (std::strcmp(name, "--width") == 0)
            ok = ParseNumber(value, 1, 4096, &pOptions->width);
        else if (std::strcmp(name, "--height") == 0)
            ok = ParseNumber(value, 1, 4096, &pOptions->height);
        else if (std::strcmp(name, "--frames") == 0)
            ok = ParseNumber(value, 1, 100000, &pOptions->frames);
        else if (std::strcmp(name, "--bits") == 0)
        {
            ok = ParseNumber(value, 8, 32, &number) && (number == 8 || number == 16 || number == 24 || number == 32);
            pOptions->bits = static_cast<int>(number);
        }
        else if (std::strcmp(name, "--out") == 0)
            ok = (pOptions->out = value, !pOptions->out.empty());
        else
        {
            *pError = std::string(name) + ": unknown option";
            return false;
        }
        if (!ok)
        {
            *pError = std::string(name) + ": bad value '" + value + "'";
            return false;
        }
    }
    return true;
}
