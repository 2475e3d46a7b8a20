// The demo: a real DirectShow graph in which a pattern source (or a video file, through the parser
// and decoder the graph picks) streams frames through the ZANT Video Callback Filter, made from its
// module, into a sink that writes them as .bmp files and a contact sheet. The sample callback is
// installed from the main thread, which pumps messages, so every call is carried over from the
// streaming thread.
#include "demo/demo_options.h"
#include "demo/demo_run.h"
#include "demo/process_setup.h"
#include "demo/utf8.h"

#include <objbase.h>

#include <cstdio>
#include <string>
#include <vector>

// The wide entry point: the ANSI one would hand over names with every character outside the ANSI
// code page already lost.
int wmain(int argc, wchar_t **argv)
{
    const CConsoleUtf8 console;
    UseLfLineEnds();
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.push_back(Utf8FromWide(argv[i]));
    for (const std::string &arg : args)
    {
        if (arg == "--help" || arg == "-h")
            return std::fputs(DemoUsage(), stdout), 0;
    }
    DemoOptions options;
    std::string error;
    if (!ParseDemoOptions(args, &options, &error))
    {
        std::fprintf(stderr, "zntdemo: %s\n%s", error.c_str(), DemoUsage());
        return 2;
    }
    ReportFaultsAndExit(options.window ? "; Wine's video renderer (--window) does so without a display" : "");
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const int result = RunDemo(options);
    CoUninitialize();
    return result;
}
