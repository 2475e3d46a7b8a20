// ZNTCalBk2.dll with its calls that can fail for want of memory or handles made to fail in turn: each
// scenario runs once for every N it reaches, with its Nth counted call failing (or every call from
// the Nth on), until a run reaches no Nth call. Each run checks that what succeeded was done and what
// was not done gave an error, that the same objects work once the failures are gone, that everything
// released lets the module unload, and that nothing ended in terminate.
#include <gtest/gtest.h>
#include <dshow.h>
#include <ocidl.h>
#include <oleauto.h>

#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "baseclasses/amevent.h"
#include "baseclasses/comptr.h"
#include "baseclasses/hresult.h"
#include "baseclasses/unique_handle.h"
#include "harness/loaded_module.h"
#include "harness/message_pump.h"
#include "harness/push_source.h"
#include "harness/recording_sink.h"
#include "harness/test_graph.h"
#include "harness/video_type.h"
#include "include/zntguids.h"
#include "tests/automation/palette_variant.h"
#include "tests/injection/failing_calls.h"
#include "tests/server/other_bitness_keys.h"
#include "tests/server/registry_dump.h"
#include "tests/support/owner_thread.h"
#include "tests/support/test_callback.h"
#include "zntcallback.h"

namespace
{
constexpr DWORD kWaitMs = 10000;
// A run that still injects past this many calls has a scenario that never settles.
constexpr LONG kMaxNth = 3000;
// A fault usually shows at many N in a row, each costing the waits for frames that never come:
// the case ends after this many runs with problems.
constexpr int kMaxFailedRuns = 3;

// 8 bits with a palette of 16 entries in use and room for 256: the palette members apply there.
const VideoShape kShape{.bitCount = 8, .clrUsed = 16, .trailingBytes = 240 * 4, .paletteSeed = 0};

LoadedModule &Module()
{
    static LoadedModule s_module;
    return s_module;
}

bool WaitUntil(const std::function<bool()> &done, DWORD dwTimeout = kWaitMs)
{
    const DWORD start = GetTickCount();
    while (!done())
    {
        if (GetTickCount() - start >= dwTimeout)
            return false;
        Sleep(5);
    }
    return true;
}

std::string Hex(HRESULT hr)
{
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08lX", static_cast<unsigned long>(hr));
    return text;
}

// One run of a scenario: the problems it found, and the stretches it runs with the failures armed.
class ScenarioRun
{
public:
    void Check(bool ok, const std::string &what)
    {
        if (!ok)
            m_problems.push_back(what);
    }
    const std::vector<std::string> &Problems() const { return m_problems; }

    // fn with the failures armed.
    template <class F>
    auto Armed(F &&fn)
    {
        ArmedFailures armed;
        return fn();
    }

private:
    std::vector<std::string> m_problems;
};

// A new object of one of the module's classes, made through its class factory as COM makes one.
HRESULT CreateObject(REFCLSID rclsid, REFIID riid, void **ppv)
{
    ComPtr<IClassFactory> factory;
    RETURN_IF_FAILED(Module().GetClassObject(rclsid, IID_IClassFactory, factory.PutVoid()));
    return factory->CreateInstance(nullptr, riid, ppv);
}

// Made without failures.
ComPtr<IBaseFilter> NewFilter()
{
    ComPtr<IBaseFilter> filter;
    CreateObject(CLSID_ZNTCallback, IID_IBaseFilter, filter.PutVoid());
    if (filter)
        SpareEnumPinsCalledByTheGraph(filter.Get());
    return filter;
}

// Source -> filter -> sink in Wine's graph, and an owner thread for the callback.
struct Rig
{
    explicit Rig(ComPtr<IBaseFilter> filterIn)
        : filter(std::move(filterIn)), source(CreatePushSource(MakeVideoType(kShape))),
          sink(CreateRecordingSink())
    {
        if (filter)
            filter.As(&properties);
    }
    ~Rig() { graph.Release(); }

    HRESULT Connect() { return graph.Chain({source.Get(), filter.Get(), sink.Get()}); }
    HRESULT Install(IUnknown *pCallback)
    {
        HRESULT hr = E_UNEXPECTED;
        owner.Invoke([&] { hr = properties->put_ReceiveProcObj(pCallback); });
        return hr;
    }
    // Pushes count frames and waits until the source has handed each one on.
    bool Push(int count)
    {
        source->PushFrames(count, VideoImageBytes(kShape));
        return source->WaitUntilIdle(kWaitMs);
    }

