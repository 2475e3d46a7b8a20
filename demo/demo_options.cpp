/*
 * Turns the argument list into DemoOptions, or into one message naming the option at fault. Each
 * name is looked up in kOptions, which says whether a value follows, and ParseValue then checks
 * and stores that value. Checks that involve several options wait until the whole list is read,
 * because the options may come in any order. After a refusal the options read so far stay stored,
 * so the caller should use the result only on success.
 */
#include "demo/demo_options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace
{
// A whole number within [lo, hi]; otherwise *pWhy says what was expected.
bool ParseNumber(const char *text, long lo, long hi, long *pValue, std::string *pWhy)
{
    char *end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old value would look
    // like a failure.
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    // end == text catches a text without digits, and *end catches a tail such as "90x". *pValue is
    // written only when all tests pass.
    if (errno != 0 || end == text || *end != '\0' || value < lo || value > hi)
    {
        *pWhy = "must be a whole number from " + std::to_string(lo) + " to " + std::to_string(hi);
        return false;
    }
    *pValue = value;
    return true;
}

bool ParseBits(const char *text, int *pBits, std::string *pWhy)
{
    long number = 0;
    // 12 lies within the range but is no pixel size, so the list is tested as well. The message
    // below replaces the one from ParseNumber, since a range would mislead here.
    if (!ParseNumber(text, 8, 32, &number, pWhy) ||
        (number != 8 && number != 16 && number != 24 && number != 32))
    {
        *pWhy = "must be 8, 16, 24 or 32 (bits per pixel)";
        return false;
    }
    *pBits = static_cast<int>(number);
    return true;
}

// Reads the value of the known option `name`; false with *pWhy set when it is refused.
bool ParseValue(const char *name, const char *value, DemoOptions *pOptions, std::string *pWhy)
{
    if (std::strcmp(name, "--width") == 0)
        return ParseNumber(value, 1, kDemoMaxSide, &pOptions->width, pWhy);
    if (std::strcmp(name, "--height") == 0)
        return ParseNumber(value, 1, kDemoMaxSide, &pOptions->height, pWhy);
    if (std::strcmp(name, "--frames") == 0)
        return ParseNumber(value, 1, kDemoMaxFrames, &pOptions->frames, pWhy);
    if (std::strcmp(name, "--bits") == 0)
        return ParseBits(value, &pOptions->bits, pWhy);
    if (std::strcmp(name, "--out") == 0)
    {
        // Stored and given a reason before the test for emptiness. The reason is thus set on
        // success too, and the caller reads it only after false.
        pOptions->out = value;
        *pWhy = "must name a folder";
        return !pOptions->out.empty();
    }
    if (std::strcmp(name, "--file") == 0)
    {
        pOptions->file = value;
        *pWhy = "must name a video file";
        return !pOptions->file.empty();
    }
    // Each entry of kOptions that takes a value has a branch above. A new one needs its own, or it
    // is refused here without a reason.
    return false;
}

// Every option the parser knows: the usage must list each one.
struct OptionName
{
    const char *name;
    bool bValue;   // followed by its value
};
constexpr OptionName kOptions[] = {
    {"--width", true}, {"--height", true}, {"--bits", true},    {"--frames", true},
    {"--out", true},   {"--file", true},   {"--window", false},
};

// Only the exact spelling matches: "--width=640" or "--Width" is unknown.
const OptionName *FindOption(const char *name)
{
    for (const OptionName &option : kOptions)
    {
        if (std::strcmp(name, option.name) == 0)
            return &option;
    }
    return nullptr;
}
}   // namespace

std::vector<std::string> DemoOptionNames()
{
    std::vector<std::string> names;
    for (const OptionName &option : kOptions)
        names.push_back(option.name);
    return names;
}

const char *DemoUsage()
{
    // The defaults and limits are typed out here, so a change in DemoOptions, kDemoMaxSide or
    // kDemoMaxFrames has to be repeated in this text.
    return "usage: zntdemo [--width N] [--height N] [--bits 8|16|24|32] [--frames N] [--out FOLDER]\n"
           "               [--window]\n"
           "       zntdemo --file VIDEO [--out FOLDER] [--window]\n"
           "       zntdemo --help (or -h)\n"
           "  streams N frames (default 90, at most 100000) of a moving pattern, 640x480 RGB32 by\n"
           "  default (sides from 1 to 4096), or every frame of the VIDEO file as the platform decodes\n"
           "  it, through the ZANT Video Callback Filter with a sample callback, and writes the\n"
           "  delivered frames as .bmp files and a contact sheet of them (contact-sheet.bmp) into\n"
           "  FOLDER (default demo-frames).\n"
           "  --window shows the delivered frames in the platform's video renderer instead of writing\n"
           "  them (off by default: without a display, Wine's renderer faults on some video files).\n";
}

bool ParseDemoOptions(const std::vector<std::string> &args, DemoOptions *pOptions, std::string *pError)
{
    const char *patternOption = nullptr;   // the last option given that only the pattern uses
    for (size_t i = 0; i < args.size(); ++i)
    {
        const char *name = args[i].c_str();
        const OptionName *pOption = FindOption(name);
        if (pOption == nullptr)
        {
            *pError = std::string(name) + ": unknown option";
            return false;
        }
        if (!pOption->bValue)
        {
            // The name is not compared, so a second option without a value would also set window
            // until it gets its own test.
            pOptions->window = true;   // the one flag
            continue;
        }
        if (i + 1 >= args.size())
        {
            *pError = std::string(name) + " needs a value";
            return false;
        }
        // Steps over the value so that the loop does not read it as a name. It is taken as it
        // stands, even when it begins with dashes.
        const char *value = args[++i].c_str();
        std::string why;
        if (!ParseValue(name, value, pOptions, &why))
        {
            *pError = std::string(name) + " " + value + ": " + why;
            return false;
        }
        // --out and --file also make sense when streaming a file; the other options with a value
        // describe only the pattern.
        if (std::strcmp(name, "--out") != 0 && std::strcmp(name, "--file") != 0)
            patternOption = name;
    }
    // Rows are padded to 4 bytes. By default a row takes 2560 bytes, a frame 1,228,800, and 90
    // frames about 105 MiB; at that size 436 frames fit under the limit. The 64-bit type matters:
    // the largest allowed values come to about 6.7 * 10^12 bytes.
    const unsigned long long rowBytes =
        (static_cast<unsigned long long>(pOptions->width) * pOptions->bits + 31) / 32 * 4;
    const unsigned long long patternBytes = rowBytes * pOptions->height * pOptions->frames;
    if (pOptions->file.empty() && patternBytes > kDemoMaxPatternBytes)
    {
        *pError = "--frames " + std::to_string(pOptions->frames) + ": the pattern's frames would take " +
                  std::to_string(patternBytes >> 20) + " MiB at " + std::to_string(pOptions->width) + "x" +
                  std::to_string(pOptions->height) + ", " + std::to_string(pOptions->bits) +
                  " bits; at most " + std::to_string(kDemoMaxPatternBytes >> 20) + " MiB";
        return false;
    }
    // Refused rather than ignored, so nobody believes that --width resizes a video. With several
    // such options the message names the last one.
    if (!pOptions->file.empty() && patternOption != nullptr)
    {
        *pError =
            std::string(patternOption) + ": the pattern's option, not used with --file (the file sets it)";
        return false;
    }
    return true;
}
