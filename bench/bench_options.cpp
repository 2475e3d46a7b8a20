/*
 * Turns the command line into BenchOptions, starting from the defaults already in the structure.
 * ParseBenchOptions walks the arguments in name and value pairs and hands each pair to
 * ParseOption, which picks the field and its range; the small parsers below it judge the text.
 * Their verdict comes back as an OptionResult, from which the error text is made. The first bad
 * option ends the parse, and whatever was set before it remains, so the options are fit for use
 * only after a true result.
 */
#include "bench/bench_options.h"

#include <charconv>
#include <string_view>

namespace
{
// Takes the text only as a whole: "12" passes, while "12a", "+12", " 12" and an empty text fail. A
// number too large for long is reported through ec. *pValue is written only on success.
bool ToNumber(std::string_view text, long lo, long hi, long *pValue)
{
    long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < lo || value > hi)
        return false;
    *pValue = value;
    return true;
}

// Items separated by commas, each read by parseItem(text, &item); false for an empty or bad item.
template <class T, class F>
bool ParseList(std::string_view list, std::vector<T> *pItems, F parseItem)
{
    // Cleared first, so a list on the command line replaces the defaults instead of adding to
    // them. An empty list succeeds and leaves no items.
    pItems->clear();
    while (!list.empty())
    {
        const size_t comma = list.find(',');
        T item{};
        // With no comma left, find gives npos and substr takes the whole remainder as the last
        // item.
        if (!parseItem(list.substr(0, comma), &item))
            return false;
        pItems->push_back(item);
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    }
    return true;
}

// WIDTHxHEIGHTxBITS, for instance 640x480x24.
bool ParseFormat(std::string_view text, BenchFormat *pFormat)
{
    const size_t x1 = text.find('x');
    // The search for the second x starts behind the first; if there was none, npos is passed on
    // and one test covers both cases.
    const size_t x2 = x1 == std::string_view::npos ? x1 : text.find('x', x1 + 1);
    if (x2 == std::string_view::npos)
        return false;
    long bits = 0;
    // For "640x480x24" x1 is 3 and x2 is 7, so the middle part is 3 characters from position 4. A
    // third x would fall into the bits text and fail there. Width may already be written when a
    // later part fails, but ParseList drops such an item.
    if (!ToNumber(text.substr(0, x1), 1, 4096, &pFormat->width) ||
        !ToNumber(text.substr(x1 + 1, x2 - x1 - 1), 1, 4096, &pFormat->height) ||
        !ToNumber(text.substr(x2 + 1), 8, 32, &bits) || (bits != 8 && bits != 16 && bits != 24 && bits != 32))
        return false;
    pFormat->bits = static_cast<int>(bits);
    return true;
}

bool ParseConfig(std::string_view text, BenchConfig *pConfig)
{
    // Matches the name column of kBenchConfigs exactly, upper and lower case included, so a new
    // row there is accepted here with no further change.
    for (const BenchConfigInfo &info : kBenchConfigs)
    {
        if (text == info.name)
        {
            *pConfig = info.config;
            return true;
        }
    }
    return false;
}

bool ParseTouch(std::string_view text, TouchMode *pMode)
{
    // Compares with TouchName's words, so that what is printed can also be typed. A mode added to
    // the enum must be added to this list too.
    for (TouchMode mode : {TouchMode::None, TouchMode::Lines, TouchMode::All})
    {
        if (text == TouchName(mode))
        {
            *pMode = mode;
            return true;
        }
    }
    return false;
}

// Keeps a misspelt name apart from a bad value, since the two give different messages.
enum class OptionResult
{
    Parsed,
    BadValue,
    Unknown,
};

OptionResult Checked(bool ok)
{
    return ok ? OptionResult::Parsed : OptionResult::BadValue;
}