    ComPtr<IBaseFilter> filter;
    ComPtr<IZNTCallback> properties;
    ComPtr<CPushSource> source;
    ComPtr<CRecordingSink> sink;
    TestGraph graph;
    OwnerThread owner;
};

// Frames pushed into a running rig reach the sink and, when one is given, the callback: two of
// them within a few frames, since on a busy machine a frame may run out of its 500 ms and be
// dropped, and so may the one that comes while that late call is still out.
void CheckFramesFlow(ScenarioRun &run, Rig &rig, CTestCallback *pCallback, const char *pWhen)
{
    const size_t cSamples = rig.sink->SampleCount();
    const int cCalls = pCallback != nullptr ? pCallback->CallCount() : 0;
    const auto arrived = [&] {
        return rig.sink->SampleCount() >= cSamples + 2 &&
               (pCallback == nullptr || pCallback->CallCount() >= cCalls + 2);
    };
    for (int i = 0; i < 8 && !arrived(); ++i)
    {
        if (!rig.Push(1))
        {
            run.Check(false, std::string(pWhen) + ": the source did not get its frames out");
            return;
        }
    }
    run.Check(WaitUntil([&] { return rig.sink->SampleCount() >= cSamples + 2; }),
              std::string(pWhen) + ": frames did not reach the sink");
    if (pCallback != nullptr)
        run.Check(WaitUntil([&] { return pCallback->CallCount() >= cCalls + 2; }),
                  std::string(pWhen) + ": frames did not reach the callback");
}

// The whole filter once the failures are gone: it connects, takes a callback and a palette, and
// streams. A filter taken out of an earlier graph is the same object used again.
void CheckFilterWorks(ScenarioRun &run, const ComPtr<IBaseFilter> &filter)
{
    Rig rig(filter);
    run.Check(static_cast<bool>(rig.properties), "afterwards: no IZNTCallback");
    if (!rig.properties)
        return;
    const HRESULT hrConnect = rig.Connect();
    run.Check(hrConnect == S_OK, "afterwards: Connect " + Hex(hrConnect));
    ComPtr<CTestCallback> callback = CTestCallback::Create();
    const HRESULT hrInstall = rig.Install(callback.Get());
    run.Check(hrInstall == S_OK, "afterwards: put_ReceiveProcObj " + Hex(hrInstall));
    const std::vector<BYTE> palette = Concat(SourcePalette(16, 0), PalettePattern(240, 60));
    PaletteVariant put(1024);
    put.Write(palette);
    const HRESULT hrPalette = rig.properties->put_OutputPalette(*put.Get());
    run.Check(hrPalette == S_OK, "afterwards: put_OutputPalette " + Hex(hrPalette));
    run.Check(hrPalette != S_OK || ConnectionPalette(rig.sink->InputPin()) == palette,
              "afterwards: the palette did not reach the sink");
    const HRESULT hrRun = rig.graph.Run();
    run.Check(hrRun == S_OK, "afterwards: Run " + Hex(hrRun));
    if (hrConnect == S_OK && hrRun == S_OK)
        CheckFramesFlow(run, rig, hrInstall == S_OK ? callback.Get() : nullptr, "afterwards");
    rig.graph.Stop();
    rig.Install(nullptr);
}

// Scenarios: each makes what it needs without failures, arms them around the calls under test, and
// checks each call's result against what it did.

void Create(ScenarioRun &run)
{
    ComPtr<IBaseFilter> filter;
    const HRESULT hr =
        run.Armed([&] { return CreateObject(CLSID_ZNTCallback, IID_IBaseFilter, filter.PutVoid()); });
    run.Check(SUCCEEDED(hr) == static_cast<bool>(filter),
              "CreateInstance " + Hex(hr) + " does not match its object");
    if (filter)
        CheckFilterWorks(run, filter);
}

void Connect(ScenarioRun &run)
{
    ComPtr<IBaseFilter> filter = NewFilter();
    {
        Rig rig(filter);
        const HRESULT hr = run.Armed([&] { return rig.Connect(); });
        CMediaType mt;
        run.Check(hr != S_OK || rig.sink->InputPin()->ConnectionMediaType(&mt) == S_OK,
                  "Connect S_OK, the sink unconnected");
    }
    CheckFilterWorks(run, filter);
}

void Stream(ScenarioRun &run)
{
    ComPtr<IBaseFilter> filter = NewFilter();
    {
        Rig rig(filter);
        ComPtr<CTestCallback> callback = CTestCallback::Create();
        if (rig.Connect() != S_OK || rig.Install(callback.Get()) != S_OK)
        {
            run.Check(false, "the graph could not be set up");
            return;
        }
        // Frames, one of them with a type of its own (another palette), then a stop and a new run.
        VideoShape attachedShape = kShape;
        attachedShape.paletteSeed = 7;
        const CMediaType attached = MakeVideoType(attachedShape);
        const HRESULT hrRun = run.Armed([&] {
            HRESULT hr = rig.graph.Run();
            if (hr == S_OK)
            {
                rig.Push(2);
                rig.source->Push(PushFrame::Filled(VideoImageBytes(kShape), 0x40).WithType(attached));
                rig.Push(2);
                rig.graph.Stop();
                hr = rig.graph.Run();
            }
            return hr;
        });
        // A frame whose type could not be followed fails, and so may the frames after it, whose
        // picture the filter can no longer describe: the stream ends in an error, as a stream does,
        // and a new run starts from the connection's type.
        rig.graph.Stop();
        const HRESULT hrAgain = rig.graph.Run();
        run.Check(hrAgain == S_OK, "Run after the armed run (" + Hex(hrRun) + ") " + Hex(hrAgain));
        CheckFramesFlow(run, rig, callback.Get(), "the same graph");
        rig.graph.Stop();
        rig.Install(nullptr);
    }
    CheckFilterWorks(run, filter);
}

// A new callback over one installed before: an install that fails keeps the one before.
void Install(ScenarioRun &run)
{
    ComPtr<IBaseFilter> filter = NewFilter();
    {
        Rig rig(filter);
        ComPtr<CTestCallback> before = CTestCallback::Create();
        ComPtr<CTestCallback> callback = CTestCallback::Create();
        if (rig.Connect() != S_OK || rig.graph.Run() != S_OK || rig.Install(before.Get()) != S_OK)
        {
            run.Check(false, "the graph could not be set up");
            return;
        }
        const HRESULT hrInstall = run.Armed([&] { return rig.Install(callback.Get()); });
        const int cBefore = before->CallCount();
        if (hrInstall == S_OK)
        {
            CheckFramesFlow(run, rig, callback.Get(), "after an install that succeeded");
            run.Check(before->CallCount() == cBefore, "the callback replaced was called");
        }
        else
        {
            CheckFramesFlow(run, rig, before.Get(), "after an install that failed");
            run.Check(callback->CallCount() == 0,
                      "put_ReceiveProcObj " + Hex(hrInstall) + ", the new callback called");
            const HRESULT hrAgain = rig.Install(callback.Get());
            run.Check(hrAgain == S_OK, "put_ReceiveProcObj after a failed one " + Hex(hrAgain));
            CheckFramesFlow(run, rig, callback.Get(), "after installing again");
        }
        const HRESULT hrRemove = run.Armed([&] { return rig.Install(nullptr); });
        run.Check(hrRemove == S_OK, "put_ReceiveProcObj(NULL) " + Hex(hrRemove));
        const int cCalls = callback->CallCount();
        CheckFramesFlow(run, rig, nullptr, "after removing the callback");
        run.Check(callback->CallCount() == cCalls, "the callback was called after its removal");
        rig.graph.Stop();
    }
    CheckFilterWorks(run, filter);
}

DWORD WINAPI RunBody(void *pBody)
{
    (*static_cast<const std::function<void()> *>(pBody))();
    return 0;
}

// An owner thread that ends inside ReceiveProc: what the call held comes back once its end is seen,
// so the callback is released and the module unloads. A thread of the system's own, which nothing
// of a runtime's thread wrapper expects to return.
void OwnerEnds(ScenarioRun &run)
{
    ComPtr<IBaseFilter> filter = NewFilter();
    {
        Rig rig(filter);
        CAMEvent evInside(TRUE), evInstalled(TRUE), evEnd(TRUE);
        ComPtr<CTestCallback> callback =
            CTestCallback::Create([&](int, BYTE *, const CallbackCall &) -> HRESULT {
                evInside.Set();
                ExitThread(0);
            });
        if (rig.Connect() != S_OK || rig.graph.Run() != S_OK)
        {
            run.Check(false, "the graph could not be set up");
            return;
        }
        HRESULT hrInstall = E_UNEXPECTED;
        const std::function<void()> ownerBody = [&] {
            hrInstall = rig.properties->put_ReceiveProcObj(callback.Get());
            evInstalled.Set();
            PumpUntilSignalled(evEnd.Handle(), kWaitMs);
        };
        bool bEntered = false;
        run.Armed([&] {
            const UniqueKernelHandle thread(CreateThread(
                nullptr, 0, RunBody, const_cast<std::function<void()> *>(&ownerBody), 0, nullptr));
            if (!thread || !evInstalled.Wait(kWaitMs))
                return;
            // A frame whose call cannot be watched is dropped: the next one is posted again.
            for (int i = 0; i < 4 && hrInstall == S_OK && !bEntered; ++i)
            {
                rig.Push(1);
                bEntered = evInside.Wait(0);
            }
            evEnd.Set();
            WaitForSingleObject(thread.Get(), kWaitMs);
        });
        // Only a failure keeps every call from being made (each frame then dropped at once).
        run.Check(hrInstall != S_OK || bEntered || InjectedFailures() > 0,
                  "put_ReceiveProcObj S_OK, the callback never called");
        // Later frames are dropped, and the stream goes on.
        run.Check(rig.Push(2), "after the owner thread ended: the stream stopped");
        rig.graph.Stop();
        rig.properties->put_ReceiveProcObj(nullptr);
    }
    CheckFilterWorks(run, filter);
}

// A palette put and what reached the sink: the new palette, or, when the change could not be made
// (which the member answers with S_OK and a message), the one before; or the one the filter's
// output type carries again, when the rebuild had broken the connection and made it without the
// new type. A rebuild that cannot make the connection again at all leaves the sink unconnected,
// said by the message. Then, with the failures gone, the test connects it again itself.
void PutPalette(ScenarioRun &run, Rig &rig, BYTE seed, const char *pWhen)
{
    const std::vector<BYTE> before = ConnectionPalette(rig.sink->InputPin());
    const std::vector<BYTE> palette = Concat(SourcePalette(16, 0), PalettePattern(240, seed));
    PaletteVariant put(1024);
    put.Write(palette);
    TakeMessageBoxes();
    const HRESULT hr = run.Armed([&] { return rig.properties->put_OutputPalette(*put.Get()); });
    const std::vector<std::string> boxes = TakeMessageBoxes();
    const std::vector<BYTE> after = ConnectionPalette(rig.sink->InputPin());
    const ComPtr<IPin> output = FindPinOf(rig.filter.Get(), PINDIR_OUTPUT, false);
    const std::string when(pWhen);
    if (FAILED(hr))
        run.Check(after == before,
                  when + ": put_OutputPalette " + Hex(hr) + ", yet the sink's palette changed");
    else if (boxes.empty())
        run.Check(after == palette, when + ": put_OutputPalette S_OK, the palette not applied, no message");
    else if (!after.empty())
        run.Check(after == before || after == palette || after == ConnectionPalette(output.Get()),
                  when + ": the change failed (\"" + boxes[0] + "\"), and the sink has another palette");
    if (after.empty() && !boxes.empty())
    {
        const FILTER_STATE state = rig.graph.State();
        rig.graph.Stop();
        const HRESULT hrConnect = rig.graph.ConnectPins(output.Get(), rig.sink->InputPin());
        run.Check(hrConnect == S_OK,
                  when + ": connecting the sink again after a failed change " + Hex(hrConnect));
        if (state == State_Running)
            rig.graph.Run();
    }
}

void Palette(ScenarioRun &run)
{
    ComPtr<IBaseFilter> filter = NewFilter();
    {
        Rig rig(filter);
        if (rig.Connect() != S_OK)
        {
            run.Check(false, "the graph could not be set up");
            return;
        }
        PaletteVariant input(1024, 0xCC);
        const HRESULT hrInput = run.Armed([&] { return rig.properties->get_InputPalette(input.Get()); });
        // The input's 16 entries in use; what lies behind them is not the input's.
        std::vector<BYTE> entries = input.Read();
        entries.resize(16 * sizeof(RGBQUAD));
        run.Check(hrInput != S_OK || entries == SourcePalette(16, 0),
                  "get_InputPalette S_OK without the input's palette");
        PutPalette(run, rig, 30, "stopped");
        const HRESULT hrRun = rig.graph.Run();
        run.Check(hrRun == S_OK, "Run after the palette put " + Hex(hrRun));
        CheckFramesFlow(run, rig, nullptr, "after a palette put while stopped");
        PutPalette(run, rig, 90, "running");
        // The rebuild restarts the graph as best it can (its failure is ignored); once the failure is
        // gone, the graph runs again.
        if (rig.graph.State() != State_Running)
        {
            const HRESULT hrAgain = rig.graph.Run();
            run.Check(hrAgain == S_OK, "Run after the palette put while running " + Hex(hrAgain));
        }
        CheckFramesFlow(run, rig, nullptr, "after a palette put while running");
        rig.graph.Stop();
    }
    CheckFilterWorks(run, filter);
}

// An information member: its name, the call, and the value a success must give.
struct Member
{
    const char *name;
    std::function<HRESULT(IZNXCommon *, LONG *)> call;
    LONG expected;
};

const Member kMembers[] = {
    {"FilterState", [](IZNXCommon *p, LONG *pv) { return p->get_FilterState(pv); }, State_Stopped},
    {"InWidth", [](IZNXCommon *p, LONG *pv) { return p->get_InWidth(0, pv); }, 32},
    {"InHeight", [](IZNXCommon *p, LONG *pv) { return p->get_InHeight(0, pv); }, 16},
    {"OutWidth", [](IZNXCommon *p, LONG *pv) { return p->get_OutWidth(0, pv); }, 32},
    {"OutHeight", [](IZNXCommon *p, LONG *pv) { return p->get_OutHeight(0, pv); }, 16},
    {"InBits", [](IZNXCommon *p, LONG *pv) { return p->get_InBits(0, pv); }, 8},
    {"OutBits", [](IZNXCommon *p, LONG *pv) { return p->get_OutBits(0, pv); }, 8},
    {"IsZANTInputPinConnected",
     [](IZNXCommon *p, LONG *pv) {
         VARIANT_BOOL b = VARIANT_TRUE;
         const HRESULT hr = p->get_IsZANTInputPinConnected(0, &b);
         *pv = b;
         return hr;
     },
     VARIANT_FALSE},
};

struct NameMember
{
    const char *name;
    std::function<HRESULT(IZNXCommon *, BSTR *)> call;
    const wchar_t *pExpected;   // null: any string
};

const NameMember kNames[] = {
    {"FilterName", [](IZNXCommon *p, BSTR *pName) { return p->get_FilterName(pName); },
     L"ZANT Video Callback Filter (2.0)"},
    {"InputPinName", [](IZNXCommon *p, BSTR *pName) { return p->get_InputPinName(0, pName); }, L"Input"},
    {"OutputPinName", [](IZNXCommon *p, BSTR *pName) { return p->get_OutputPinName(0, pName); }, L"Output"},
    {"InputPinStreamSubType",
     [](IZNXCommon *p, BSTR *pName) { return p->get_InputPinStreamSubType(0, pName); }, nullptr},
};

// InWidth by name through the interface's own IDispatch.
HRESULT InvokeInWidth(IZNXCommon *pCommon, LONG *pValue)
{
    LPOLESTR names[] = {const_cast<LPOLESTR>(L"InWidth")};
    DISPID dispid = 0;
    RETURN_IF_FAILED(pCommon->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &dispid));
    VARIANT index{};
    V_VT(&index) = VT_I4;
    V_I4(&index) = 0;
    DISPPARAMS params{&index, nullptr, 1, 0};
    UniqueVariant result;
    RETURN_IF_FAILED(pCommon->Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &params,
                                     result.Put(), nullptr, nullptr));
    RETURN_HR_IF(DISP_E_TYPEMISMATCH, V_VT(result.Get()) != VT_I4);
    *pValue = V_I4(result.Get());
    return S_OK;
}

