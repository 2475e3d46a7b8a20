/*
 * Loads the machine with growing numbers of paced graphs and shows when frames begin to get lost.
 * RunStreamScale calls RunStreamLoad for each combination of callback work, ownership of the
 * callbacks and number of graphs, one load after the other. FiguresOf condenses a result into
 * ranges and delay figures once, and the table, the target lines and the CSV read these.
 * PrintTargets finds its groups by position, so the nesting of the loops that fill the rows is
 * part of the contract.
 */
#include "bench/config_runs.h"
#include "bench/scale.h"
#include "bench/stream_load.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{
// Must stay ascending: PrintTargets takes the last count before the first loss as the number of
// streams carried.
const int kGraphCounts[] = {1, 2, 4, 8, 16};
// Has to be one of kGraphCounts; without a row of that count the target would read "not met"
// whatever the figures.
constexpr int kTargetGraphs = 8;

// The lowest and highest value of one counter over the graphs of a run.
struct Spread
{
    long lo = 0;
    long hi = 0;
};

// What a run's table row and CSV line show, worked out once.
struct LoadFigures
{
    Spread skipped;
    Spread delivered;
    Spread dropped;
    Spread timedOut;
    double msDelayMedian = 0;
    double msDelayP99 = 0;
    double msDelayMax = 0;
};

struct LoadRow
{
    StreamLoadPlan plan;
    StreamLoadResult result;
    LoadFigures figures;
};

// Takes both ends from the first graph, so that the initial 0 doesn't become the lowest value by
// itself. Without graphs the result is 0 to 0.
template <class F>
Spread SpreadOf(const std::vector<GraphFrames> &graphs, F field)
{
    Spread spread;
    for (size_t i = 0; i < graphs.size(); ++i)
    {
        const long value = field(graphs[i]);
        spread.lo = i == 0 ? value : std::min(spread.lo, value);
        spread.hi = i == 0 ? value : std::max(spread.hi, value);
    }
    return spread;
}

// Equal ends give one number: 0 and 0 print as "0", 3 and 7 as "3-7".
std::string Text(const Spread &spread)
{
    return spread.lo == spread.hi ? std::to_string(spread.lo)
                                  : std::to_string(spread.lo) + "-" + std::to_string(spread.hi);
}

const char *OwnerName(bool bOneOwner)
{
    return bOneOwner ? "one" : "own";
}

// Needs the delays in ascending order, as RunStreamLoad leaves them: Percentile picks by rank, and
// the last element is taken as the maximum. A result without graphs or delays yields zeros.
LoadFigures FiguresOf(const StreamLoadResult &result)
{
    const std::vector<GraphFrames> &graphs = result.graphs;
    const std::vector<double> &delays = result.delaysMs;
    LoadFigures figures;
    figures.skipped = SpreadOf(graphs, [](const GraphFrames &g) { return g.cSkipped; });
    figures.delivered = SpreadOf(graphs, [](const GraphFrames &g) { return g.cDelivered; });
    figures.dropped = SpreadOf(graphs, [](const GraphFrames &g) { return g.cDropped; });
    figures.timedOut = SpreadOf(graphs, [](const GraphFrames &g) { return g.cTimedOut; });
    figures.msDelayMedian = Percentile(delays, 0.5);
    figures.msDelayP99 = Percentile(delays, 0.99);
    figures.msDelayMax = delays.empty() ? 0.0 : delays.back();
    return figures;
}

// Every counted frame of every graph passed on.
bool Keeps(const LoadRow &row)
{
    // The highest value being 0 means that no graph lost a frame in that way. The hr has to be
    // tested as well, because a run that failed before streaming has nothing but zeros and would
    // pass for a perfect one.
    const LoadFigures &f = row.figures;
    return SUCCEEDED(row.result.hr) && f.skipped.hi == 0 && f.dropped.hi == 0 && f.timedOut.hi == 0;
}

void PrintRow(const LoadRow &row)
{
    const StreamLoadPlan &plan = row.plan;
    std::printf("  %8ld %-12s %6d", plan.usWork, plan.bOneOwner ? "one thread" : "one each", plan.cGraphs);
    // Ends the line with the error alone; zeros in the columns would look like a run without
    // losses.
    if (FAILED(row.result.hr))
    {
        std::printf("  failed: 0x%08lX\n", static_cast<unsigned long>(row.result.hr));
        return;
    }
    const LoadFigures &f = row.figures;
    std::printf(" %9ld %9s %11s %9s %9s %9.2f %9.2f %9.2f\n", plan.cFrames, Text(f.skipped).c_str(),
                Text(f.delivered).c_str(), Text(f.dropped).c_str(), Text(f.timedOut).c_str(), f.msDelayMedian,
                f.msDelayP99, f.msDelayMax);
    std::fflush(stdout);
}

