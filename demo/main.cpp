// The demo: a real DirectShow graph in which a pattern source streams frames through the ZANT Video
// Callback Filter into a sink that writes them as .bmp files. The sample callback is installed from
// the main thread, which pumps messages, so every call is carried over from the streaming thread.
#include "demo/bitmap_sink.h"
#include "demo/demo_callback.h"
#include "demo/demo_options.h"
#include "demo/host_path.h"
#include "demo/output_folder.h"
#include "harness/callback_filter.h"
#include "harness/message_pump.h"
#include "harness/push_source.h"
#include "harness/test_graph.h"
#include "harness/video_type.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace
{
constexpr REFERENCE_TIME kFrameTime = 333333;   // 30 frames per second
constexpr DWORD kRunTimeoutMs = 120000;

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

// Pumps this thread's messages (the posted callbacks) until the graph reports the end.
bool RunUntilComplete(IMediaEventEx *pEvents)
{
    HANDLE hEvent = nullptr;
    if (FAILED(pEvents->GetEventHandle(reinterpret_cast<OAEVENT *>(&hEvent))))
        return false;
    const DWORD deadline = GetTickCount() + kRunTimeoutMs;
    for (;;)
    {
        const DWORD now = GetTickCount();
        if (static_cast<LONG>(deadline - now) <= 0)
            return false;
        if (!PumpUntilSignalled(hEvent, deadline - now))
            return false;
        long code = 0;
        LONG_PTR param1 = 0, param2 = 0;
        while (pEvents->GetEvent(&code, &param1, &param2, 0) == S_OK)
        {
            pEvents->FreeEventParams(code, param1, param2);
            if (code == EC_COMPLETE)
                return true;
            if (code == EC_ERRORABORT || code == EC_USERABORT)
                return false;
        }
    }
}

int RunDemo(const DemoOptions &options)
{
    VideoShape shape;
    shape.width = options.width;
    shape.height = options.height;
    shape.bitCount = static_cast<WORD>(options.bits);
    shape.avgTimePerFrame = kFrameTime;
    const CMediaType mt = MakeVideoType(shape);
    const DWORD imageBytes = VideoImageBytes(shape);

    const std::string folder = PrepareOutputFolder(options.out);
    if (folder.empty())
        return std::fprintf(stderr, "zntdemo: --out %s: cannot make the folder\n", options.out.c_str()), 1;

    ComPtr<CPushSource> source = CreatePushSource(mt);
    HRESULT hr = S_OK;
    ComPtr<IBaseFilter> filter = CreateCallbackFilter();
    ComPtr<CBitmapSink> sink(new (std::nothrow) CBitmapSink(folder, &hr));
    if (!source || !sink || !filter || FAILED(hr))
        return std::fprintf(stderr, "zntdemo: cannot create the filters (0x%08lX)\n", hr), 1;

    TestGraph graph;
    hr = graph.Chain({source.Get(), filter.Get(), sink.Get()});
    if (FAILED(hr))
        return std::fprintf(stderr, "zntdemo: cannot connect the graph (0x%08lX)\n", hr), 1;

    ComPtr<IZNTCallback> properties;
    hr = filter->QueryInterface(IID_IZNTCallback, properties.PutVoid());
    ComPtr<CDemoCallback> callback;
    callback.Attach(new (std::nothrow) CDemoCallback);   // created with one reference
    if (SUCCEEDED(hr))
        hr = callback ? properties->put_ReceiveProcObj(callback.Get()) : E_OUTOFMEMORY;
    if (FAILED(hr))
        return std::fprintf(stderr, "zntdemo: cannot install the callback (0x%08lX)\n", hr), 1;

    std::vector<BYTE> pattern(imageBytes);
    for (long i = 0; i < options.frames; ++i)
    {
        FillPattern(pattern, options.width, options.height, options.bits, i);
        PushFrame frame;
        frame.bytes = pattern;
        frame.Timed(i * kFrameTime, (i + 1) * kFrameTime);
        source->Push(std::move(frame));
    }
    source->PushEndOfStream();

    hr = graph.Run();
    const bool completed = SUCCEEDED(hr) && RunUntilComplete(graph.Events());
    graph.Stop();

    double seconds = 0;
    LONG frameNumber = 0;
    properties->get_CurrentPosition(&seconds);
    properties->get_CurrentFramePosition(&frameNumber);
    properties->put_ReceiveProcObj(nullptr);

    std::printf("ZANT Video Callback Filter demo: %ldx%ld, %d bits, %ld frames\n", options.width,
                options.height, options.bits, options.frames);
    std::printf("  callback thread:  %s\n",
                callback->ThreadId() == GetCurrentThreadId() ? "main thread (posted calls)" : "other");
    std::printf("  frames offered:   %ld\n", callback->Offered());
    std::printf("  passed:           %ld\n", callback->Passed());
    std::printf("  dropped:          %ld\n", callback->Dropped());
    std::printf("  repeated:         %ld\n", callback->Repeated());
    std::printf("  written:          %ld\n", sink->FramesWritten());
    std::printf("  final position:   %.3f s, frame %ld\n", seconds, frameNumber);
    std::printf("  pictures:         %s\n", HostPathOf(folder, "frame_*.bmp").c_str());
    const bool ok = completed && sink->WriteFailures() == 0 && callback->Offered() == options.frames;
    if (!ok)
        std::fprintf(stderr, "zntdemo: the stream did not complete\n");
    return ok ? 0 : 1;
}
}

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
            return std::fputs(DemoUsage(), stdout), 0;
    }
    DemoOptions options;
    std::string error;
    if (!ParseDemoOptions(argc, argv, &options, &error))
    {
        std::fprintf(stderr, "zntdemo: %s\n%s", error.c_str(), DemoUsage());
        return 2;
    }
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const int result = RunDemo(options);
    CoUninitialize();
    return result;
}