// The enumerator's answer once it stops giving pins: S_FALSE at its end, or its failure.
HRESULT CountPins(IEnumPins *pPins, ULONG *pCount)
{
    *pCount = 0;
    for (;;)
    {
        ComPtr<IPin> pin;
        const HRESULT hr = pPins->Next(1, pin.Put(), nullptr);
        if (hr != S_OK)
            return hr;
        ++*pCount;
    }
}

void Information(ScenarioRun &run)
{
    ComPtr<IBaseFilter> filter = NewFilter();
    {
        Rig rig(filter);
        ComPtr<IZNXCommon> common;
        if (rig.Connect() != S_OK || FAILED(filter.As(&common)))
        {
            run.Check(false, "the graph could not be set up");
            return;
        }
        for (const Member &member : kMembers)
        {
            LONG value = -12345;
            const HRESULT hr = run.Armed([&] { return member.call(common.Get(), &value); });
            run.Check(hr != S_OK || value == member.expected,
                      std::string(member.name) + " S_OK with " + std::to_string(value));
        }
        for (const NameMember &member : kNames)
        {
            UniqueBstr name;
            const HRESULT hr = run.Armed([&] { return member.call(common.Get(), name.Put()); });
            const bool bRight = name.Get() != nullptr &&
                                (member.pExpected == nullptr || std::wstring(name.Get()) == member.pExpected);
            run.Check(FAILED(hr) || bRight, std::string(member.name) + " " + Hex(hr) + " without its name");
        }
        LONG width = -12345;
        const HRESULT hrInvoke = run.Armed([&] { return InvokeInWidth(common.Get(), &width); });
        run.Check(hrInvoke != S_OK || width == 32, "Invoke InWidth S_OK with " + std::to_string(width));

        ComPtr<IEnumPins> pins;
        ULONG cPins = 0;
        const HRESULT hrPins = run.Armed([&] {
            RETURN_IF_FAILED(filter->EnumPins(pins.Put()));
            RETURN_HR_IF(E_POINTER, !pins);
            return CountPins(pins.Get(), &cPins);
        });
        run.Check(FAILED(hrPins) || cPins == 2,
                  "EnumPins and Next " + Hex(hrPins) + " after " + std::to_string(cPins) + " pins");
        ComPtr<IPin> input;
        const HRESULT hrFind = run.Armed([&] { return filter->FindPin(L"In", input.Put()); });
        run.Check(FAILED(hrFind) || input, "FindPin S_OK without a pin");
        ComPtr<IPin> output = FindPinOf(filter.Get(), PINDIR_OUTPUT, false);
        // The output offers the upstream's one type.
        ComPtr<IEnumMediaTypes> types;
        MediaTypePtr offered;
        const HRESULT hrTypes = run.Armed([&] {
            RETURN_IF_FAILED(output->EnumMediaTypes(types.Put()));
            RETURN_HR_IF(E_POINTER, !types);
            AM_MEDIA_TYPE *pmt = nullptr;
            const HRESULT hr = types->Next(1, &pmt, nullptr);
            offered.reset(pmt);
            return hr;
        });
        run.Check(FAILED(hrTypes) ||
                      (hrTypes == S_OK && offered && CMediaType(*offered) == MakeVideoType(kShape)),
                  "EnumMediaTypes and Next " + Hex(hrTypes) + " without the upstream's type");
        if (input)
        {
            CMediaType mt;
            const HRESULT hrType = run.Armed([&] { return input->ConnectionMediaType(&mt); });
            run.Check(FAILED(hrType) || mt == MakeVideoType(kShape),
                      "ConnectionMediaType " + Hex(hrType) + " with another type");
        }
    }
    CheckFilterWorks(run, filter);
}

