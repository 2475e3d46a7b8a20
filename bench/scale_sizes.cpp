/*
 * Sweeps the configurations in kScaleConfigs over five frame sizes at two bit depths and shows how
 * their cost grows. RunSizeScale builds one SizeRow per depth and size: it times the two memcpy
 * references, has StreamInTurn fill the row's runs, prints the row and keeps it. The ratio
 * summary, the cost table and the CSV are then worked out from the kept rows alone, so nothing is
 * measured twice. The summaries take a median of 0 to mean "no figure", and the cost table relies
 * on the rows of one depth coming in the order of kSizes.
 */
#include "bench/config_runs.h"
#include "bench/reference_figures.h"
#include "bench/scale.h"
#include "harness/video_type.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
// The order matters: it gives the column headings of the cost table, RunSizeScale fills its rows
// in the same order, and kFirstComparedSize is an index into it. A size put in front of 640x480
// moves the start of the compared range.
const long kSizes[][2] = {{320, 240}, {640, 480}, {1280, 720}, {1920, 1080}, {3840, 2160}};
const int kBits[] = {32, 24};
// The sizes the cost per megabyte is compared over: from 640x480 up.
constexpr size_t kFirstComparedSize = 1;
// A fraction: the dearest megabyte may cost up to 1.10 times the cheapest one.
constexpr double kCostSpreadTarget = 0.10;
constexpr double kBytesPerMegabyte = 1e6;

// Must stay above kScaleComparisons: objects of one source file are initialized in the order of
// their definitions, and ScaleComparisons reads this vector while it runs. The order here is also
// the order of the cost table's lines and of the CSV columns.
const std::vector<BenchConfig> kScaleConfigs = {
    BenchConfig::FloorCopy,    BenchConfig::FloorRoundTrip, BenchConfig::FloorReverseCopy,
    BenchConfig::FilterDirect, BenchConfig::FilterPosted,   BenchConfig::FilterRepeatOpposite};

// Each product path beside the floor that does the least it must do: its last comparison of the
// default run's, when that floor is among the configurations run here.
std::vector<BenchComparison> ScaleComparisons()
{
    std::vector<BenchComparison> comparisons;
    for (const BenchComparison &c : kBenchComparisons)
    {
        // A floor that is not run here would have no median to divide by.
        if (std::find(kScaleConfigs.begin(), kScaleConfigs.end(), c.floor) == kScaleConfigs.end())
            continue;
        const auto same = std::find_if(comparisons.begin(), comparisons.end(),
                                       [&c](const BenchComparison &kept) { return kept.path == c.path; });
        // A later comparison of the same path overwrites the earlier one in place, so a path has
        // at most one ratio in the tables and keeps the position of its first entry.
        if (same != comparisons.end())
            *same = c;
        else
            comparisons.push_back(c);
    }
    return comparisons;
}
const std::vector<BenchComparison> kScaleComparisons = ScaleComparisons();

// About as many bytes per run at every size: 200 frames of 640x480, at least 20 and at most 400.
long FramesFor(long width, long height)
{
    // 640x480 gives 200 frames, 1280x720 gives 66.7 and so 67, and 1920x1080 gives 29.6 and so 30.
    // The limits act at both ends: 320x240 would give 800 and gets 400, 3840x2160 would give 7 and
    // gets 20. Adding 0.5 makes the cast round instead of truncate.
    const double frames = 200.0 * 640 * 480 / (static_cast<double>(width) * height);
    return std::clamp(static_cast<long>(frames + 0.5), 20L, 400L);
}

// The figures of one frame size at one bit depth; times are in microseconds per frame or per copy.
struct SizeRow
{
    long width;
    long height;
    int bits;
    DWORD cbImage;
    long cFrames;
    double usCopyHot;
    double usCopyCold;
    std::vector<ConfigRuns> runs;

    // Gives 0 both for a configuration without an entry and for one without timings, since Median
    // of nothing is 0. Callers that divide by the result test it against 0 first.
    double MedianOf(BenchConfig config) const
    {
        const ConfigRuns *pRuns = FindRuns(runs, config);
        return pRuns != nullptr ? Median(pRuns->us) : 0;
    }
    // Scales the median to 10^6 bytes so that sizes can be compared: 614.4 us for a frame of
    // 1,228,800 bytes is 500 us per megabyte. cbImage must not be 0.
    double UsPerMegabyte(BenchConfig config) const { return MedianOf(config) * kBytesPerMegabyte / cbImage; }
};

