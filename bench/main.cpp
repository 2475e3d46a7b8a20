// The benchmark: the per-frame cost of the ZANT Video Callback Filter's paths in Wine's real filter
// graph, each beside its floor measured in the same run (the stock Sample Grabber doing the least
// that the path must do), for a few formats, with the heap allocations per frame; then the private
// bytes of each product path over many frames. Prints plain tables on stdout. The targets are
// printed beside the ratios, never enforced.
#include "bench/allocation_count.h"
#include "bench/bench_options.h"
#include "bench/config_runs.h"
#include "bench/reference_figures.h"
#include "bench/scale.h"
#include "harness/video_type.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr long kKernelCallRounds = 2000;

// One line of the closing table. pComparison points into kBenchComparisons, which lasts as long as
// the program, so rows can be kept until every format has run.
struct RatioRow
{
    std::string format;
    const BenchComparison *pComparison;
    double median;   // of the path's runs over the floor's runs
    // The path's fastest run over the floor's fastest run, not the smallest ratio of paired runs.
    double minimum;
};

std::string FormatName(const BenchFormat &format)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%ldx%ld RGB%d", format.width, format.height, format.bits);
    return text;
}

// Measures the timer and the kernel call while printing, before the first graph is built.
// bCounting changes only the note on allocs/f; the column is printed either way.
void PrintHeader(const BenchOptions &options, bool bCounting)
{
    const BenchSettings &s = options.settings;
    std::printf("ZNTCalBk2 benchmark: %ld timed frames per run after %ld warm-up frames; %ld runs of each "
                "configuration, taken in turn\n",
                s.cFrames, s.cWarmup, s.cRepeats);
    std::printf("  callbacks touch: %s; grabber callback: %s; source fill: %s (untimed); %ld buffers\n",
                TouchName(s.touch), s.bGrabberBufferCB ? "BufferCB" : "SampleCB", s.bFill ? "on" : "off",
                s.cBuffers);
    std::printf("  timer: QueryPerformanceCounter, %.3f us per tick, %.3f us per pair of readings\n",
                MicrosPerTick(), MeasureTimerMicros());
    std::printf("  one kernel call (SetEvent): %.1f us\n", MeasureKernelCallMicros(kKernelCallRounds));
    std::printf("  us/frame: time inside the source's Deliver (everything downstream), per frame; median\n"
                "  and fastest run. wall: first timed Deliver to the return of the last, per frame (source\n"
                "  work in it). allocs/f: heap allocations by the program's own code per timed frame%s\n\n",
                bCounting ? "" : " (not counted: no allocator import found)");
    std::printf("%-16s %-32s %9s %9s %9s %9s  %s\n", "format", "configuration", "median", "fastest", "wall",
                "allocs/f", "notes");
}

void PrintScaleHeader()
{
    std::printf("ZNTCalBk2 benchmark, scale\n");
    std::printf("  timer: QueryPerformanceCounter, %.3f us per tick, %.3f us per pair of readings\n",
                MicrosPerTick(), MeasureTimerMicros());
    std::printf("  one kernel call (SetEvent): %.1f us\n\n", MeasureKernelCallMicros(kKernelCallRounds));
}

void PrintMemcpy(const std::string &format, DWORD cbImage, long cRepeats, MemcpyCache cache)
{
    const double us = MeasureMemcpyMicros(cbImage, cRepeats, cache);
    // A negative time is the sign that the buffers could not be allocated. The line is still
    // printed, so the table shows that the measurement is absent.
    if (us < 0)
    {
        std::printf("%-16s memcpy: not enough memory\n", format.c_str());
        return;
    }
    char label[64];
    std::snprintf(label, sizeof(label), "memcpy %lu bytes, %s", static_cast<unsigned long>(cbImage),
                  cache == MemcpyCache::Hot ? "hot" : "cold");
    // Bytes per microsecond are megabytes per second, hence the division by 1e3: 1000000 bytes in
    // 100 us give 10.00 GB/s. The empty strings keep the columns in line with the rows of the
    // configurations.
    std::printf("%-16s %-32s %9.1f %9s %9s %9s  %.2f GB/s\n", format.c_str(), label, us, "", "", "",
                us > 0 ? cbImage / us / 1e3 : 0.0);
}

