// The ZANT Video Callback Filter from C++17: plays a video file through the filter into the Null
// Renderer, with a lambda as the callback (znt_function_callback.h) that counts the frames, drops
// every fifth frame (from the third on) and repeats the last kept frame in place of every fifth
// (from the fifth on); then prints the counts, the position of the last frame and the filter's name
// and input width. The callback is called on the thread that installed it, which runs a message loop.
//   sample_cpp <video file>          (the filter registered: regsvr32 ZNTCalBk2.dll)
// Build, in this folder of the package (MinGW-w64 for 32-bit Windows; the headers and zntcallback_i.c
// are at the package's root, two folders up; -static: no libstdc++-6.dll or libgcc_s_dw2-1.dll
// needed beside the program): make, which runs
//   i686-w64-mingw32-g++ -std=c++17 -Wall -O2 -static -I../.. -o sample_cpp.exe sample.cpp
//       ../../zntcallback_i.c -municode -lstrmiids -lole32 -loleaut32 -luuid -luser32
// for the 32-bit module (x86/); for the 64-bit one (x64/), the same line with the 64-bit compiler:
//   make CXX=x86_64-w64-mingw32-g++
#include <windows.h>
#include <dshow.h>
#include <wrl/client.h>

#include <cstdio>

#include "zntcallback.h"             // generated from the IDL; zntcallback_i.c holds its GUIDs
#include "znt_function_callback.h"   // a lambda as the IZNTUserCallback object

// qedit's Null Renderer: libstrmiids defines it, but no mingw-w64 header declares it.
extern "C" const CLSID CLSID_NullRenderer;

using Microsoft::WRL::ComPtr;

namespace
{
struct Counts
{
    LONG offered = 0, passed = 0, dropped = 0, repeated = 0;
};

ComPtr<IPin> FirstPin(IBaseFilter *pFilter, PIN_DIRECTION wanted)
{
    ComPtr<IEnumPins> pins;
    ComPtr<IPin> pin;
    if (SUCCEEDED(pFilter->EnumPins(&pins)))
    {
        while (pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr) == S_OK)
        {
            PIN_DIRECTION direction;
            if (SUCCEEDED(pin->QueryDirection(&direction)) && direction == wanted)
                return pin;
        }
    }
    return nullptr;
}

// Connect lets the graph add a parser, a decoder and a colour converter up to an RGB type the
// filter accepts.
HRESULT ConnectFilters(IGraphBuilder *pGraph, IBaseFilter *pFrom, IBaseFilter *pTo)
{
    ComPtr<IPin> out = FirstPin(pFrom, PINDIR_OUTPUT);
    ComPtr<IPin> in = FirstPin(pTo, PINDIR_INPUT);
    return out && in ? pGraph->Connect(out.Get(), in.Get()) : VFW_E_NOT_FOUND;
}

// Runs the graph to its end, pumping this thread's messages: frames reach the callback through them.
HRESULT Play(IGraphBuilder *pGraph)
{
    ComPtr<IMediaControl> mediaControl;
    ComPtr<IMediaEvent> events;
    OAEVENT hEvent = 0;
    HRESULT hr;
    if (FAILED(hr = pGraph->QueryInterface(IID_PPV_ARGS(&mediaControl))) ||
        FAILED(
            hr = pGraph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void **>(events.GetAddressOf()))) ||
        FAILED(hr = events->GetEventHandle(&hEvent)) || FAILED(hr = mediaControl->Run()))
        return hr;
    HANDLE handle = reinterpret_cast<HANDLE>(hEvent);
    for (bool complete = false; !complete;)
    {
        if (MsgWaitForMultipleObjects(1, &handle, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0 + 1)
        {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&msg);
            continue;
        }
        long code;
        LONG_PTR param1, param2;
        while (events->GetEvent(&code, &param1, &param2, 0) == S_OK)
        {
            events->FreeEventParams(code, param1, param2);
            if (code == EC_ERRORABORT)
                hr = static_cast<HRESULT>(param1);
            complete = complete || code == EC_COMPLETE || code == EC_ERRORABORT || code == EC_USERABORT;
        }
    }
    mediaControl->Stop();
    return hr;
}

