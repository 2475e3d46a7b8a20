// The benchmark: the per-frame cost of the ZANT Video Callback Filter in Wine's real filter graph,
// beside the Null Renderer alone and the stock Sample Grabber, for a few frame sizes, with the
// machine's memcpy speed for reference. Prints a plain table on stdout.
#include "bench/bench_options.h"
#include "bench/reference_figures.h"
#include "harness/video_type.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace
{
constexpr long kHops = 2000;
constexpr long kEventRounds = 2000;

const char *DescriptionOf(BenchConfig config)
{
    for (const BenchConfigInfo &info : kBenchConfigs)
    {
        if (info.config == config)
            return info.description;
    }
    return "?";
}

std::string FormatName(const BenchFormat &format)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%ldx%ld RGB%d", format.width, format.height, format.bits);
    return text;
}

void PrintHeader(const BenchOptions &options, double usHop)
{
    const BenchSettings &s = options.settings;
    std::printf("ZNTCalBk2 benchmark: %ld timed frames after %ld warm-up frames, median of %ld runs\n",
                s.cFrames, s.cWarmup, s.cRepeats);
    std::printf("  callbacks touch: %s; grabber callback: %s; source fill: %s (untimed); %ld buffers\n",
                TouchName(s.touch), s.bGrabberBufferCB ? "BufferCB" : "SampleCB", s.bFill ? "on" : "off",
                s.cBuffers);
    std::printf("  timer: QueryPerformanceCounter, %.3f us per tick, %.3f us per pair of readings\n",
                MicrosPerTick(), MeasureTimerMicros());
    std::printf("  event test + reset + set (around every callback call): %.1f us\n",
                MeasureEventMicros(kEventRounds));
    if (usHop >= 0)
        std::printf("  thread hop (PostMessage to the pumping main thread, event back): %.1f us\n", usHop);
    else
        std::printf("  thread hop: no window could be made\n");
    std::printf("  us/frame: time inside the source's Deliver (everything downstream), per frame;\n"
                "  wall: first timed Deliver to the return of the last, per frame (source work in it)\n"
                "  own allocator downstream: the renderer was given another allocator than the source's\n\n");
    std::printf("%-16s %-30s %9s %9s %17s %9s %9s %7s  %s\n", "format", "configuration", "fps", "us/frame",
                "min..max", "vs null", "wall", "calls/f", "notes");
}

void PrintRow(const std::string &format, const char *configuration, const BenchFigures &f, double usNull)
{
    if (FAILED(f.hr))
    {
        std::printf("%-16s %-30s failed: 0x%08lX\n", format.c_str(), configuration,
                    static_cast<unsigned long>(f.hr));
        return;
    }
    char range[32];
    std::snprintf(range, sizeof(range), "%.1f..%.1f", f.usMin, f.usMax);
    char delta[32] = "";
    if (usNull > 0)
        std::snprintf(delta, sizeof(delta), "%+.1f", f.usPerFrame - usNull);
    std::string notes;
    if (!f.bSharedAllocator)
        notes += "own allocator downstream; ";
    if (!f.bOnExpectedThread)
        notes += "callback on an unexpected thread; ";
    std::printf("%-16s %-30s %9.0f %9.1f %17s %9s %9.1f %7.2f  %s\n", format.c_str(), configuration,
                f.usPerFrame > 0 ? 1e6 / f.usPerFrame : 0.0, f.usPerFrame, range, delta, f.usWallPerFrame,
                f.callsPerFrame, notes.c_str());
}

double PrintMemcpy(const std::string &format, DWORD cbImage, long cRepeats, MemcpyCache cache)
{
    const double us = MeasureMemcpyMicros(cbImage, cRepeats, cache);
    if (us < 0)
    {
        std::printf("%-16s memcpy: not enough memory\n", format.c_str());
        return us;
    }
    char label[64];
    std::snprintf(label, sizeof(label), "memcpy %lu bytes, %s", static_cast<unsigned long>(cbImage),
                  cache == MemcpyCache::Hot ? "hot" : "cold");
    std::printf("%-16s %-30s %9.0f %9.1f %17s %9s %9s %7s  %.2f GB/s\n", format.c_str(), label,
                us > 0 ? 1e6 / us : 0.0, us, "", "", "", "", us > 0 ? cbImage / us / 1e3 : 0.0);
    return us;
}