// A window of the test's own in place of a property frame.
class ParentWindow
{
public:
    ParentWindow()
        : m_hwnd(CreateWindowExA(0, "STATIC", "frame", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr,
                                 nullptr, nullptr))
    {
    }
    ~ParentWindow()
    {
        if (m_hwnd != nullptr)
            DestroyWindow(m_hwnd);
    }
    ParentWindow(const ParentWindow &) = delete;
    ParentWindow &operator=(const ParentWindow &) = delete;
    HWND Get() const { return m_hwnd; }

private:
    HWND m_hwnd;
};

// The page's steps as a frame takes them; each result must match what it made.
void ShowPage(ScenarioRun &run, IPropertyPage *pPage, IUnknown *pObject, bool bArmed, const char *pWhen)
{
    const auto step = [&](auto &&fn) { return bArmed ? run.Armed(fn) : fn(); };
    const std::string when(pWhen);
    ParentWindow parent;
    PROPPAGEINFO info{};
    info.cb = sizeof(info);
    const HRESULT hrInfo = step([&] { return pPage->GetPageInfo(&info); });
    run.Check(FAILED(hrInfo) || info.pszTitle != nullptr, when + ": GetPageInfo S_OK without a title");
    CoTaskMemFree(info.pszTitle);
    CoTaskMemFree(info.pszDocString);
    CoTaskMemFree(info.pszHelpFile);
    const HRESULT hrObjects = step([&] { return pPage->SetObjects(1, &pObject); });
    run.Check(SUCCEEDED(hrObjects) || bArmed, when + ": SetObjects " + Hex(hrObjects));
    const RECT rc{0, 0, 300, 200};
    const HRESULT hrActivate = step([&] { return pPage->Activate(parent.Get(), &rc, TRUE); });
    const HWND hwndPage = FindWindowExA(parent.Get(), nullptr, "#32770", nullptr);
    run.Check(FAILED(hrActivate) || hwndPage != nullptr, when + ": Activate S_OK without a page window");
    run.Check(SUCCEEDED(hrActivate) || bArmed, when + ": Activate " + Hex(hrActivate));
    step([&] { return pPage->Show(SW_SHOW); });
    step([&] { return pPage->Deactivate(); });
    step([&] { return pPage->SetObjects(0, nullptr); });
}