HRESULT Run(const wchar_t *pFile)
{
    // source -> (parser, decoder) -> ZANT Video Callback Filter -> Null Renderer. The filter is never
    // picked by automatic graph building: it is added by its CLSID.
    ComPtr<IGraphBuilder> graph;
    ComPtr<IBaseFilter> source, callbackFilter, renderer;
    HRESULT hr;
    if (FAILED(
            hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&graph))) ||
        FAILED(hr = graph->AddSourceFilter(pFile, L"Source", &source)) ||
        FAILED(hr = CoCreateInstance(CLSID_ZNTCallback, nullptr, CLSCTX_INPROC_SERVER,
                                     IID_PPV_ARGS(&callbackFilter))) ||
        FAILED(hr = graph->AddFilter(callbackFilter.Get(), L"ZANT Video Callback Filter (2.0)")) ||
        FAILED(hr = CoCreateInstance(CLSID_NullRenderer, nullptr, CLSCTX_INPROC_SERVER,
                                     IID_PPV_ARGS(&renderer))) ||
        FAILED(hr = graph->AddFilter(renderer.Get(), L"Null Renderer")) ||
        FAILED(hr = ConnectFilters(graph.Get(), source.Get(), callbackFilter.Get())) ||
        FAILED(hr = ConnectFilters(graph.Get(), callbackFilter.Get(), renderer.Get())))
        return hr;

    ComPtr<IZNTCallback> control;
    ComPtr<IZNXCommon> info;
    if (FAILED(hr = callbackFilter.As(&control)) || FAILED(hr = callbackFilter.As(&info)))
        return hr;
    // frame.pData points at the frame's own buffer (frame.lSize bytes, rows in the order
    // frame.bTopDown gives): the pixels may be changed in place. The result is the verdict.
    Counts counts;
    ComPtr<IZNTUserCallback> callback;
    if (FAILED(hr = CreateFunctionCallback(
                   [&counts](const ZNTFrame &) {
                       const LONG n = counts.offered++;
                       if (n % 5 == 2)
                           return ++counts.dropped, VDCALBK_ERR_DROP;
                       if (n % 5 == 4)
                           return ++counts.repeated, VDCALBK_ERR_DELIVERLASTFRAME;
                       return ++counts.passed, VDCALBK_ERR_OK;
                   },
                   callback.GetAddressOf())) ||
        FAILED(hr = control->put_ReceiveProcObj(callback.Get())))   // called on this thread from now on
        return hr;
    hr = Play(graph.Get());
    control->put_ReceiveProcObj(nullptr);   // the filter lets the callback go

    double seconds = 0;
    LONG frame = 0, width = 0;
    BSTR name = nullptr;
    if (SUCCEEDED(hr) && SUCCEEDED(hr = control->get_CurrentPosition(&seconds)) &&
        SUCCEEDED(hr = control->get_CurrentFramePosition(&frame)) &&
        SUCCEEDED(hr = info->get_FilterName(&name)) && SUCCEEDED(hr = info->get_InWidth(0, &width)))
    {
        std::printf("frames %ld: %ld passed, %ld dropped, %ld repeated\n", counts.offered, counts.passed,
                    counts.dropped, counts.repeated);
        std::printf("position %.3f s, frame %ld\n", seconds, frame);
        std::printf("filter %ls, input width %ld\n", name, width);
    }
    SysFreeString(name);
    return hr;
}
}   // namespace

int wmain(int argc, wchar_t **argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: sample_cpp <video file>\n");
        return 2;
    }
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)))
        return 1;
    const HRESULT hr = Run(argv[1]);
    CoUninitialize();
    if (FAILED(hr))
        std::fprintf(stderr, "failed: 0x%08lX\n", static_cast<unsigned long>(hr));
    return FAILED(hr) ? 1 : 0;
}
