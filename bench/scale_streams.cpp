#include "bench/scale.h"
#include "bench/stream_load.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{
const int kGraphCounts[] = {1, 2, 4, 8, 16};
constexpr int kTargetGraphs = 8;

struct LoadRow
{
    StreamLoadPlan plan;
    StreamLoadResult result;
};

struct Spread
{
    long lo = 0;
    long hi = 0;
};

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

std::string Text(const Spread &spread)
{
    return spread.lo == spread.hi ? std::to_string(spread.lo)
                                  : std::to_string(spread.lo) + "-" + std::to_string(spread.hi);
}

const char *OwnerName(bool bOneOwner)
{
    return bOneOwner ? "one" : "own";
}

// Every counted frame of every graph passed on.
bool Keeps(const StreamLoadResult &result)
{
    return SUCCEEDED(result.hr) && SpreadOf(result.graphs, [](const GraphFrames &g) {
                                       return g.cSkipped + g.cDropped + g.cTimedOut;
                                   }).hi == 0;
}

void PrintRow(const LoadRow &row)
{
    const StreamLoadPlan &plan = row.plan;
    std::printf("  %8ld %-12s %6d", plan.usWork, plan.bOneOwner ? "one thread" : "one each", plan.cGraphs);
    if (FAILED(row.result.hr))
    {
        std::printf("  failed: 0x%08lX\n", static_cast<unsigned long>(row.result.hr));
        return;
    }
    const std::vector<GraphFrames> &graphs = row.result.graphs;
    const std::vector<double> &delays = row.result.delaysMs;
    std::printf(" %9ld %9s %11s %9s %9s %9.2f %9.2f %9.2f\n", plan.cFrames,
                Text(SpreadOf(graphs, [](const GraphFrames &g) { return g.cSkipped; })).c_str(),
                Text(SpreadOf(graphs, [](const GraphFrames &g) { return g.cDelivered; })).c_str(),
                Text(SpreadOf(graphs, [](const GraphFrames &g) { return g.cDropped; })).c_str(),
                Text(SpreadOf(graphs, [](const GraphFrames &g) { return g.cTimedOut; })).c_str(),
                Percentile(delays, 0.5), Percentile(delays, 0.99), delays.empty() ? 0.0 : delays.back());
    std::fflush(stdout);
}

void WriteCsv(const std::vector<LoadRow> &rows, const std::string &path)
{
    std::unique_ptr<FILE, int (*)(FILE *)> file(std::fopen(path.c_str(), "w"), &std::fclose);
    if (!file)
    {
        std::fprintf(stderr, "zntbench: cannot write %s\n", path.c_str());
        return;
    }
    std::fprintf(file.get(), "work_us,owner,graphs,frames,skipped_min,skipped_max,delivered_min,delivered_"
                             "max,dropped_min,dropped_max,"
                             "timed_out_min,timed_out_max,delay_median_ms,delay_p99_ms,delay_max_ms\n");
    for (const LoadRow &row : rows)
    {
        if (FAILED(row.result.hr))
            continue;
        const std::vector<GraphFrames> &graphs = row.result.graphs;
        const Spread skipped = SpreadOf(graphs, [](const GraphFrames &g) { return g.cSkipped; });
        const Spread delivered = SpreadOf(graphs, [](const GraphFrames &g) { return g.cDelivered; });
        const Spread dropped = SpreadOf(graphs, [](const GraphFrames &g) { return g.cDropped; });
        const Spread timedOut = SpreadOf(graphs, [](const GraphFrames &g) { return g.cTimedOut; });
        const std::vector<double> &delays = row.result.delaysMs;
        std::fprintf(file.get(), "%ld,%s,%d,%ld,%ld,%ld,%ld,%ld,%ld,%ld,%ld,%ld,%.3f,%.3f,%.3f\n",
                     row.plan.usWork, OwnerName(row.plan.bOneOwner), row.plan.cGraphs, row.plan.cFrames,
                     skipped.lo, skipped.hi, delivered.lo, delivered.hi, dropped.lo, dropped.hi, timedOut.lo,
                     timedOut.hi, Percentile(delays, 0.5), Percentile(delays, 0.99),
                     delays.empty() ? 0.0 : delays.back());
    }
}

// For each callback work: how many streams one owner thread carried before the first lost frame.
void PrintTargets(const std::vector<LoadRow> &rows)
{
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const long usWork = rows[i].plan.usWork;
        if (i > 0 && rows[i - 1].plan.usWork == usWork)
            continue;
        // The rows of one work come by growing count of graphs.
        int cCarried = 0;
        bool bLost = false;
        bool bTarget = false;
        for (size_t j = i; j < rows.size() && rows[j].plan.usWork == usWork; ++j)
        {
            const LoadRow &row = rows[j];
            if (!row.plan.bOneOwner)
                continue;
            const bool bKept = Keeps(row.result);
            bLost = bLost || !bKept;
            if (!bLost)
                cCarried = row.plan.cGraphs;
            if (row.plan.cGraphs == kTargetGraphs)
                bTarget = bKept;
        }
        std::printf(
            "  callback work %6ld us: one owner thread carried up to %2d streams without a lost frame",
            usWork, cCarried);
        if (i == 0)
            std::printf("; target: %d streams: %s", kTargetGraphs, bTarget ? "met" : "not met");
        std::printf("\n");
    }
    std::printf("\n");
}
}   // namespace

bool RunStreamScale(const BenchOptions &options, const std::string &csvPath)
{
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
