// Clients in other apartments: the filter lives in this (single-threaded) apartment; a thread of the
// multithreaded apartment, or a second single-threaded apartment with a callback of its own, calls
// it through proxies that oleaut32 builds from the registered type library. The calls run here, on
// the filter's thread, while this thread pumps.
#include <gtest/gtest.h>
#include <dshow.h>

#include <functional>

#include "baseclasses/comptr.h"
#include "baseclasses/unique_handle.h"
#include "harness/message_pump.h"
#include "harness/push_source.h"
#include "harness/recording_sink.h"
#include "harness/test_graph.h"
#include "harness/video_type.h"
#include "tests/support/apc_windows.h"
#include "tests/support/owner_thread.h"
#include "tests/support/test_callback.h"
#include "tests/server/registry_dump.h"

namespace
{
// oleaut32's universal marshaller, which proxies the interfaces a registered type library describes.
constexpr CLSID CLSID_PSOAInterface = {
    0x00020424, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// The frames' length: 40 ms.
constexpr REFERENCE_TIME kFrame = 400000;

// Three timed frames pushed while this thread dispatches the calls they bring back to its apartment;
// true once the sink has all three.
bool PushThreeWhilePumping(CPushSource *pSource, CRecordingSink *pSink, const VideoShape &shape)
{
    bool bDelivered = false;
    EXPECT_EQ(RunWhilePumping([&] {
                  for (int i = 0; i < 3; ++i)
                      pSource->Push(PushFrame::Filled(VideoImageBytes(shape), static_cast<BYTE>(i))
                                        .Timed(i * kFrame, (i + 1) * kFrame));
                  bDelivered = pSink->WaitForSamples(3, 30000);
              }),
              S_OK);
    return bDelivered;
}

// Runs work on a new thread of the multithreaded apartment with riid of pObject unmarshalled there,
// while this thread dispatches the calls that come back to its apartment. The proxy is released
// before the thread leaves the apartment.
void CallFromMta(IUnknown *pObject, REFIID riid, const std::function<void(IUnknown *pProxy)> &work)
{
    ComPtr<IStream> stream;
    ASSERT_EQ(CoMarshalInterThreadInterfaceInStream(riid, pObject, stream.Put()), S_OK);
    HRESULT hrUnmarshal = E_UNEXPECTED;
    ASSERT_EQ(RunWhilePumping([&] {
                  if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)))
                      return;
                  {
                      ComPtr<IUnknown> proxy;
                      hrUnmarshal = CoGetInterfaceAndReleaseStream(stream.Detach(), riid, proxy.PutVoid());
                      if (SUCCEEDED(hrUnmarshal))
                      {
                          EXPECT_NE(proxy.Get(), pObject);   // a proxy, not the object itself
                          work(proxy.Get());
                      }
                  }
                  CoUninitialize();
              }),
              S_OK);
    EXPECT_EQ(hrUnmarshal, S_OK);
}

TEST(OtherApartment, RegistrationNamesTheTypeLibraryMarshallerForTheAutomationInterfaces) {
    for (const IID *piid : {&IID_IZNTCallback, &IID_IZNTCallback1})
    {
        const std::wstring key = L"Interface\\" + GuidString(*piid);
        SCOPED_TRACE(std::string(key.begin(), key.end()));
        EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, key + L"\\ProxyStubClsid32", nullptr).value_or(L""),
                  GuidString(CLSID_PSOAInterface));
        EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, key + L"\\TypeLib", nullptr).value_or(L""),
                  GuidString(LIBID_ZNTCallbackLib));
    }
}

