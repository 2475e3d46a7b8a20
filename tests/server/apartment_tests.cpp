// A client in another apartment: the filter lives in this (single-threaded) apartment and a thread of
// the multithreaded apartment calls IZNTCallback through a proxy that oleaut32 builds from the
// registered type library. The calls run here, on the filter's thread, while this thread pumps.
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
#include "tests/harness/test_callback.h"
#include "tests/server/registry_dump.h"

namespace
{
// oleaut32's universal marshaller, which proxies the interfaces a registered type library describes.
constexpr CLSID CLSID_PSOAInterface = {
    0x00020424, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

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

    const REFERENCE_TIME kFrame = 400000;
    ASSERT_EQ(graph.Run(), S_OK);
    for (int i = 0; i < 3; ++i)
        source->Push(PushFrame::Filled(VideoImageBytes(shape), static_cast<BYTE>(i))
                         .Timed(i * kFrame, (i + 1) * kFrame));
    bool bDelivered = false;
    EXPECT_EQ(RunWhilePumping([&] { bDelivered = sink->WaitForSamples(3, 10000); }), S_OK);
    EXPECT_TRUE(bDelivered);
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
} // namespace