// The test also catches the negative time that MeasureMemcpyMicros returns without memory; such a
// row shows 0 instead of a negative speed.
double BytesPerMicro(DWORD cb, double us)
{
    return us > 0 ? cb / us : 0;
}

void PrintRow(const SizeRow &row)
{
    std::printf("%ldx%ld RGB%d: %lu bytes, %ld frames per run; memcpy %.1f us hot (%.0f B/us), %.1f us cold "
                "(%.0f B/us)\n",
                row.width, row.height, row.bits, static_cast<unsigned long>(row.cbImage), row.cFrames,
                row.usCopyHot, BytesPerMicro(row.cbImage, row.usCopyHot), row.usCopyCold,
                BytesPerMicro(row.cbImage, row.usCopyCold));
    std::printf("  %-34s %9s %9s %7s %7s %7s  %s\n", "configuration", "us/frame", "fastest", "B/us", "us/MB",
                "ratio", "target");
    for (const ConfigRuns &runs : row.runs)
    {
        const char *description = InfoOf(runs.config).description;
        // A run list without timings is shown as failed even when its hr is a success code; E_FAIL
        // then stands in for the missing error. The other configurations of the row are still
        // printed.
        if (FAILED(runs.hr) || runs.us.empty())
        {
            std::printf("  %-34s failed: 0x%08lX\n", description,
                        static_cast<unsigned long>(FAILED(runs.hr) ? runs.hr : E_FAIL));
            continue;
        }
        const double us = Median(runs.us);
        std::printf("  %-34s %9.1f %9.1f %7.0f %7.1f", description, us, Minimum(runs.us),
                    BytesPerMicro(row.cbImage, us), row.UsPerMegabyte(runs.config));
        // At most one entry matches, as ScaleComparisons keeps one per path. Without a match, or
        // when the floor has no median, the ratio and target columns stay empty.
        for (const BenchComparison &c : kScaleComparisons)
        {
            const double floor = row.MedianOf(c.floor);
            if (c.path == runs.config && floor > 0)
                std::printf(" %7.3f  <= %.2f %s", us / floor, c.target,
                            us / floor <= c.target ? "met" : "not met");
        }
        std::printf("%s%s\n", runs.notes.empty() ? "" : "  ", runs.notes.c_str());
    }
    std::printf("\n");
    std::fflush(stdout);
}

void PrintRatioSummary(const std::vector<SizeRow> &rows)
{
    std::printf("Each product path over its floor, the highest median ratio over all sizes:\n");
    for (const BenchComparison &c : kScaleComparisons)
    {
        for (int bits : kBits)
        {
            // Starting from 0 with a strict comparison means a row without a usable ratio can't
            // win, and of two equal ratios the earlier row, the smaller size, is named. When no
            // row has a ratio, pWorst stays null and the line is left out.
            double worst = 0;
            const SizeRow *pWorst = nullptr;
            for (const SizeRow &row : rows)
            {
                const double floor = row.MedianOf(c.floor);
                const double ratio = floor > 0 ? row.MedianOf(c.path) / floor : 0;
                if (row.bits == bits && ratio > worst)
                {
                    worst = ratio;
                    // Points into rows, which nothing changes while the summary is printed.
                    pWorst = &row;
                }
            }
            if (pWorst == nullptr)
                continue;
            std::printf("  %-30s RGB%d  %.3f at %ldx%ld  target <= %.2f: %s\n", InfoOf(c.path).description,
                        bits, worst, pWorst->width, pWorst->height, c.target,
                        worst <= c.target ? "met" : "not met");
        }
    }
    std::printf("\n");
}