void About(ScenarioRun &run)
{
    ComPtr<IBaseFilter> filter = NewFilter();
    ComPtr<IPropertyPage> page;
    const HRESULT hr =
        run.Armed([&] { return CreateObject(CLSID_ZNTAboutPage, IID_IPropertyPage, page.PutVoid()); });
    run.Check(SUCCEEDED(hr) == static_cast<bool>(page),
              "CreateInstance " + Hex(hr) + " does not match its object");
    if (!page)
        return;
    ShowPage(run, page.Get(), filter.Get(), true, "armed");
    ShowPage(run, page.Get(), filter.Get(), false, "afterwards");
}

std::wstring ClassKey(REFCLSID clsid, const wchar_t *pSubKey = L"")
{
    return L"CLSID\\" + GuidString(clsid) + pSubKey;
}

bool ServerRegistered()
{
    return KeyExists(HKEY_CLASSES_ROOT, ClassKey(CLSID_ZNTCallback, L"\\InprocServer32")) &&
           KeyExists(HKEY_CLASSES_ROOT, ClassKey(CLSID_ZNTAboutPage, L"\\InprocServer32"));
}

bool NothingRegistered()
{
    return !KeyExists(HKEY_CLASSES_ROOT, ClassKey(CLSID_ZNTCallback)) &&
           !KeyExists(HKEY_CLASSES_ROOT, ClassKey(CLSID_ZNTAboutPage));
}