void PrintRuns(const std::string &format, const ConfigRuns &runs)
{
    const char *description = InfoOf(runs.config).description;
    // A record without any run is shown as failed as well. Its hr would still read as success, so
    // E_FAIL is printed instead.
    if (FAILED(runs.hr) || runs.us.empty())
    {
        std::printf("%-16s %-32s failed: 0x%08lX\n", format.c_str(), description,
                    static_cast<unsigned long>(FAILED(runs.hr) ? runs.hr : E_FAIL));
        return;
    }
    // Taken over the timed frames of all runs together: 1100 allocations in 11 runs of 200 frames
    // print as 0.50.
    const double allocs = runs.cFrames > 0 ? static_cast<double>(runs.cAllocations) / runs.cFrames : 0;
    std::printf("%-16s %-32s %9.1f %9.1f %9.1f %9.2f  %s\n", format.c_str(), description, Median(runs.us),
                Minimum(runs.us), Median(runs.wall), allocs, runs.notes.c_str());
}

// Adds a row for each comparison whose two sides both ran without failure in this format. Rows are
// appended, so one vector gathers the formats in the order they ran.
void CollectRatios(const std::string &format, const std::vector<ConfigRuns> &all,
                   std::vector<RatioRow> *pRatios)
{
    for (const BenchComparison &comparison : kBenchComparisons)
    {
        const ConfigRuns *pPath = FindRuns(all, comparison.path);
        const ConfigRuns *pFloor = FindRuns(all, comparison.floor);
        // A side is null when its configuration was not chosen or failed. The checks on the
        // floor's times keep the divisions below from dividing by zero.
        if (pPath == nullptr || pFloor == nullptr || Median(pFloor->us) <= 0 || Minimum(pFloor->us) <= 0)
            continue;
        // Medians of 105 us and 100 us give 1.05. The second ratio is less touched by slow
        // moments, since it uses the fastest run of each side.
        pRatios->push_back({format, &comparison, Median(pPath->us) / Median(pFloor->us),
                            Minimum(pPath->us) / Minimum(pFloor->us)});
    }
}

void PrintRatios(const std::vector<RatioRow> &ratios)
{
    if (ratios.empty())
        return;
    std::printf("Each product path over its floor (median over median, fastest over fastest):\n");
    std::printf("%-16s %-32s %-34s %7s %7s %8s\n", "format", "path", "floor", "median", "fastest", "target");
    for (const RatioRow &row : ratios)
    {
        const BenchComparison &comparison = *row.pComparison;
        // The median ratio alone decides the verdict: 1.05 meets a target of 1.10 whatever the
        // fastest ratio says.
        std::printf("%-16s %-32s %-34s %7.3f %7.3f  <= %.2f  %s\n", row.format.c_str(),
                    InfoOf(comparison.path).description, InfoOf(comparison.floor).description, row.median,
                    row.minimum, comparison.target, row.median <= comparison.target ? "met" : "not met");
    }
    std::printf("\n");
}

// Private bytes over one long run of each product path, its allocations counted along.
void CheckMemory(const BenchOptions &options, const CMediaType &mt, CRoundTrip *pTrip,
                 const std::string &format, const std::vector<ConfigRuns> &all)
{
    const long cFrames = options.settings.cMemoryFrames;
    if (cFrames == 0)
        return;
    std::printf("%-16s %-32s %9s %9s %12s %12s %9s\n", "format", "path", "frames", "allocs/f", "private KB",
                "after", "growth");
    for (const ConfigRuns &runs : all)
    {
        // The earlier runs serve only to pick the paths: floors are left out, and so is a path
        // that has already failed. Their figures are not changed here.
        if (!IsProductPath(runs.config) || FAILED(runs.hr))
            continue;
        // A fresh graph streams all the frames in one run, so that memory kept per frame can add
        // up and show as growth.
        CBenchGraph graph(runs.config, mt, options.settings, pTrip);
        RunFigures figures;
        const HRESULT hr = graph.Stream(cFrames, &figures);
        const char *description = InfoOf(runs.config).description;
        if (FAILED(hr))
        {
            std::printf("%-16s %-32s failed: 0x%08lX\n", format.c_str(), description,
                        static_cast<unsigned long>(hr));
            continue;
        }
        // Both figures are cut to whole KB before the subtraction, so the growth agrees with the
        // printed columns: 2047 and 2048 bytes show as 1, 2 and +1. They are signed, so shrinking
        // prints as a negative number.
        const auto before = static_cast<long long>(figures.cbPrivateBefore / 1024);
        const auto after = static_cast<long long>(figures.cbPrivateAfter / 1024);
        const double allocs = static_cast<double>(figures.cAllocations) / figures.cFrames;
        std::printf("%-16s %-32s %9ld %9.2f %12lld %12lld %+9lld\n", format.c_str(), description,
                    figures.cFrames, allocs, before, after, after - before);
    }
    std::printf("\n");
}

