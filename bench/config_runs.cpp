/*
 * Streams several configurations in rounds, one run of each per round, and gathers their figures.
 * RunsOf makes the empty records, StreamInTurn fills them, and FindRuns returns a record only if
 * it has figures and no failure, so callers must expect null.
 */
#include "bench/config_runs.h"

std::vector<ConfigRuns> RunsOf(const std::vector<BenchConfig> &configs)
{
    std::vector<ConfigRuns> all;
    for (BenchConfig config : configs)
    {
        ConfigRuns runs;
        runs.config = config;
        all.push_back(runs);
    }
    return all;
}

void StreamInTurn(const BenchSettings &settings, const CMediaType &mt, CRoundTrip *pTrip,
                  std::vector<ConfigRuns> &all)
{
    for (long r = 0; r < settings.cRepeats; ++r)
    {
        for (ConfigRuns &runs : all)
        {
            // After one failure a configuration sits out the remaining rounds. Figures from its
            // earlier runs stay in the record, but hr keeps FindRuns from handing them out.
            if (FAILED(runs.hr))
                continue;
            CBenchGraph graph(runs.config, mt, settings, pTrip);
            RunFigures figures;
            runs.hr = graph.Stream(settings.cFrames, &figures);
            if (FAILED(runs.hr))
                continue;
            if (runs.notes.empty())
                runs.notes = graph.Notes();
            runs.us.push_back(figures.usPerFrame);
            runs.wall.push_back(figures.usWallPerFrame);
            runs.cAllocations += figures.cAllocations;
            runs.cFrames += figures.cFrames;
        }
    }
}

const ConfigRuns *FindRuns(const std::vector<ConfigRuns> &all, BenchConfig config)
{
    for (const ConfigRuns &runs : all)
    {
        if (runs.config == config && SUCCEEDED(runs.hr) && !runs.us.empty())
            return &runs;
    }
    return nullptr;
}

CsvFile OpenCsv(const std::string &path)
{
    // unique_ptr calls its deleter only for a non-null pointer, so a failed open never reaches
    // fclose.
    CsvFile file(std::fopen(path.c_str(), "w"), &std::fclose);
    if (!file)
        std::fprintf(stderr, "zntbench: cannot write %s\n", path.c_str());
    return file;
}