void WriteCsv(const std::vector<LoadRow> &rows, const std::string &path)
{
    const CsvFile file = OpenCsv(path);
    if (!file)
        return;
    std::fprintf(file.get(), "work_us,owner,graphs,frames,skipped_min,skipped_max,delivered_min,delivered_"
                             "max,dropped_min,dropped_max,"
                             "timed_out_min,timed_out_max,delay_median_ms,delay_p99_ms,delay_max_ms\n");
    for (const LoadRow &row : rows)
    {
        // Failed runs get no line, so the CSV can hold fewer rows than the printed table.
        if (FAILED(row.result.hr))
            continue;
        const LoadFigures &f = row.figures;
        std::fprintf(file.get(), "%ld,%s,%d,%ld,%ld,%ld,%ld,%ld,%ld,%ld,%ld,%ld,%.3f,%.3f,%.3f\n",
                     row.plan.usWork, OwnerName(row.plan.bOneOwner), row.plan.cGraphs, row.plan.cFrames,
                     f.skipped.lo, f.skipped.hi, f.delivered.lo, f.delivered.hi, f.dropped.lo, f.dropped.hi,
                     f.timedOut.lo, f.timedOut.hi, f.msDelayMedian, f.msDelayP99, f.msDelayMax);
    }
}

// For each callback work: how many streams one owner thread carried before the first lost frame.
void PrintTargets(const std::vector<LoadRow> &rows)
{
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const long usWork = rows[i].plan.usWork;
        // The row before has the same work, so this row belongs to a group that was already
        // reported.
        if (i > 0 && rows[i - 1].plan.usWork == usWork)
            continue;
        // The rows of one work come by growing count of graphs.
        int cCarried = 0;
        bool bLost = false;
        bool bTarget = false;
        for (size_t j = i; j < rows.size() && rows[j].plan.usWork == usWork; ++j)
        {
            const LoadRow &row = rows[j];
            // Rows with an owner thread per graph lie in the same group but don't bear on this
            // figure.
            if (!row.plan.bOneOwner)
                continue;
            const bool bKept = Keeps(row);
            // Once set it stays set, so a lucky larger run doesn't count. With 1, 2 and 4 graphs
            // kept, 8 lost and 16 kept, the result is 4.
            bLost = bLost || !bKept;
            if (!bLost)
                cCarried = row.plan.cGraphs;
            // Judged on this row by itself, not on the smaller counts before it.
            if (row.plan.cGraphs == kTargetGraphs)
                bTarget = bKept;
        }
        std::printf(
            "  callback work %6ld us: one owner thread carried up to %2d streams without a lost frame",
            usWork, cCarried);
        // The target applies to the first work of options.streamWorkUs; the later ones are printed
        // without a verdict.
        if (i == 0)
            std::printf("; target: %d streams: %s", kTargetGraphs, bTarget ? "met" : "not met");
        std::printf("\n");
    }
    std::printf("\n");
}
}   // namespace

bool RunStreamScale(const BenchOptions &options, const std::string &csvPath)
{
    // Supplies the size, rate and warm-up for the heading. The runs below start from the same
    // defaults and set just the graph count, ownership, frame count and work, so the heading holds
    // for each of them.
    const StreamLoadPlan base;
    std::printf(
        "== Streams: 1 to 16 graphs at once, each %ldx%ld RGB%d paced at %.0f frames per second from "
        "one moment on,\n"
        "   each with a posted callback (VDCALBK_ERR_OK, reading one byte in 64, then spinning for the "
        "work given);\n"
        "   all installed on the main thread, or each on an owner thread of its own. %ld counted "
        "frames per graph after %ld.\n"
        "   Per graph (lowest-highest over the graphs): frames skipped by the source (the graph still "
        "held the one before\n"
        "   when the next was due), passed on by the filter, dropped at once (a call still outstanding), "
        "timed out (the\n"
        "   500 ms wait ran out). Delay: from the source's Deliver to the callback's entry, over all "
        "calls.\n\n",
        base.width, base.height, base.bits, base.fps, options.cStreamFrames, base.cWarmup);
    std::printf("  %8s %-12s %6s %9s %9s %11s %9s %9s %9s %9s %9s\n", "work us", "owner", "graphs", "frames",
                "skipped", "passed on", "dropped", "timed out", "delay ms", "p99 ms", "max ms");
    bool ok = true;
    std::vector<LoadRow> rows;
    // This nesting is what PrintTargets depends on: rows of one work stay together, and within one
    // kind of ownership the count of graphs grows.
    for (long usWork : options.streamWorkUs)
    {
        for (bool bOneOwner : {true, false})
        {
            for (int cGraphs : kGraphCounts)
            {
                LoadRow row;
                row.plan.cGraphs = cGraphs;
                row.plan.bOneOwner = bOneOwner;
                row.plan.cFrames = options.cStreamFrames;
                row.plan.usWork = usWork;
                row.result = RunStreamLoad(row.plan);
                // Figures and table line come before the move below, which empties the row.
                row.figures = FiguresOf(row.result);
                // A failed load makes the result false but doesn't end the sweep; its row is kept,
                // and PrintTargets counts it as a loss.
                ok = ok && SUCCEEDED(row.result.hr);
                PrintRow(row);
                rows.push_back(std::move(row));
            }
        }
    }
    std::printf("\n");
    PrintTargets(rows);
    if (!csvPath.empty())
        WriteCsv(rows, csvPath);
    return ok;
}