// The MTA installs a callback of this apartment (it comes back unwrapped), frames then reach it
// on this thread, and the MTA reads the position, reads it late-bound through the dual interface's
// IDispatch half, and takes the callback out again.
TEST(OtherApartment, MtaThreadDrivesTheFilterThroughTheTypeLibraryProxy) {
    const VideoShape shape{};
    ComPtr<CPushSource> source = CreatePushSource(MakeVideoType(shape));
    ComPtr<CRecordingSink> sink = CreateRecordingSink();
    ComPtr<IBaseFilter> filter;
    ASSERT_EQ(
        CoCreateInstance(CLSID_ZNTCallback, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, filter.PutVoid()),
        S_OK);
    auto callback = CTestCallback::Create();
    ASSERT_TRUE(source && sink && callback);
    ComPtr<IZNTCallback> control;
    ASSERT_EQ(filter.As(&control), S_OK);

    TestGraph graph;
    ASSERT_EQ(graph.Created(), S_OK);
    ASSERT_EQ(graph.Chain({source.Get(), filter.Get(), sink.Get()}), S_OK);

    // The callback travels as an IUnknown of this apartment: the MTA holds a proxy of it.
    ComPtr<IStream> callbackStream;
    ASSERT_EQ(CoMarshalInterThreadInterfaceInStream(IID_IUnknown, callback.Get(), callbackStream.Put()),
              S_OK);
    HRESULT hrInstall = E_UNEXPECTED;
    CallFromMta(control.Get(), IID_IZNTCallback, [&](IUnknown *pProxy) {
        ComPtr<IUnknown> callbackProxy;
        ASSERT_EQ(
            CoGetInterfaceAndReleaseStream(callbackStream.Detach(), IID_IUnknown, callbackProxy.PutVoid()),
            S_OK);
        hrInstall = static_cast<IZNTCallback *>(pProxy)->put_ReceiveProcObj(callbackProxy.Get());
    });
    ASSERT_EQ(hrInstall, S_OK);

    ASSERT_EQ(graph.Run(), S_OK);
    EXPECT_TRUE(PushThreeWhilePumping(source.Get(), sink.Get(), shape));
    EXPECT_EQ(graph.Stop(), S_OK);
    ASSERT_EQ(callback->CallCount(), 3);
    for (const CallbackCall &call : callback->Calls())
        EXPECT_EQ(call.dwThreadId, GetCurrentThreadId());   // installed through the stub on this thread

    LONG framesHere = -1;
    ASSERT_EQ(control->get_CurrentFramePosition(&framesHere), S_OK);

    double seconds = -1;
    LONG frames = -1;
    HRESULT hrSeconds = E_UNEXPECTED, hrFrames = E_UNEXPECTED;
    HRESULT hrRemove = E_UNEXPECTED, hrNames = E_UNEXPECTED, hrInvoke = E_UNEXPECTED;
    UniqueVariant invoked;
    DISPID dispid = DISPID_UNKNOWN;
    CallFromMta(control.Get(), IID_IZNTCallback, [&](IUnknown *pProxy) {
        auto *pControl = static_cast<IZNTCallback *>(pProxy);
        hrSeconds = pControl->get_CurrentPosition(&seconds);
        hrFrames = pControl->get_CurrentFramePosition(&frames);
        IDispatch *pDispatch = pControl;   // the proxy's own dispatch methods, as a late-bound client's
        LPOLESTR pName = const_cast<LPOLESTR>(L"CurrentFramePosition");
        hrNames = pDispatch->GetIDsOfNames(IID_NULL, &pName, 1, LOCALE_USER_DEFAULT, &dispid);
        DISPPARAMS none{};
        hrInvoke = pDispatch->Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none,
                                     invoked.Put(), nullptr, nullptr);
        hrRemove = pControl->put_ReceiveProcObj(nullptr);
    });

    EXPECT_EQ(hrSeconds, S_OK);
    EXPECT_DOUBLE_EQ(seconds, 2 * kFrame * 1e-7);   // the start of the last frame handed over
    EXPECT_EQ(hrFrames, S_OK);
    EXPECT_EQ(frames, framesHere);
    EXPECT_EQ(hrNames, S_OK);
    EXPECT_EQ(dispid, 5);
    EXPECT_EQ(hrInvoke, S_OK);
    EXPECT_EQ(V_VT(invoked.Get()), VT_I4);
    EXPECT_EQ(V_I4(invoked.Get()), framesHere);
    EXPECT_EQ(hrRemove, S_OK);
    EXPECT_EQ(callback->References(), 1);   // the filter let it go; no proxy holds it either
}

