/* The ZANT Video Callback Filter from C: plays a video file through the filter into the Null
 * Renderer, counts the frames in a callback that drops every fifth frame (from the third on) and
 * repeats the last kept frame in place of every fifth (from the fifth on), then prints the counts,
 * the position of the last frame and the filter's name and input width.
 *   sample_c <video file>          (the filter registered: regsvr32 ZNTCalBk2.dll)
 * Build, in this folder of the package (MinGW-w64 for 32-bit Windows; the headers and zntcallback_i.c
 * are at the package's root, two folders up): make, which runs
 *   i686-w64-mingw32-gcc -std=c11 -Wall -O2 -I../.. -o sample_c.exe sample.c ../../zntcallback_i.c
 *       -municode -lstrmiids -lole32 -loleaut32 -luuid -luser32
 * for the 32-bit module (x86/); for the 64-bit one (x64/), the same line with the 64-bit compiler:
 *   make CC=x86_64-w64-mingw32-gcc
 */
#define COBJMACROS
#include <windows.h>
#include <dshow.h>
#include <stdio.h>

#include "zntcallback.h" /* generated from the IDL; zntcallback_i.c holds its GUIDs */

/* qedit's Null Renderer: libstrmiids defines it, but no mingw-w64 header declares it. */
extern const CLSID CLSID_NullRenderer;

/* The callback object: one interface, its table first. The filter calls it on the thread that
 * installed it, so the counts need no lock. It lives as long as main (the filter may drop its
 * reference on a graph thread: Release only counts). */
typedef struct FrameCounter
{
    IZNTUserCallback iface;
    LONG cRef;
    LONG offered, passed, dropped, repeated;
} FrameCounter;

static HRESULT STDMETHODCALLTYPE Counter_QueryInterface(IZNTUserCallback *This, REFIID riid, void **ppv)
{
    if (ppv == NULL)
        return E_POINTER;
    if (!IsEqualIID(riid, &IID_IUnknown) && !IsEqualIID(riid, &IID_IZNTUserCallback))
    {
        *ppv = NULL;
        return E_NOINTERFACE;
    }
    *ppv = This;
    IZNTUserCallback_AddRef(This);
    return S_OK;
}

static ULONG STDMETHODCALLTYPE Counter_AddRef(IZNTUserCallback *This)
{
    return (ULONG)InterlockedIncrement(&((FrameCounter *)This)->cRef);
}

static ULONG STDMETHODCALLTYPE Counter_Release(IZNTUserCallback *This)
{
    return (ULONG)InterlockedDecrement(&((FrameCounter *)This)->cRef);
}

/* pData is the frame buffer's address (lSize bytes, rows in the order bTopDown gives); the pixels
 * may be changed in place. The result is the verdict. */
static HRESULT STDMETHODCALLTYPE Counter_ReceiveProc(IZNTUserCallback *This, LONG_PTR pData, LONG lWidth,
                                                     LONG lHeight, LONG lBitCount, LONG lSize, LONG bTopDown)
{
    FrameCounter *counter = (FrameCounter *)This;
    LONG n = counter->offered++;
    (void)pData, (void)lWidth, (void)lHeight, (void)lBitCount, (void)lSize, (void)bTopDown;
    if (n % 5 == 2)
    {
        ++counter->dropped;
        return VDCALBK_ERR_DROP;
    }
    if (n % 5 == 4)
    {
        ++counter->repeated;
        return VDCALBK_ERR_DELIVERLASTFRAME;
    }
    ++counter->passed;
    return VDCALBK_ERR_OK;
}

static IZNTUserCallbackVtbl g_counterVtbl = {Counter_QueryInterface, Counter_AddRef, Counter_Release,
                                             Counter_ReceiveProc};

/* Every reference the program takes, released once by Graph_Release. */
typedef struct Graph
{
    IGraphBuilder *builder;
    IBaseFilter *source, *callbackFilter, *renderer;
    IZNTCallback *control;
    IZNXCommon *info;
    IMediaControl *mediaControl;
    IMediaEvent *events;
} Graph;

/* Every interface starts with IUnknown's members. */
static void ReleaseInterface(void *p)
{
    if (p != NULL)
        IUnknown_Release((IUnknown *)p);
}

static void Graph_Release(Graph *g)
{
    ReleaseInterface(g->events);
    ReleaseInterface(g->mediaControl);
    ReleaseInterface(g->info);
    ReleaseInterface(g->control);
    ReleaseInterface(g->renderer);
    ReleaseInterface(g->callbackFilter);
    ReleaseInterface(g->source);
    ReleaseInterface(g->builder);
}

static HRESULT FirstPin(IBaseFilter *filter, PIN_DIRECTION wanted, IPin **ppPin)
{
    IEnumPins *pins = NULL;
    IPin *pin = NULL;
    HRESULT hr = IBaseFilter_EnumPins(filter, &pins);
    *ppPin = NULL;
    if (FAILED(hr))
        return hr;
    while (*ppPin == NULL && IEnumPins_Next(pins, 1, &pin, NULL) == S_OK)
    {
        PIN_DIRECTION direction;
        if (SUCCEEDED(IPin_QueryDirection(pin, &direction)) && direction == wanted)
            *ppPin = pin;
        else
            IPin_Release(pin);
    }
    IEnumPins_Release(pins);
    return *ppPin != NULL ? S_OK : VFW_E_NOT_FOUND;
}