// What registration writes below besides its own keys: how many keys and values each root of the
// classes holds (a value written into a root, or a root emptied, shows there), and the two
// categories the filter is listed in, whole.
std::vector<std::wstring> RegistrySnapshot()
{
    std::vector<std::wstring> lines;
    for (const wchar_t *pRoot : {L"CLSID", L"Interface", L"TypeLib"})
    {
        HKEY hKey = nullptr;
        DWORD cSubKeys = 0;
        DWORD cValues = 0;
        if (RegOpenKeyExW(HKEY_CLASSES_ROOT, pRoot, 0, KEY_READ, &hKey) == ERROR_SUCCESS)
        {
            RegQueryInfoKeyW(hKey, nullptr, nullptr, nullptr, &cSubKeys, nullptr, nullptr, &cValues, nullptr,
                             nullptr, nullptr, nullptr);
            RegCloseKey(hKey);
        }
        lines.push_back(std::wstring(pRoot) + L": " + std::to_wstring(cSubKeys) + L" keys, " +
                        std::to_wstring(cValues) + L" values");
    }
    for (const CLSID *pCategory : {&CLSID_LegacyAmFilterCategory, &CLSID_ZANXVideoProcessorsCategory})
    {
        const std::vector<std::wstring> category = DumpKey(HKEY_CLASSES_ROOT, ClassKey(*pCategory));
        lines.insert(lines.end(), category.begin(), category.end());
    }
    return lines;
}

