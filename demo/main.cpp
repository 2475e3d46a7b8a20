// The demo: a real DirectShow graph in which a pattern source (or a video file, through the parser
// and decoder the graph picks) streams frames through the ZANT Video Callback Filter into a sink that
// writes them as .bmp files and a contact sheet. The sample callback is installed from
// the main thread, which pumps messages, so every call is carried over from the streaming thread.
#include "demo/bitmap_sink.h"
#include "demo/demo_callback.h"
#include "demo/demo_options.h"
#include "demo/error_text.h"
#include "demo/file_source.h"
#include "demo/graph_run.h"
#include "demo/host_path.h"
#include "demo/output_folder.h"
#include "demo/utf8.h"
#include "filter/video_format.h"
#include "harness/callback_filter.h"
#include "harness/push_source.h"
#include "harness/test_graph.h"
#include "harness/video_type.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <new>
#include <string>
#include <vector>

namespace
{
constexpr REFERENCE_TIME kFrameTime = 333333;   // 30 frames per second
constexpr DWORD kPatternStallMs = 120000;   // no frame offered for so long: a stall

// Added to the fault report: set once the options are known, before any graph is made.
const char *g_pFaultHint = "";

// A fault ends the demo with a line saying where, instead of Wine's debugger, which waits for a
// console that a pipe or a test run never gives it.
LONG WINAPI ReportFaultAndExit(EXCEPTION_POINTERS *pInfo)
{
    const EXCEPTION_RECORD &record = *pInfo->ExceptionRecord;
    HMODULE hModule = nullptr;
    wchar_t path[MAX_PATH] = L"";
    if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                               GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           static_cast<LPCWSTR>(record.ExceptionAddress), &hModule))
        GetModuleFileNameW(hModule, path, MAX_PATH);
    const wchar_t *pName = std::wcsrchr(path, L'\\');
    const std::string module = Utf8FromWide(pName != nullptr ? pName + 1 : path);
    std::fprintf(stderr, "zntdemo: the program faulted (exception 0x%08lX in %s)%s\n", record.ExceptionCode,
                 module.empty() ? "unknown code" : module.c_str(), g_pFaultHint);
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 1);
    return EXCEPTION_EXECUTE_HANDLER;
}

// Colour bars that move to the right, with a vertical ramp; for 8 bits, palette indices.
void FillPattern(std::vector<BYTE> &bytes, long width, long height, int bits, long frame)
{
    const DWORD stride = VideoRowBytes(width, static_cast<WORD>(bits));
    const long barWidth = width / 8 > 0 ? width / 8 : 1;
    static const BYTE kBars[8][3] = {{255, 255, 255}, {0, 255, 255}, {255, 255, 0}, {0, 255, 0},
                                     {255, 0, 255},   {0, 0, 255},   {255, 0, 0},   {0, 0, 0}};
    for (long y = 0; y < height; ++y)
    {
        BYTE *row = bytes.data() + stride * y;
        const int shade = 128 + static_cast<int>(127 * y / height);
        for (long x = 0; x < width; ++x)
        {
            const BYTE *bar = kBars[((x + frame * 6) / barWidth) % 8];
            const BYTE b = static_cast<BYTE>(bar[2] * shade / 255);
            const BYTE g = static_cast<BYTE>(bar[1] * shade / 255);
            const BYTE r = static_cast<BYTE>(bar[0] * shade / 255);
            switch (bits)
            {
            case 32:
                row[x * 4] = b, row[x * 4 + 1] = g, row[x * 4 + 2] = r, row[x * 4 + 3] = 0;
                break;
            case 24:
                row[x * 3] = b, row[x * 3 + 1] = g, row[x * 3 + 2] = r;
                break;
            case 16:
            {
                const WORD pixel = static_cast<WORD>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
                row[x * 2] = static_cast<BYTE>(pixel & 0xFF);
                row[x * 2 + 1] = static_cast<BYTE>(pixel >> 8);
                break;
            }
            default:
                row[x] = static_cast<BYTE>(((x + frame * 6) / barWidth) * 32 + y * 31 / height);
                break;
            }
        }
    }
}

// The pattern source at the head of the graph, connected to the filter, its frames queued.
HRESULT ConnectPattern(TestGraph &graph, const DemoOptions &options, IBaseFilter *pFilter)
{
    VideoShape shape;
    shape.width = options.width;
    shape.height = options.height;
    shape.bitCount = static_cast<WORD>(options.bits);
    shape.avgTimePerFrame = kFrameTime;
    const CMediaType mt = MakeVideoType(shape);
    ComPtr<CPushSource> source = CreatePushSource(mt);
    RETURN_HR_IF(E_OUTOFMEMORY, !source);
    RETURN_IF_FAILED(graph.Add(source.Get(), L"Pattern source"));
    RETURN_IF_FAILED(graph.Connect(source.Get(), pFilter));

    std::vector<BYTE> pattern(VideoImageBytes(shape));
    for (long i = 0; i < options.frames; ++i)
    {
        FillPattern(pattern, options.width, options.height, options.bits, i);
        PushFrame frame;
        frame.bytes = pattern;
        frame.Timed(i * kFrameTime, (i + 1) * kFrameTime);
        source->Push(std::move(frame));
    }
    source->PushEndOfStream();
    return S_OK;
}