OptionResult ParseOption(std::string_view name, std::string_view value, BenchOptions *pOptions)
{
    BenchSettings &s = pOptions->settings;
    long number = 0;
    if (name == "--frames")
        return Checked(ToNumber(value, 1, 1000000, &s.cFrames));
    if (name == "--repeats")
        return Checked(ToNumber(value, 1, 1000, &s.cRepeats));
    if (name == "--warmup")
        return Checked(ToNumber(value, 0, 100000, &s.cWarmup));
    if (name == "--memory-frames")
        return Checked(ToNumber(value, 0, 10000000, &s.cMemoryFrames));
    if (name == "--buffers")
        return Checked(ToNumber(value, 1, 64, &s.cBuffers));
    if (name == "--fill")
    {
        // number stays 0 when the text is refused, so bFill is then false; the BadValue result
        // ends the parse anyway.
        const bool ok = ToNumber(value, 0, 1, &number);
        s.bFill = number != 0;
        return Checked(ok);
    }
    if (name == "--touch")
        return Checked(ParseTouch(value, &s.touch));
    if (name == "--grabber-cb")
    {
        // Any word but "buffer" selects the sample method, and the next line accepts only the two
        // known words.
        s.bGrabberBufferCB = value == "buffer";
        return Checked(value == "buffer" || value == "sample");
    }
    if (name == "--formats")
        return Checked(ParseList(value, &pOptions->formats, ParseFormat));
    if (name == "--configs")
        return Checked(ParseList(value, &pOptions->configs, ParseConfig));
    if (name == "--csv")
    {
        pOptions->csvDir = value;
        return Checked(!value.empty());
    }
    if (name == "--stream-frames")
        return Checked(ToNumber(value, 1, 100000, &pOptions->cStreamFrames));
    if (name == "--stream-work")
        return Checked(ParseList(value, &pOptions->streamWorkUs, [](std::string_view item, long *pUs) {
            // Microseconds, up to one second per callback; 0 is allowed and means no added work.
            return ToNumber(item, 0, 1000000, pUs);
        }));
    return OptionResult::Unknown;
}
}   // namespace

// These words are also the ones ParseTouch accepts, so changing one changes the command line.
const char *TouchName(TouchMode mode)
{
    switch (mode)
    {
    case TouchMode::None:
        return "none";
    case TouchMode::Lines:
        return "lines";
    case TouchMode::All:
        return "all";
    }
    return "?";
}

// The defaults and ranges quoted here are plain text: a change to the initial values in
// BenchOptions or to the choices in ParseOption has to be repeated by hand.
const char *BenchUsage()
{
    return "usage: zntbench [--frames N] [--repeats N] [--warmup N] [--buffers N] [--fill 0|1]\n"
           "                [--touch none|lines|all] [--grabber-cb sample|buffer] [--memory-frames N]\n"
           "                [--formats WxHxBITS,...] [--configs NAME,...]\n"
           "       zntbench --scale [--repeats N] [--warmup N] [--stream-frames N] [--stream-work US,...]\n"
           "                [--csv DIR]\n"
           "  Streams N timed frames (default 200, after 10 untimed ones) through each configuration in\n"
           "  Wine's filter graph, R runs of each (default 11) taken in turn, and prints the median and\n"
           "  the fastest cost per frame, each product path's ratio to its floor beside its target, and\n"
           "  the heap allocations per frame; then, for the first format, the private bytes before and\n"
           "  after --memory-frames frames (default 10000, 0: no check) on each product path.\n"
           "  formats: default 640x480 and 1920x1080 in 32, 24 and 8 bits (bits 8, 16, 24 or 32)\n"
           "  configs: floors floor-copy, floor-trip, floor-reverse; product paths direct, posted,\n"
           "           repeat (default: these); for reference null, grabber, filter\n"
           "  --touch: what both callbacks read of each picture (default lines: one byte per 64)\n"
           "  --fill:  whether the source copies a prepared picture into each sample (default 1; the\n"
           "           copy is outside the timed part)\n"
           "  --scale: each product path beside its floor at 320x240 to 3840x2160 in 32 and 24 bits (200\n"
           "           frames per run at 640x480, as many bytes at the other sizes: 20 to 400 frames), then\n"
           "           1 to 16 paced 640x480 streams with posted callbacks, on one owner thread and on one\n"
           "           each, for each callback work in microseconds (--stream-work, default 0,5000,40000)\n"
           "           with --stream-frames counted frames per graph (default 100)\n"
           "  --csv:   where --scale writes scale-size.csv and scale-streams.csv\n";
}

bool ParseBenchOptions(int argc, char **argv, BenchOptions *pOptions, std::string *pError)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string_view name = argv[i];
        if (name == "--scale")
        {
            // Takes no value, so the next argument is read as an option name again.
            pOptions->bScale = true;
            continue;
        }
        // Advances i past the value. A last option without one gets an empty text: "--frames" then
        // fails as a bad value, while "--formats" yields an empty list, caught after the loop.
        const std::string_view value = i + 1 < argc ? argv[++i] : "";
        const OptionResult result = ParseOption(name, value, pOptions);
        if (result == OptionResult::Unknown)
        {
            *pError = std::string(name) + ": unknown option";
            return false;
        }
        if (result == OptionResult::BadValue)
        {
            *pError = std::string(name) + ": bad value '" + std::string(value) + "'";
            return false;
        }
    }
    // Tested after the loop, when the final lists are known; an untouched list still holds its
    // defaults.
    if (pOptions->formats.empty() || pOptions->configs.empty())
    {
        *pError = "nothing to measure";
        return false;
    }
    return true;
}