// Registers the module, then leaves it registered or not as it was.
HRESULT RegisterAndRestore(bool bRegistered)
{
    RETURN_IF_FAILED(Module().RegisterServer());
    return bRegistered ? S_OK : Module().UnregisterServer();
}

std::string Narrow(const std::wstring &text)
{
    char buffer[512] = "";
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, buffer, sizeof(buffer), nullptr, nullptr);
    return buffer;
}

void Register(ScenarioRun &run)
{
    // Where there is another registry view, the other bitness's module is registered there too, and
    // unregistering this one copies what it must leave that module.
    const OtherBitnessKeys other;
    const bool bWasRegistered = ServerRegistered();
    // Once through without failures first: what the platform makes on first use (the category's
    // own key) is then in the state to come back to.
    run.Check(RegisterAndRestore(bWasRegistered) == S_OK, "the registration could not be set up");
    const std::vector<std::wstring> before = RegistrySnapshot();

    const HRESULT hrRegister = run.Armed([] { return Module().RegisterServer(); });
    run.Check(FAILED(hrRegister) || ServerRegistered(), "DllRegisterServer S_OK, classes not registered");
    const LONG cInjectedBefore = InjectedFailures();
    const HRESULT hrUnregister = run.Armed([] { return Module().UnregisterServer(); });
    run.Check(FAILED(hrUnregister) || NothingRegistered(), "DllUnregisterServer S_OK, classes left");
    // A failure inside unregistration may cost the copy, which it then goes on without.
    if (InjectedFailures() == cInjectedBefore)
    {
        for (const std::wstring &missing : other.Missing())
            run.Check(false, "DllUnregisterServer took the other bitness's " + Narrow(missing));
    }
    for (const std::string &refused : TakeRefusedDeletions())
        run.Check(false, "deleted a key whose name was not built: " + refused);

    const HRESULT hrAgain = RegisterAndRestore(bWasRegistered);
    run.Check(hrAgain == S_OK, "afterwards: registration " + Hex(hrAgain));
    run.Check(ServerRegistered() == bWasRegistered, "afterwards: the classes not as they were");
    run.Check(RegistrySnapshot() == before, "afterwards: keys or values of others changed, or left behind");
    TakeMessageBoxes();
}