void PrintSummary(const std::map<BenchConfig, BenchFigures> &rows, double usCopy, double usColdCopy)
{
    auto figure = [&](BenchConfig config) {
        const auto it = rows.find(config);
        return it != rows.end() && SUCCEEDED(it->second.hr) ? it->second.usPerFrame : -1.0;
    };
    const double usNull = figure(BenchConfig::NullRenderer);
    const double usGrabber = figure(BenchConfig::SampleGrabber);
    const double usFilter = figure(BenchConfig::FilterNoCallback);
    const double usDirect = figure(BenchConfig::FilterDirect);
    const double usPosted = figure(BenchConfig::FilterPosted);
    const double usLast = figure(BenchConfig::FilterPostedLast);
    std::string line;
    auto difference = [&](const char *label, double usA, double usB) {
        if (usA < 0 || usB < 0)
            return;
        char part[64];
        std::snprintf(part, sizeof(part), "%s%s %+.1f us", line.empty() ? "" : "; ", label, usA - usB);
        line += part;
    };
    difference("filter - null", usFilter, usNull);
    difference("direct - grabber", usDirect, usGrabber);
    difference("posted - direct", usPosted, usDirect);
    difference("last - ok", usLast, usPosted);
    if (line.empty())
        return;
    char copy[64];
    std::snprintf(copy, sizeof(copy), "; one memcpy %.1f..%.1f us", usCopy, usColdCopy);
    std::printf("%-16s %s%s\n", "", line.c_str(), copy);
}

bool RunFormat(const BenchOptions &options, const BenchFormat &format)
{
    VideoShape shape;
    shape.width = format.width;
    shape.height = format.height;
    shape.bitCount = static_cast<WORD>(format.bits);
    const CMediaType mt = MakeVideoType(shape);
    const DWORD cbImage = VideoImageBytes(shape);
    const std::string name = FormatName(format);

    const double usCopy = PrintMemcpy(name, cbImage, options.settings.cRepeats, MemcpyCache::Hot);
    const double usColdCopy = PrintMemcpy(name, cbImage, options.settings.cRepeats, MemcpyCache::Cold);

    std::map<BenchConfig, BenchFigures> rows;
    bool ok = true;
    for (BenchConfig config : options.configs)
    {
        const BenchFigures figures = MeasureConfig(config, mt, options.settings);
        const auto base = rows.find(BenchConfig::NullRenderer);
        const double usNull = base != rows.end() && SUCCEEDED(base->second.hr) ? base->second.usPerFrame : 0;
        PrintRow(name, DescriptionOf(config), figures, config == BenchConfig::NullRenderer ? 0 : usNull);
        std::fflush(stdout);
        rows[config] = figures;
        ok = ok && SUCCEEDED(figures.hr);
    }
    PrintSummary(rows, usCopy, usColdCopy);
    std::printf("\n");
    return ok;
}
}

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
            return std::fputs(BenchUsage(), stdout), 0;
    }
    BenchOptions options;
    std::string error;
    if (!ParseBenchOptions(argc, argv, &options, &error))
    {
        std::fprintf(stderr, "zntbench: %s\n%s", error.c_str(), BenchUsage());
        return 2;
    }
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    PrintHeader(options, MeasureThreadHopMicros(kHops, options.settings.cRepeats));
    bool ok = true;
    for (const BenchFormat &format : options.formats)
        ok = RunFormat(options, format) && ok;
    CoUninitialize();
    if (!ok)
        std::fprintf(stderr, "zntbench: some configurations failed\n");
    return ok ? 0 : 1;
}
