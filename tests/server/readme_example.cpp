// How an application uses the ZANT Video Callback Filter: insert it by its CLSID between a video
// source and the renderer, install a callback, run the graph and keep the installing thread's
// message loop going (the callback is called on that thread).
//   readme_example <video file>
#include <windows.h>
#include <dshow.h>
#include <wrl/client.h>

#include <cstdio>

#include "zntcallback.h"              // generated from include/zntcallback.idl
#include "znt_function_callback.h"   // a lambda as the IZNTUserCallback object

using Microsoft::WRL::ComPtr;

static ComPtr<IPin> FirstPin(IBaseFilter *pFilter, PIN_DIRECTION wanted)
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

static HRESULT Play(const wchar_t *pFile)
{
    ComPtr<IGraphBuilder> graph;
    HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&graph));
    if (FAILED(hr))
        return hr;

    // The filter is never picked by automatic graph building: add it by its CLSID.
    ComPtr<IBaseFilter> source, callbackFilter;
    if (FAILED(hr = graph->AddSourceFilter(pFile, L"Source", &source)) ||
        FAILED(hr = CoCreateInstance(CLSID_ZNTCallback, nullptr, CLSCTX_INPROC_SERVER,
                                     IID_PPV_ARGS(&callbackFilter))) ||
        FAILED(hr = graph->AddFilter(callbackFilter.Get(), L"ZANT Video Callback Filter (2.0)")))
        return hr;

    // Connect lets the graph add a decoder and a colour converter up to an RGB type it accepts.
    ComPtr<IPin> sourceOut = FirstPin(source.Get(), PINDIR_OUTPUT);
    ComPtr<IPin> filterIn = FirstPin(callbackFilter.Get(), PINDIR_INPUT);
    ComPtr<IPin> filterOut = FirstPin(callbackFilter.Get(), PINDIR_OUTPUT);
    if (!sourceOut || !filterIn || !filterOut)
        return E_UNEXPECTED;
    if (FAILED(hr = graph->Connect(sourceOut.Get(), filterIn.Get())) ||
        FAILED(hr = graph->Render(filterOut.Get())))
        return hr;

    // The callback is called on this thread, which installed it.
    ComPtr<IZNTCallback> control;
    if (FAILED(hr = callbackFilter.As(&control)))
        return hr;
    // Darkens every frame a little; VDCALBK_ERR_OK passes the frame on (VDCALBK_ERR_DROP drops it,
    // VDCALBK_ERR_DELIVERLASTFRAME repeats the last frame passed on).
    LONG frames = 0;
    ComPtr<IZNTUserCallback> callback;
    if (FAILED(hr = CreateFunctionCallback(
                   [&frames](const ZNTFrame &frame) {
                       for (LONG i = 0; i < frame.lSize; ++i)
                           frame.pData[i] = static_cast<BYTE>(frame.pData[i] - frame.pData[i] / 8);
                       ++frames;
                       return VDCALBK_ERR_OK;
                   },
                   callback.GetAddressOf())) ||
        FAILED(hr = control->put_ReceiveProcObj(callback.Get())))
        return hr;

    ComPtr<IMediaControl> mediaControl;
    ComPtr<IMediaEvent> events;
    HANDLE hEvent = nullptr;
    if (FAILED(hr = graph.As(&mediaControl)) ||
        FAILED(
            hr = graph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void **>(events.GetAddressOf()))) ||
        FAILED(hr = events->GetEventHandle(reinterpret_cast<OAEVENT *>(&hEvent))) ||
        FAILED(hr = mediaControl->Run()))
        return hr;

    // Keep the message loop running while playing: frames reach the callback through it.
    for (bool complete = false; !complete;)
    {
        if (MsgWaitForMultipleObjects(1, &hEvent, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0 + 1)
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
            complete = complete || code == EC_COMPLETE || code == EC_ERRORABORT || code == EC_USERABORT;
        }
    }
    mediaControl->Stop();
    control->put_ReceiveProcObj(nullptr);   // the filter lets the callback go
    std::printf("%ld frames\n", frames);
    return S_OK;
}

int wmain(int argc, wchar_t **argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: readme_example <video file>\n");
        return 2;
    }
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const HRESULT hr = Play(argv[1]);
    CoUninitialize();
    if (FAILED(hr))
        std::fprintf(stderr, "failed: 0x%08lX\n", static_cast<unsigned long>(hr));
    return FAILED(hr) ? 1 : 0;
}