// A second single-threaded apartment: a thread whose message loop also serves the calls COM brings
// to its objects. Run executes work there while this thread pumps, so that calls the work makes
// into this apartment are served.
class SecondApartment
{
public:
    SecondApartment()
    {
        m_thread.Invoke([this] { m_hrInit = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); });
    }
    ~SecondApartment()
    {
        if (SUCCEEDED(m_hrInit))
            Run([] { CoUninitialize(); });
    }
    SecondApartment(const SecondApartment &) = delete;
    SecondApartment &operator=(const SecondApartment &) = delete;

    HRESULT Initialized() const { return m_hrInit; }
    DWORD ThreadId() const { return m_thread.Id(); }
    void Run(const std::function<void()> &work)
    {
        EXPECT_EQ(RunWhilePumping([&] { m_thread.Invoke(work); }), S_OK);
    }

private:
    OwnerThread m_thread;
    HRESULT m_hrInit = E_UNEXPECTED;
};

// The filter of this apartment, in a graph, marshalled to a second one.
class SecondApartmentClient : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_apartment.Initialized(), S_OK);
        m_source = CreatePushSource(MakeVideoType(m_shape));
        m_sink = CreateRecordingSink();
        ASSERT_TRUE(m_source && m_sink);
        ASSERT_EQ(CoCreateInstance(CLSID_ZNTCallback, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                   m_filter.PutVoid()),
                  S_OK);
        ASSERT_EQ(m_graph.Created(), S_OK);
        ASSERT_EQ(m_graph.Chain({m_source.Get(), m_filter.Get(), m_sink.Get()}), S_OK);
    }

    // pObject's riid, ready to be unmarshalled once in the second apartment.
    ComPtr<IStream> Marshalled(REFIID riid)
    {
        ComPtr<IStream> stream;
        EXPECT_EQ(CoMarshalInterThreadInterfaceInStream(riid, m_filter.Get(), stream.Put()), S_OK);
        return stream;
    }
    template <class T>
    static HRESULT Unmarshal(ComPtr<IStream> &stream, REFIID riid, ComPtr<T> *pProxy)
    {
        return CoGetInterfaceAndReleaseStream(stream.Detach(), riid, pProxy->PutVoid());
    }

    const VideoShape m_shape{.width = 48, .height = 20, .bitCount = 32};
    SecondApartment m_apartment;
    ComPtr<CPushSource> m_source;
    ComPtr<CRecordingSink> m_sink;
    ComPtr<IBaseFilter> m_filter;
    TestGraph m_graph;
};

// The second apartment installs a callback of its own (no free-threaded marshaller: it lives in
// its apartment). The filter's stub runs put_ReceiveProcObj on this thread, so this thread installs
// and owns the marshaller; each frame goes from here through the callback's proxy to its own
// thread.
TEST_F(SecondApartmentClient, InstallsItsOwnCallbackAndFramesReachItOnItsThread) {
    ComPtr<IStream> stream = Marshalled(IID_IZNTCallback);
    const size_t windowsHere = ApcWindowsOf(GetCurrentThreadId()).size();
    ComPtr<CTestCallback> callback;
    ComPtr<IZNTCallback> control;   // the proxy; made, used and released in the second apartment
    HRESULT hrInstall = E_UNEXPECTED;
    m_apartment.Run([&] {
        callback = CTestCallback::Create();
        ASSERT_TRUE(callback);
        ASSERT_EQ(Unmarshal(stream, IID_IZNTCallback, &control), S_OK);
        hrInstall = control->put_ReceiveProcObj(callback.Get());
    });
    ASSERT_EQ(hrInstall, S_OK);
    EXPECT_EQ(ApcWindowsOf(GetCurrentThreadId()).size(), windowsHere + 1);   // the installing thread
    EXPECT_TRUE(ApcWindowsOf(m_apartment.ThreadId()).empty());

    ASSERT_EQ(m_graph.Run(), S_OK);
    // Pushed once this thread pumps: the installing thread carries every call over.
    EXPECT_TRUE(PushThreeWhilePumping(m_source.Get(), m_sink.Get(), m_shape));
    EXPECT_EQ(m_graph.Stop(), S_OK);
    ASSERT_EQ(callback->CallCount(), 3);
    for (const CallbackCall &call : callback->Calls())
    {
        EXPECT_EQ(call.dwThreadId, m_apartment.ThreadId());
        EXPECT_EQ(call.lWidth, m_shape.width);
        EXPECT_EQ(call.lBitCount, 32);
    }

    HRESULT hrRemove = E_UNEXPECTED;
    m_apartment.Run([&] {
        hrRemove = control->put_ReceiveProcObj(nullptr);
        control = nullptr;
    });
    EXPECT_EQ(hrRemove, S_OK);
    EXPECT_EQ(callback->References(), 1);   // neither the filter nor a stub holds it
}