void PrintSummary(const DemoOptions &options, IBaseFilter *pFilter, const CDemoCallback &callback,
                  const CBitmapSink *pSink, const std::string &folder, double seconds, LONG frameNumber)
{
    CMediaType mt;
    const ComPtr<IPin> input = FindPinOf(pFilter, PINDIR_INPUT, false);
    const VIDEOINFOHEADER *pvih =
        input && SUCCEEDED(input->ConnectionMediaType(&mt)) ? VideoInfoOf(mt) : nullptr;
    const LONG width = pvih ? pvih->bmiHeader.biWidth : 0;
    const LONG height = pvih ? std::labs(pvih->bmiHeader.biHeight) : 0;
    const int bits = pvih ? pvih->bmiHeader.biBitCount : 0;
    if (options.file.empty())
        std::printf("ZANT Video Callback Filter demo: %ldx%ld, %d bits, %ld frames\n", width, height, bits,
                    options.frames);
    else
        std::printf("ZANT Video Callback Filter demo: %s, %ldx%ld, %d bits\n", options.file.c_str(), width,
                    height, bits);
    const char *thread = callback.Offered() == 0                       ? "none (no frame arrived)"
                         : callback.ThreadId() == GetCurrentThreadId() ? "main thread (posted calls)"
                                                                       : "other";
    std::printf("  callback thread:  %s\n", thread);
    std::printf("  frames offered:   %ld\n", callback.Offered());
    std::printf("  passed:           %ld\n", callback.Passed());
    std::printf("  dropped:          %ld\n", callback.Dropped());
    std::printf("  repeated:         %ld\n", callback.Repeated());
    std::printf("  written:          %ld\n", pSink ? pSink->FramesWritten() : 0L);
    std::printf("  final position:   %.3f s, frame %ld\n", seconds, frameNumber);
    if (pSink == nullptr)
        return (void)std::printf("  pictures:         shown in the video renderer's window\n");
    std::printf("  pictures:         %s\n", HostPathOf(folder, "frame_*.bmp").c_str());
    std::printf("  contact sheet:    %s\n", HostPathOf(folder, CBitmapSink::kContactSheetName).c_str());
}

// Why the run failed, as far as the graph, the callback and the sink tell; empty when it did not.
std::string RunFailure(const DemoOptions &options, HRESULT hrRun, const RunEnd &end,
                       const CDemoCallback &callback, const CBitmapSink *pSink, bool sheetWritten)
{
    const LONG offered = callback.Offered();
    std::string why;
    if (FAILED(hrRun))
        why = "the graph did not run: " + ErrorText(hrRun);
    else if (end.kind == RunEnd::ErrorAbort)
        why = "the graph stopped on an error: " + ErrorText(end.hr);
    else if (end.kind == RunEnd::UserAbort)
        why = "the video window was closed before the end of the stream";
    else if (end.kind == RunEnd::TimedOut)
        why = "no frame reached the callback for " + std::to_string(kPatternStallMs / 1000) + " s";
    else if (offered == 0)
        why = "the stream ended before any frame reached the callback";
    else if (options.file.empty() && offered != options.frames)
        why = "only " + std::to_string(offered) + " of the " + std::to_string(options.frames) +
              " frames reached the callback";
    else if (pSink != nullptr && pSink->WriteFailures() != 0)
        why = std::to_string(pSink->WriteFailures()) + " of the pictures could not be written";
    else if (pSink != nullptr && !sheetWritten)
        why = "the contact sheet could not be written";
    return why;
}

int RunDemo(const DemoOptions &options)
{
    TestGraph graph;
    ComPtr<IBaseFilter> filter = CreateCallbackFilter();
    HRESULT hr = filter ? graph.Created() : E_OUTOFMEMORY;
    if (SUCCEEDED(hr))
        hr = graph.Add(filter.Get(), L"ZANT Video Callback Filter (2.0)");
    if (FAILED(hr))
        return std::fprintf(stderr, "zntdemo: cannot make the graph (0x%08lX)\n", hr), 1;

    if (!options.file.empty())
    {
        std::string why;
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

    double seconds = 0;
    LONG frameNumber = 0;
    properties->get_CurrentPosition(&seconds);
    properties->get_CurrentFramePosition(&frameNumber);
    properties->put_ReceiveProcObj(nullptr);

    const bool sheetWritten = sink && sink->WriteContactSheet();
    PrintSummary(options, filter.Get(), *callback.Get(), sink.Get(), folder, seconds, frameNumber);
    const std::string failure = RunFailure(options, hrRun, end, *callback.Get(), sink.Get(), sheetWritten);
    if (!failure.empty())
        std::fprintf(stderr, "zntdemo: %s\n", failure.c_str());
    return failure.empty() ? 0 : 1;
}

// The console shows the demo's UTF-8 output while it runs and gets its own code page back after.
class CConsoleUtf8
{
public:
    CConsoleUtf8() : m_cpBefore(GetConsoleOutputCP())
    {
        if (m_cpBefore != 0)
            SetConsoleOutputCP(CP_UTF8);
    }
    ~CConsoleUtf8()
    {
        if (m_cpBefore != 0)
            SetConsoleOutputCP(m_cpBefore);
    }
    CConsoleUtf8(const CConsoleUtf8 &) = delete;
    CConsoleUtf8 &operator=(const CConsoleUtf8 &) = delete;

private:
    const UINT m_cpBefore;   // 0 without a console
};
}   // namespace

// The wide entry point: the ANSI one would hand over names with every character outside the ANSI
// code page already lost.
int wmain(int argc, wchar_t **argv)
{
    const CConsoleUtf8 console;
    // LF line ends on a pipe too (text mode would write CRLF there); a console shows them as well.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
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
    if (options.window)
        g_pFaultHint = "; Wine's video renderer (--window) does so without a display";
    SetUnhandledExceptionFilter(ReportFaultAndExit);
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const int result = RunDemo(options);
    CoUninitialize();
    return result;
}