static HRESULT ConnectFilters(IGraphBuilder *builder, IBaseFilter *from, IBaseFilter *to)
{
    IPin *out = NULL, *in = NULL;
    HRESULT hr = FirstPin(from, PINDIR_OUTPUT, &out);
    if (SUCCEEDED(hr))
        hr = FirstPin(to, PINDIR_INPUT, &in);
    if (SUCCEEDED(hr))
        hr = IGraphBuilder_Connect(builder, out, in); /* inserts a parser and a decoder as needed */
    if (in)
        IPin_Release(in);
    if (out)
        IPin_Release(out);
    return hr;
}

/* source -> (parser, decoder) -> ZANT Video Callback Filter -> Null Renderer */
static HRESULT Build(Graph *g, const wchar_t *file)
{
    HRESULT hr;
    if (FAILED(hr = CoCreateInstance(&CLSID_FilterGraph, NULL, CLSCTX_INPROC_SERVER, &IID_IGraphBuilder,
                                     (void **)&g->builder)) ||
        FAILED(hr = IGraphBuilder_AddSourceFilter(g->builder, file, L"Source", &g->source)) ||
        FAILED(hr = CoCreateInstance(&CLSID_ZNTCallback, NULL, CLSCTX_INPROC_SERVER, &IID_IBaseFilter,
                                     (void **)&g->callbackFilter)) ||
        FAILED(hr = IGraphBuilder_AddFilter(g->builder, g->callbackFilter,
                                            L"ZANT Video Callback Filter (2.0)")) ||
        FAILED(hr = CoCreateInstance(&CLSID_NullRenderer, NULL, CLSCTX_INPROC_SERVER, &IID_IBaseFilter,
                                     (void **)&g->renderer)) ||
        FAILED(hr = IGraphBuilder_AddFilter(g->builder, g->renderer, L"Null Renderer")) ||
        FAILED(hr = ConnectFilters(g->builder, g->source, g->callbackFilter)) ||
        FAILED(hr = ConnectFilters(g->builder, g->callbackFilter, g->renderer)))
        return hr;
    if (FAILED(hr = IBaseFilter_QueryInterface(g->callbackFilter, &IID_IZNTCallback, (void **)&g->control)) ||
        FAILED(hr = IBaseFilter_QueryInterface(g->callbackFilter, &IID_IZNXCommon, (void **)&g->info)) ||
        FAILED(hr = IGraphBuilder_QueryInterface(g->builder, &IID_IMediaControl, (void **)&g->mediaControl)))
        return hr;
    return IGraphBuilder_QueryInterface(g->builder, &IID_IMediaEvent, (void **)&g->events);
}

/* Runs the graph to its end, pumping this thread's messages: the callback is called through them. */
static HRESULT Play(Graph *g)
{
    OAEVENT hEvent;
    BOOL complete = FALSE;
    HRESULT hr;
    if (FAILED(hr = IMediaEvent_GetEventHandle(g->events, &hEvent)) ||
        FAILED(hr = IMediaControl_Run(g->mediaControl)))
        return hr;
    while (!complete)
    {
        HANDLE handle = (HANDLE)hEvent;
        long code;
        LONG_PTR param1, param2;
        if (MsgWaitForMultipleObjects(1, &handle, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0 + 1)
        {
            MSG msg;
            while (PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE))
                DispatchMessageW(&msg);
            continue;
        }
        while (IMediaEvent_GetEvent(g->events, &code, &param1, &param2, 0) == S_OK)
        {
            IMediaEvent_FreeEventParams(g->events, code, param1, param2);
            if (code == EC_ERRORABORT)
                hr = (HRESULT)param1;
            complete = complete || code == EC_COMPLETE || code == EC_ERRORABORT || code == EC_USERABORT;
        }
    }
    IMediaControl_Stop(g->mediaControl);
    return hr;
}

static HRESULT Run(const wchar_t *file)
{
    static FrameCounter counter = {{&g_counterVtbl}, 1, 0, 0, 0, 0};
    Graph g = {0};
    double seconds = 0;
    LONG frame = 0, width = 0;
    BSTR name = NULL;
    HRESULT hr = Build(&g, file);
    /* Installed from this thread, which runs the message loop: ReceiveProc is called here. */
    if (SUCCEEDED(hr))
        hr = IZNTCallback_put_ReceiveProcObj(g.control, (IUnknown *)&counter.iface);
    if (SUCCEEDED(hr))
        hr = Play(&g);
    if (g.control)
        IZNTCallback_put_ReceiveProcObj(g.control, NULL); /* the filter lets the callback go */
    if (SUCCEEDED(hr) && SUCCEEDED(hr = IZNTCallback_get_CurrentPosition(g.control, &seconds)) &&
        SUCCEEDED(hr = IZNTCallback_get_CurrentFramePosition(g.control, &frame)) &&
        SUCCEEDED(hr = IZNXCommon_get_FilterName(g.info, &name)) &&
        SUCCEEDED(hr = IZNXCommon_get_InWidth(g.info, 0, &width)))
    {
        printf("frames %ld: %ld passed, %ld dropped, %ld repeated\n", counter.offered, counter.passed,
               counter.dropped, counter.repeated);
        printf("position %.3f s, frame %ld\n", seconds, frame);
        printf("filter %ls, input width %ld\n", name, width);
    }
    SysFreeString(name);
    Graph_Release(&g);
    return hr;
}

int wmain(int argc, wchar_t **argv)
{
    HRESULT hr;
    if (argc != 2)
    {
        fprintf(stderr, "usage: sample_c <video file>\n");
        return 2;
    }
    if (FAILED(hr = CoInitializeEx(NULL, COINIT_APARTMENTTHREADED)))
        return 1;
    hr = Run(argv[1]);
    CoUninitialize();
    if (FAILED(hr))
        fprintf(stderr, "failed: 0x%08lX\n", (unsigned long)hr);
    return FAILED(hr) ? 1 : 0;
}
