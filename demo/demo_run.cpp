#include "demo/demo_run.h"

#include "demo/bitmap_sink.h"
#include "demo/demo_callback.h"
#include "demo/file_source.h"
#include "demo/filter_module.h"
#include "demo/graph_run.h"
#include "demo/output_folder.h"
#include "demo/pattern_source.h"
#include "demo/run_report.h"
#include "harness/test_graph.h"

#include <cstdio>
#include <new>
#include <string>

int RunDemo(const DemoOptions &options)
{
    // Declared first: the module outlives the graph and every object made from it.
    CFilterModule module;
    TestGraph graph;
    ComPtr<IBaseFilter> filter;
    std::string why;
    HRESULT hr = module.CreateFilter(&filter, &why);
    if (FAILED(hr))
        return std::fprintf(stderr, "zntdemo: cannot make the filter: %s\n", why.c_str()), 1;
    if (!module.RegisteredFailure().empty())
        std::fprintf(stderr, "zntdemo: %s; using the module beside the demo\n",
                     module.RegisteredFailure().c_str());
    hr = graph.Created();
    if (SUCCEEDED(hr))
        hr = graph.Add(filter.Get(), L"ZANT Video Callback Filter (2.0)");
    if (FAILED(hr))
        return std::fprintf(stderr, "zntdemo: cannot make the graph (0x%08lX)\n", hr), 1;

    if (!options.file.empty())
    {
        hr = ConnectFileSource(graph.Builder(), options.file, FindPinOf(filter.Get(), PINDIR_INPUT).Get(),
                               &why);
        if (FAILED(hr))
            return std::fprintf(stderr, "zntdemo: %s: %s\n", options.file.c_str(), why.c_str()), 1;
    }
    else if (FAILED(hr = ConnectPattern(graph, options, filter.Get())))
        return std::fprintf(stderr, "zntdemo: cannot connect the pattern source (0x%08lX)\n", hr), 1;

    // Downstream: the bitmap sink, or the platform's renderer when asked (it may crash without a display).
    ComPtr<CBitmapSink> sink;
    std::string folder;
    if (options.window)
        hr = graph.Builder()->Render(FindPinOf(filter.Get(), PINDIR_OUTPUT).Get());
    else if ((folder = PrepareOutputFolder(options.out)).empty())
        return std::fprintf(stderr, "zntdemo: --out %s: cannot make the folder\n", options.out.c_str()), 1;
    else
    {
        sink = new (std::nothrow)
            CBitmapSink(folder, &hr);   // a filter starts with no reference: this takes one
        hr = !sink ? E_OUTOFMEMORY : FAILED(hr) ? hr : graph.Add(sink.Get(), L"Bitmap sink");
        if (SUCCEEDED(hr))
            hr = graph.Connect(filter.Get(), sink.Get());
    }
    if (FAILED(hr))
        return std::fprintf(stderr, "zntdemo: cannot connect the filter's output (0x%08lX)\n", hr), 1;

    ComPtr<IZNTCallback> properties;
    hr = filter->QueryInterface(IID_IZNTCallback, properties.PutVoid());
    ComPtr<CDemoCallback> callback;
    callback.Attach(new (std::nothrow) CDemoCallback);   // created with one reference
    if (callback)
    {
        const FrameShape shape = InputShape(filter.Get());
        callback->Expect(shape.width, shape.height, shape.bits);
    }
    if (SUCCEEDED(hr))
        hr = callback ? properties->put_ReceiveProcObj(callback.Get()) : E_OUTOFMEMORY;
    if (FAILED(hr))
        return std::fprintf(stderr, "zntdemo: cannot install the callback (0x%08lX)\n", hr), 1;

    // Not TestGraph::Run, which waits for the state without dispatching messages: a renderer completes
    // its pause only once the first frame reaches it, and that frame waits for its callback here.
    const HRESULT hrRun = graph.Control()->Run();
    // A file runs to its end; the pattern is short, so a stall there is a fault worth reporting.
    const RunEnd end = FAILED(hrRun)
                           ? RunEnd{RunEnd::ErrorAbort, hrRun}
                           : RunToEnd(graph.Events(), options.file.empty() ? kPatternStallMs : INFINITE,
                                      [&callback] { return callback->Offered(); });
    graph.Stop();

    RunPosition position;
    properties->get_CurrentPosition(&position.seconds);
    properties->get_CurrentFramePosition(&position.frame);
    properties->put_ReceiveProcObj(nullptr);

    const bool sheetWritten = sink && sink->WriteContactSheet();
    PrintSummary(options, module, filter.Get(), *callback.Get(), sink.Get(), folder, position);
    const std::string failure = RunFailure(options, hrRun, end, *callback.Get(), sink.Get(), sheetWritten);
    if (!failure.empty())
        std::fprintf(stderr, "zntdemo: %s\n", failure.c_str());
    return failure.empty() ? 0 : 1;
}