// Measures one format from plain copies to finished rows and adds its ratios to pRatios. Returns
// false if a configuration failed, but still prints the others. pTrip must belong to the calling
// thread.
bool RunFormat(const BenchOptions &options, const BenchFormat &format, bool bFirst, CRoundTrip *pTrip,
               std::vector<RatioRow> *pRatios)
{
    VideoShape shape;
    shape.width = format.width;
    shape.height = format.height;
    shape.bitCount = static_cast<WORD>(format.bits);
    const CMediaType mt = MakeVideoType(shape);
    const std::string name = FormatName(format);
    // The copy times come first, as a yardstick for the frame size: one with the data in the
    // cache, one with it outside.
    PrintMemcpy(name, VideoImageBytes(shape), options.settings.cRepeats, MemcpyCache::Hot);
    PrintMemcpy(name, VideoImageBytes(shape), options.settings.cRepeats, MemcpyCache::Cold);

    std::vector<ConfigRuns> all = RunsOf(options.configs);
    StreamInTurn(options.settings, mt, pTrip, all);
    bool ok = true;
    for (const ConfigRuns &runs : all)
    {
        PrintRuns(name, runs);
        // The loop goes on after a failure, so that every configuration gets its row.
        ok = ok && SUCCEEDED(runs.hr);
    }
    std::printf("\n");
    CollectRatios(name, all, pRatios);
    // Only the first format gets the memory check, which streams many more frames than a normal
    // run.
    if (bFirst)
        CheckMemory(options, mt, pTrip, name, all);
    // Output to a file or pipe is buffered; flushing shows each finished format while the next is
    // still running.
    std::fflush(stdout);
    return ok;
}
}   // namespace

int main(int argc, char **argv)
{
    // Looked for ahead of the real parsing, so help is printed even beside options that would be
    // refused. It goes to stdout with exit code 0, whereas a parse error goes to stderr with code
    // 2.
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
    // Done once ahead of both modes; the answer is used only for the note in PrintHeader.
    const bool bCounting = CountAllocations();
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    bool ok = true;
    if (options.bScale)
    {
        PrintScaleHeader();
        // Without a directory both paths stay empty instead of turning into bare file names; with
        // "out" the first becomes out/scale-size.csv.
        const std::string dir = options.csvDir.empty() ? std::string() : options.csvDir + "/";
        // Declared inside the branch so that it is destroyed before CoUninitialize, as is the one
        // in the other branch.
        CRoundTrip trip;
        ok = RunSizeScale(options, &trip, dir.empty() ? dir : dir + "scale-size.csv");
        // The call stands left of && so that it runs even when the size scale has failed. The loop
        // over the formats below does the same.
        ok = RunStreamScale(options, dir.empty() ? dir : dir + "scale-streams.csv") && ok;
    }
    else
    {
        PrintHeader(options, bCounting);
        CRoundTrip trip;   // on this thread, which pumps while the graphs stream
        std::vector<RatioRow> ratios;
        for (size_t i = 0; i < options.formats.size(); ++i)
            ok = RunFormat(options, options.formats[i], i == 0, &trip, &ratios) && ok;
        PrintRatios(ratios);
    }
    CoUninitialize();
    if (!ok)
        std::fprintf(stderr, "zntbench: some configurations failed\n");
    // 0 when everything ran, 1 when a configuration failed. A ratio above its target does not
    // change the code.
    return ok ? 0 : 1;
}
