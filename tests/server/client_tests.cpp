// A real client of the registered module, in a process of its own after regsvr32: COM activation
// by CLSID, a streaming graph with a callback, the device enumerator's listings and the registered
// type library.
#include <gtest/gtest.h>
#include <dshow.h>

#include <string>

#include "baseclasses/comptr.h"
#include "include/zntguids.h"
#include "harness/loaded_module.h"
#include "harness/message_pump.h"
#include "harness/push_source.h"
#include "harness/recording_sink.h"
#include "tests/support/test_callback.h"
#include "harness/test_graph.h"
#include "harness/video_type.h"
#include "tests/server/device_listing.h"
#include "tests/server/registry_dump.h"

namespace
{
// Both category listings must show exactly this text. The comparison is case-sensitive, so the
// constant has to follow any change to the registered name.
const wchar_t kFilterName[] = L"ZANT Video Callback Filter (2.0)";

// Real COM activation: the registry leads to the module.
ComPtr<IBaseFilter> ActivateFilter()
{
    // A failed activation is only recorded here, because the ASSERT macros cannot be used in a
    // function that returns a value. The caller then gets an empty pointer and must check it
    // before use.
    ComPtr<IBaseFilter> filter;
    EXPECT_EQ(
        CoCreateInstance(CLSID_ZNTCallback, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, filter.PutVoid()),
        S_OK);
    return filter;
}

TEST(RegisteredClient, CreatesTheFilterByClassIdFromTheBuiltModule) {
    ComPtr<IBaseFilter> filter = ActivateFilter();
    ASSERT_TRUE(filter);
    CLSID clsid = CLSID_NULL;
    EXPECT_EQ(filter->GetClassID(&clsid), S_OK);
    EXPECT_TRUE(IsEqualCLSID(clsid, CLSID_ZNTCallback));

    // GetModuleHandleW adds no reference. The handle stays valid because the filter, still held
    // above, keeps its module loaded.
    const HMODULE hModule = GetModuleHandleW(L"ZNTCalBk2.dll");
    ASSERT_NE(hModule, nullptr);
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(hModule, path, MAX_PATH);
    EXPECT_EQ(std::wstring(path), ProgramDirectory() + L"ZNTCalBk2.dll");
}

TEST(RegisteredClient, StreamsFramesThroughTheCallback) {
    // One shape feeds the media type, the size of the pushed frames and the values expected from
    // the callback, so the three cannot drift apart.
    const VideoShape shape{};
    const CMediaType mt = MakeVideoType(shape);
    ComPtr<CPushSource> source = CreatePushSource(mt);
    ComPtr<CRecordingSink> sink = CreateRecordingSink();
    ASSERT_TRUE(source && sink);
    ComPtr<IBaseFilter> filter = ActivateFilter();
    ASSERT_TRUE(filter);
    auto callback = CTestCallback::Create();
    ASSERT_TRUE(callback);
    {
        // The graph lives in its own scope so that it is gone before the callback's references are
        // counted at the end.
        TestGraph graph;
        ASSERT_EQ(graph.Created(), S_OK);
        ASSERT_EQ(graph.Chain({source.Get(), filter.Get(), sink.Get()}), S_OK);
        ComPtr<IZNTCallback> properties;
        ASSERT_EQ(filter.As(&properties), S_OK);
        ASSERT_EQ(properties->put_ReceiveProcObj(callback.Get()), S_OK);

        ASSERT_EQ(graph.Run(), S_OK);
        // This thread dispatches the posted callbacks while another sends the frames and waits for the sink.
        bool bDelivered = false;
        EXPECT_EQ(RunWhilePumping([&] {
                      source->PushFrames(3, VideoImageBytes(shape));
                      bDelivered = sink->WaitForSamples(3, 30000);
                  }),
                  S_OK);
        EXPECT_TRUE(bDelivered);
        EXPECT_EQ(graph.Stop(), S_OK);
        // The callback is taken back only after the graph has stopped, so no frame is in flight
        // while it is detached.
        EXPECT_EQ(properties->put_ReceiveProcObj(nullptr), S_OK);
    }
    const std::vector<CallbackCall> calls = callback->Calls();
    EXPECT_EQ(calls.size(), 3u);
    for (const CallbackCall &call : calls)
    {
        // Equal ids show that the calls came through this thread's message queue and not directly
        // from the thread that pushed the frames.
        EXPECT_EQ(call.dwThreadId, GetCurrentThreadId());
        EXPECT_EQ(call.lWidth, shape.width);
        EXPECT_EQ(call.lHeight, shape.height);
        EXPECT_EQ(call.lBitCount, shape.bitCount);
        EXPECT_EQ(call.lSize, static_cast<LONG>(VideoImageBytes(shape)));
    }
    // With the filter gone, the single reference left must be the test's own; a higher count would
    // mean that the filter or the graph leaked one.
    filter.Reset();
    EXPECT_EQ(callback->References(), 1);
}

TEST(RegisteredClient, ListedInTheStandardCategoryAndItsOwn) {
    const std::optional<CategoryEntry> standard =
        FindInCategory(CLSID_LegacyAmFilterCategory, CLSID_ZNTCallback);
    ASSERT_TRUE(standard.has_value());
    EXPECT_EQ(standard->friendlyName, kFilterName);

    const std::optional<CategoryEntry> own =
        FindInCategory(CLSID_ZANXVideoProcessorsCategory, CLSID_ZNTCallback);
    ASSERT_TRUE(own.has_value());
    EXPECT_EQ(own->friendlyName, kFilterName);
    EXPECT_EQ(own->instance, GuidString(CLSID_ZNTCallback));

    // The category itself, among the categories.
    const std::optional<CategoryEntry> category =
        FindInCategory(CLSID_ActiveMovieCategories, CLSID_ZANXVideoProcessorsCategory);
    ASSERT_TRUE(category.has_value());
    EXPECT_EQ(category->friendlyName, L"ZANX Video Processors");
    // A listing without a merit yields 0, which differs from MERIT_DO_NOT_USE (0x200000) and so
    // fails the check.
    EXPECT_EQ(category->merit.value_or(0), static_cast<DWORD>(MERIT_DO_NOT_USE));
}

// Asks the filter mapper for filters of at least the given merit that take and give RGB32 video,
// then looks for our CLSID among the monikers. No match at all and a failed enumeration both give
// false.
bool MapperMatches(IFilterMapper2 *pMapper, DWORD dwMerit)
{
    // The mapper reads types as pairs of major type and subtype, so these two GUIDs count as 1 in
    // the call. The same pair serves for input and output.
    const GUID types[] = {MEDIATYPE_Video, MEDIASUBTYPE_RGB32};
    ComPtr<IEnumMoniker> monikers;
    if (pMapper->EnumMatchingFilters(monikers.Put(), 0, FALSE, dwMerit, TRUE, 1, types, nullptr, nullptr,
                                     FALSE, TRUE, 1, types, nullptr, nullptr) != S_OK)
        return false;
    ComPtr<IMoniker> moniker;
    while (monikers->Next(1, moniker.Put(), nullptr) == S_OK)
    {
        ComPtr<IPropertyBag> bag;
        UniqueVariant clsid;
        // The order matters: the variant is read as a string only once the property was found and
        // proved to be a BSTR.
        if (SUCCEEDED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.PutVoid())) &&
            SUCCEEDED(bag->Read(L"CLSID", clsid.Put(), nullptr)) && V_VT(clsid.Get()) == VT_BSTR &&
            GuidString(CLSID_ZNTCallback) == V_BSTR(clsid.Get()))
            return true;
    }
    return false;
}

