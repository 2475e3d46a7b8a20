// Several graphs streaming at once, each from a source paced like a camera, each with a posted
// callback: all callbacks installed on the main thread (one owner thread for all), or each on an
// owner thread of its own. Per graph: what became of its frames; over all graphs: the delay from a
// sample's arrival at the filter (the source's stamp, bench_source.h) to the callback's entry.
// Made and run on the main thread, which pumps its messages meanwhile.
#pragma once

#include <windows.h>

#include <vector>

struct StreamLoadPlan
{
    int cGraphs = 1;
    bool bOneOwner = true;   // all callbacks installed on the main thread
    long width = 640;
    long height = 480;
    int bits = 32;
    double fps = 30;
    long cWarmup = 5;        // paced too, not counted
    long cFrames = 100;      // counted, per graph
    long usWork = 0;         // the callback's own work per call, beside reading one byte in 64
};

// The counted frames of one graph, each in one of these.
struct GraphFrames
{
    long cSkipped = 0;     // not delivered by the source: the graph still held the one before when the
                           // next was due (a live source loses it)
    long cDelivered = 0;   // passed on by the filter
    long cDropped = 0;     // not passed on, at once: the graph's last call was still outstanding
    long cTimedOut = 0;    // not passed on after the filter's wait ran out
};

struct StreamLoadResult
{
    HRESULT hr = E_UNEXPECTED;
    std::vector<GraphFrames> graphs;
    std::vector<double> delaysMs;   // one per call made for a counted frame, all graphs, sorted
};

StreamLoadResult RunStreamLoad(const StreamLoadPlan &plan);

// The value below which the fraction q of the sorted values lies (nearest rank); 0 for none.
double Percentile(const std::vector<double> &sorted, double q);