struct Scenario
{
    const char *name;
    void (*run)(ScenarioRun &);
};

const Scenario kScenarios[] = {
    {"Create", Create},           {"Connect", Connect},     {"Stream", Stream},
    {"Install", Install},         {"OwnerEnds", OwnerEnds}, {"Palette", Palette},
    {"Information", Information}, {"About", About},         {"Register", Register},
};

struct Mode
{
    const char *name;
    FailureMode mode;
};

const Mode kModes[] = {{"NthOnly", FailureMode::NthOnly}, {"FromNth", FailureMode::FromNth}};

void PrintTo(const Scenario &scenario, std::ostream *pOut)
{
    *pOut << scenario.name;
}
void PrintTo(const Mode &mode, std::ostream *pOut)
{
    *pOut << mode.name;
}

using Case = std::tuple<Scenario, Mode>;

class FailingCalls : public testing::TestWithParam<Case>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Module().Loaded()) << "ZNTCalBk2.dll beside the test program";
        ASSERT_TRUE(InstallFailingCalls(Module().Handle()));
        ComPtr<IBaseFilter> filter = NewFilter();
        ASSERT_TRUE(filter);
    }
};

std::string CaseName(const testing::TestParamInfo<Case> &info)
{
    return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
}
}   // namespace

TEST_P(FailingCalls, EachFailureGivesAnErrorAndLeavesTheModuleSound) {
    const auto &[scenario, mode] = GetParam();
    LONG nth = 1;
    int cFailedRuns = 0;
    for (; nth <= kMaxNth && cFailedRuns < kMaxFailedRuns; ++nth)
    {
        const std::string label = std::string(scenario.name) + " " + mode.name + " N=" + std::to_string(nth);
        SetRunLabel(label);
        PrepareFailures(mode.mode, nth);
        ScenarioRun run;
        scenario.run(run);
        const LONG cInjected = InjectedFailures();
        const std::string first = FirstFailedCall();
        run.Check(WaitUntil([] { return Module().CanUnloadNow() == S_OK; }), "objects left in the module");
        run.Check(CTestCallback::Live() == 0, "a callback object was kept");
        for (const std::string &problem : run.Problems())
            ADD_FAILURE() << label << " (first failed call " << (first.empty() ? "none" : first)
                          << "): " << problem;
        cFailedRuns += run.Problems().empty() ? 0 : 1;
        if (cInjected == 0)
            break;
    }
    EXPECT_LE(nth, kMaxNth) << "failures were still injected at the last N";
    if (cFailedRuns == kMaxFailedRuns)
        std::printf("[          ] stopped after %d runs with problems\n", cFailedRuns);
    std::printf("[          ] %s %s: %ld runs\n", scenario.name, mode.name, nth);
}

INSTANTIATE_TEST_SUITE_P(All, FailingCalls,
                         testing::Combine(testing::ValuesIn(kScenarios), testing::ValuesIn(kModes)),
                         CaseName);