// IZNXCommon and IZNXCommon1 through proxies. pMem of the memory members is a pointer to one signed
// byte for the universal marshaller: one byte travels, not a buffer (the filter answers E_NOTIMPL
// either way), and a null pMem never leaves the caller's apartment.
TEST_F(SecondApartmentClient, ReadsTheInformationInterfacesThroughProxies) {
    ComPtr<IStream> stream = Marshalled(IID_IZNXCommon);
    ComPtr<IStream> oldStream = Marshalled(IID_IZNXCommon1);
    ASSERT_EQ(m_graph.Pause(), S_OK);
    m_apartment.Run([&] {
        ComPtr<IZNXCommon> common;
        ASSERT_EQ(Unmarshal(stream, IID_IZNXCommon, &common), S_OK);
        UniqueBstr name;
        EXPECT_EQ(common->get_FilterName(name.Put()), S_OK);
        EXPECT_STREQ(name.Get(), L"ZANT Video Callback Filter (2.0)");
        EXPECT_EQ(common->get_InputPinName(0, name.Put()), S_OK);
        EXPECT_STREQ(name.Get(), L"Input");
        EXPECT_EQ(common->get_OutputPinName(1, name.Put()), E_INVALIDARG);
        LONG value = -7;
        EXPECT_EQ(common->get_FilterState(&value), S_OK);
        EXPECT_EQ(value, State_Paused);
        EXPECT_EQ(common->get_InWidth(0, &value), S_OK);
        EXPECT_EQ(value, m_shape.width);
        EXPECT_EQ(common->get_OutHeight(0, &value), S_OK);
        EXPECT_EQ(value, m_shape.height);
        VARIANT_BOOL unconnected = VARIANT_TRUE;
        EXPECT_EQ(common->get_IsZANTOutputPinConnected(0, &unconnected), S_OK);
        EXPECT_EQ(unconnected, VARIANT_FALSE);
        EXPECT_EQ(common->get_InChannels(0, &value), E_NOTIMPL);
        EXPECT_EQ(common->get_InputPinStreamSubType(0, name.Put()), E_NOTIMPL);

        signed char memory[16] = {};
        value = -7;
        EXPECT_EQ(common->WriteToMemory(memory, &value), E_NOTIMPL);
        EXPECT_EQ(common->LoadFromMemory(memory), E_NOTIMPL);
        EXPECT_EQ(common->LoadFromMemory(nullptr), HRESULT_FROM_WIN32(RPC_X_NULL_REF_POINTER));

        // The dispatch half travels too: a late-bound caller in this apartment.
        DISPID dispid = DISPID_UNKNOWN;
        LPOLESTR pName = const_cast<LPOLESTR>(L"InWidth");
        EXPECT_EQ(common->GetIDsOfNames(IID_NULL, &pName, 1, LOCALE_USER_DEFAULT, &dispid), S_OK);
        EXPECT_EQ(dispid, 17);

        ComPtr<IZNXCommon1> old;
        ASSERT_EQ(Unmarshal(oldStream, IID_IZNXCommon1, &old), S_OK);
        EXPECT_EQ(old->get_OutputPinName(0, name.Put()), S_OK);
        EXPECT_STREQ(name.Get(), L"Output");
        ComPtr<IZNXCommon1> queried;
        EXPECT_EQ(common->QueryInterface(IID_IZNXCommon1, queried.PutVoid()), S_OK);
    });
    EXPECT_EQ(m_graph.Stop(), S_OK);
}
} // namespace