// The standard listing carries both pins, each taking any type, at merit "do not use".
TEST(RegisteredClient, MapperMatchesItsPinsToAnyTypeAtItsMerit) {
    ComPtr<IFilterMapper2> mapper;
    ASSERT_EQ(CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                               mapper.PutVoid()),
              S_OK);
    // The merit passed is an inclusive minimum. A match at 0x200000 and none at 0x200001 together
    // pin the registered merit to one value.
    EXPECT_TRUE(MapperMatches(mapper.Get(), MERIT_DO_NOT_USE));
    EXPECT_FALSE(MapperMatches(mapper.Get(), MERIT_DO_NOT_USE + 1));
}

TEST(RegisteredClient, TypeLibraryIsRegisteredAtTheModule) {
    ComPtr<ITypeLib> typeLib;
    ASSERT_EQ(LoadRegTypeLib(LIBID_ZNTCallbackLib, 1, 0, 0, typeLib.Put()), S_OK);
    ComPtr<ITypeInfo> info;
    EXPECT_EQ(typeLib->GetTypeInfoOfGuid(IID_IZNTCallback, info.Put()), S_OK);
    // QueryPathOfRegTypeLib allocates the string and the caller must free it, hence the owner
    // declared right after the call succeeds.
    BSTR path = nullptr;
    ASSERT_EQ(QueryPathOfRegTypeLib(LIBID_ZNTCallbackLib, 1, 0, 0, &path), S_OK);
    UniqueBstr owner(path);
    // Case is ignored here, unlike in the module path check of the first test.
    EXPECT_EQ(lstrcmpiW(path, (ProgramDirectory() + L"ZNTCalBk2.dll").c_str()), 0);
}
}   // namespace