void PrintCostPerMegabyte(const std::vector<SizeRow> &rows)
{
    std::printf("Cost per megabyte (us per 10^6 bytes of frame, median runs); spread: the highest over the "
                "lowest, less one, from %ldx%ld up\n",
                kSizes[kFirstComparedSize][0], kSizes[kFirstComparedSize][1]);
    std::printf("  %-34s %-5s", "path", "bits");
    for (const auto &size : kSizes)
        std::printf(" %9s", (std::to_string(size[0]) + "x" + std::to_string(size[1])).c_str());
    std::printf(" %7s  %s\n", "spread", "target");
    for (BenchConfig config : kScaleConfigs)
    {
        for (int bits : kBits)
        {
            std::printf("  %-34s RGB%-2d", InfoOf(config).description, bits);
            double lo = 0;
            double hi = 0;
            size_t iSize = 0;
            // Skipping the other depth leaves the rows in the order of kSizes, so each cost lands
            // below its own heading.
            for (const SizeRow &row : rows)
            {
                if (row.bits != bits)
                    continue;
                const double cost = row.UsPerMegabyte(config);
                std::printf(" %9.1f", cost);
                // The index is advanced first, whatever the cost is. With the tests the other way
                // round, a size without a figure would not be counted and the range would start
                // one size late.
                if (iSize++ >= kFirstComparedSize && cost > 0)
                {
                    // A lo of 0 means no cost has been taken yet; a plain minimum would stay at 0.
                    lo = lo == 0 ? cost : std::min(lo, cost);
                    hi = std::max(hi, cost);
                }
            }
            // With costs between 500 and 540 us per megabyte the spread is 540 / 500 - 1 = 0.08,
            // printed as 8.0% and within the target.
            const double spread = lo > 0 ? hi / lo - 1 : 0;
            std::printf(" %6.1f%%", spread * 100);
            if (IsProductPath(config))
                std::printf("  <= %.0f%% %s", kCostSpreadTarget * 100,
                            spread <= kCostSpreadTarget ? "met" : "not met");
            std::printf("\n");
        }
    }
    std::printf("\n");
}

void WriteCsv(const std::vector<SizeRow> &rows, const std::string &path)
{
    const CsvFile file = OpenCsv(path);
    if (!file)
        return;
    std::fprintf(file.get(), "width,height,bits,bytes,frames,memcpy_hot_us,memcpy_cold_us");
    // The rows below walk the same list in the same order, which keeps the values under their
    // names. A configuration without an entry still writes two zeros, so the columns don't shift.
    for (BenchConfig config : kScaleConfigs)
        std::fprintf(file.get(), ",%s_us,%s_fastest_us", InfoOf(config).name, InfoOf(config).name);
    std::fprintf(file.get(), "\n");
    for (const SizeRow &row : rows)
    {
        std::fprintf(file.get(), "%ld,%ld,%d,%lu,%ld,%.3f,%.3f", row.width, row.height, row.bits,
                     static_cast<unsigned long>(row.cbImage), row.cFrames, row.usCopyHot, row.usCopyCold);
        for (BenchConfig config : kScaleConfigs)
        {
            const ConfigRuns *pRuns = FindRuns(row.runs, config);
            std::fprintf(file.get(), ",%.3f,%.3f", pRuns ? Median(pRuns->us) : 0.0,
                         pRuns ? Minimum(pRuns->us) : 0.0);
        }
        std::fprintf(file.get(), "\n");
    }
}
}   // namespace

bool RunSizeScale(const BenchOptions &options, CRoundTrip *pTrip, const std::string &csvPath)
{
    std::printf(
        "== Frame size: each product path beside its floor, %ld runs of each taken in turn, after %ld "
        "warm-up frames\n"
        "   us/frame: inside the source's Deliver, median run; B/us: frame bytes over that; us/MB: "
        "per 10^6 bytes of frame\n\n",
        options.settings.cRepeats, options.settings.cWarmup);
    bool ok = true;
    std::vector<SizeRow> rows;
    for (int bits : kBits)
    {
        for (const auto &size : kSizes)
        {
            VideoShape shape;
            shape.width = size[0];
            shape.height = size[1];
            shape.bitCount = static_cast<WORD>(bits);
            SizeRow row{size[0], size[1], bits, VideoImageBytes(shape), FramesFor(size[0], size[1]),
                        0,       0,       {}};
            row.usCopyHot = MeasureMemcpyMicros(row.cbImage, options.settings.cRepeats, MemcpyCache::Hot);
            row.usCopyCold = MeasureMemcpyMicros(row.cbImage, options.settings.cRepeats, MemcpyCache::Cold);
            // A copy, because the number of frames differs by size; the other settings stay those
            // of the options.
            BenchSettings settings = options.settings;
            settings.cFrames = row.cFrames;
            row.runs = RunsOf(kScaleConfigs);
            StreamInTurn(settings, MakeVideoType(shape), pTrip, row.runs);
            // One failure makes the result false for good, but the sweep goes on and the remaining
            // sizes are still measured and printed.
            for (const ConfigRuns &runs : row.runs)
                ok = ok && SUCCEEDED(runs.hr);
            PrintRow(row);
            // After PrintRow, since the move takes the runs out of the row.
            rows.push_back(std::move(row));
        }
    }
    PrintRatioSummary(rows);
    PrintCostPerMegabyte(rows);
    if (!csvPath.empty())
        WriteCsv(rows, csvPath);
    return ok;
}
