// Late-bound clients of the built module: the filter made by its class factory in Wine's graph,
// IZNXCommon and IZNTCallback reached by name through IDispatch only, the type information of
// IZNXCommon behind IZNXCommon1, a palette put by Invoke reaching the sink, and the names read
// through a string passed by reference.
#include "harness/loaded_module.h"
#include "harness/push_source.h"
#include "harness/recording_sink.h"
#include "harness/test_graph.h"
#include "harness/video_type.h"
#include "tests/automation/palette_variant.h"
#include "zntcallback.h"

#include <gtest/gtest.h>

namespace
{
class DllDispatch : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_module.Loaded());
        ComPtr<IClassFactory> factory;
        ASSERT_EQ(m_module.GetClassObject(CLSID_ZNTCallback, IID_IClassFactory, factory.PutVoid()), S_OK);
        ASSERT_EQ(factory->CreateInstance(nullptr, IID_IBaseFilter, m_filter.PutVoid()), S_OK);
    }
    // The graph goes first because it holds the filter too, then the fixture's own reference is
    // dropped. By now the pointers local to the test body are gone as well, so S_OK from
    // CanUnloadNow means that the test left no object of the module alive.
    void TearDown() override
    {
        m_graph.reset();
        m_filter = nullptr;
        EXPECT_EQ(m_module.CanUnloadNow(), S_OK);
    }

    // Source (mt) -> the module's filter -> recording sink.
    void BuildGraph(const CMediaType &mt)
    {
        m_graph = std::make_unique<TestGraph>();
        ASSERT_EQ(m_graph->Created(), S_OK);
        m_sink = CreateRecordingSink();
        ASSERT_EQ(m_graph->Chain({CreatePushSource(mt).Get(), m_filter.Get(), m_sink.Get()}), S_OK);
    }

    // What a script host does: the member by name, then Invoke with the arguments in reverse.
    static HRESULT CallByName(IDispatch *pDispatch, LPCWSTR pName, WORD wFlags, std::vector<VARIANT> args,
                              VARIANT *pResult)
    {
        DISPID dispid = DISPID_UNKNOWN;
        LPOLESTR names[] = {const_cast<LPOLESTR>(pName)};
        RETURN_IF_FAILED(pDispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &dispid));
        DISPID named = DISPID_PROPERTYPUT;
        DISPPARAMS params{args.data(), wFlags == DISPATCH_PROPERTYPUT ? &named : nullptr,
                          static_cast<UINT>(args.size()), wFlags == DISPATCH_PROPERTYPUT ? 1u : 0u};
        return pDispatch->Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, wFlags, &params, pResult, nullptr,
                                 nullptr);
    }
    static VARIANT Long(LONG value)
    {
        VARIANT v{};
        V_VT(&v) = VT_I4;
        V_I4(&v) = value;
        return v;
    }
    // Only for interfaces that derive from IDispatch; with another riid the cast would call the
    // wrong vtable slots. Detach and Attach pass on the one reference from the query, so nothing
    // is added or released. If the query fails, the test is marked as failed and the result is
    // null.
    ComPtr<IDispatch> DispatchOf(REFIID riid)
    {
        ComPtr<IUnknown> unknown;
        EXPECT_EQ(m_filter->QueryInterface(riid, unknown.PutVoid()), S_OK);
        ComPtr<IDispatch> dispatch;
        if (unknown)
            dispatch.Attach(static_cast<IDispatch *>(unknown.Detach()));   // both are duals of IDispatch
        return dispatch;
    }

    // Declared first and so destroyed last: the filter pointer below needs the module's code still
    // loaded when it lets go, even if a test ends early.
    LoadedModule m_module;
    ComPtr<IBaseFilter> m_filter;
    ComPtr<CRecordingSink> m_sink;
    std::unique_ptr<TestGraph> m_graph;
};
}   // namespace

TEST_F(DllDispatch, InformationByNameUnconnectedAndInAGraph) {
    ComPtr<IDispatch> common = DispatchOf(IID_IZNXCommon);
    ASSERT_TRUE(common);
    UniqueVariant result;
    ASSERT_EQ(CallByName(common.Get(), L"InWidth", DISPATCH_PROPERTYGET, {Long(0)}, result.Put()), S_OK);
    EXPECT_EQ(V_VT(result.Get()), VT_I4);
    EXPECT_EQ(V_I4(result.Get()), -1);
    // A member's failure comes back as an exception of the dispatch call.
    EXPECT_EQ(CallByName(common.Get(), L"InWidth", DISPATCH_PROPERTYGET, {Long(1)}, result.Put()),
              DISP_E_EXCEPTION);
    // No graph has been built yet and InWidth has just answered -1, but the expected answer here
    // is VARIANT_TRUE all the same.
    ASSERT_EQ(
        CallByName(common.Get(), L"IsZANTInputPinConnected", DISPATCH_PROPERTYGET, {Long(0)}, result.Put()),
        S_OK);
    EXPECT_EQ(V_VT(result.Get()), VT_BOOL);
    EXPECT_EQ(V_BOOL(result.Get()), VARIANT_TRUE);

    // A negative height denotes a top-down image. InHeight has to give the sign back too, so -12
    // is expected below and not 12.
    BuildGraph(MakeVideoType(VideoShape{.width = 40, .height = -12, .bitCount = 32}));
    ASSERT_EQ(CallByName(common.Get(), L"InHeight", DISPATCH_PROPERTYGET, {Long(0)}, result.Put()), S_OK);
    EXPECT_EQ(V_I4(result.Get()), -12);
    ASSERT_EQ(CallByName(common.Get(), L"OutBits", DISPATCH_PROPERTYGET, {Long(0)}, result.Put()), S_OK);
    EXPECT_EQ(V_I4(result.Get()), 32);
    ASSERT_EQ(m_graph->Run(), S_OK);
    ASSERT_EQ(CallByName(common.Get(), L"FilterState", DISPATCH_PROPERTYGET, {}, result.Put()), S_OK);
    EXPECT_EQ(V_I4(result.Get()), State_Running);

    // The name comes back through an out parameter, not as the result.
    BSTR name = nullptr;
    // The variant only points at name, so the member writes the string straight into the local
    // variable. The pin index comes first in the member's signature and therefore last in the
    // argument list.
    VARIANT byRef{};
    V_VT(&byRef) = VT_BSTR | VT_BYREF;
    V_BSTRREF(&byRef) = &name;
    EXPECT_EQ(
        CallByName(common.Get(), L"OutputPinName", DISPATCH_PROPERTYGET, {byRef, Long(0)}, result.Put()),
        S_OK);
    // The string now belongs to the caller; the temporary UniqueBstr frees it at the end of the
    // statement.
    EXPECT_STREQ(UniqueBstr(name).Get(), L"Output");
    EXPECT_EQ(CallByName(common.Get(), L"InChannels", DISPATCH_PROPERTYGET, {Long(0)}, result.Put()),
              DISP_E_EXCEPTION);
}

TEST_F(DllDispatch, OldInterfaceDescribesItselfAsTheNewOne) {
    ComPtr<IDispatch> old = DispatchOf(IID_IZNXCommon1);
    ASSERT_TRUE(old);
    // The same pointer under both interface ids means one IDispatch serves both, so a client that
    // asked for the old interface can also find the new one's members by name.
    EXPECT_EQ(old.Get(), DispatchOf(IID_IZNXCommon).Get());
    ComPtr<ITypeInfo> info;
    ASSERT_EQ(old->GetTypeInfo(0, LOCALE_USER_DEFAULT, info.Put()), S_OK);
    TYPEATTR *pAttr = nullptr;
    ASSERT_EQ(info->GetTypeAttr(&pAttr), S_OK);
    EXPECT_TRUE(IsEqualGUID(pAttr->guid, IID_IZNXCommon));
    info->ReleaseTypeAttr(pAttr);
    DISPID dispid = 0;
    LPOLESTR names[] = {const_cast<LPOLESTR>(L"InputPinStreamSubType")};
    EXPECT_EQ(old->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &dispid), S_OK);
    EXPECT_EQ(dispid, 31);
}

TEST_F(DllDispatch, PalettePutByNameReachesTheSink) {
    const VideoShape shape{.bitCount = 8, .clrUsed = 16, .trailingBytes = 240 * 4, .paletteSeed = 0};
    BuildGraph(MakeVideoType(shape));
    ComPtr<IDispatch> callback = DispatchOf(IID_IZNTCallback);
    ASSERT_TRUE(callback);
    // The input's 16 entries in use (else the filter refuses the type), then 240 new ones.
    const std::vector<BYTE> palette = Concat(SourcePalette(16, 0), PalettePattern(240, 30));
    PaletteVariant put(1024);
    put.Write(palette);
    UniqueVariant result;
    ASSERT_EQ(CallByName(callback.Get(), L"OutputPalette", DISPATCH_PROPERTYPUT, {*put.Get()}, result.Put()),
              S_OK);
    EXPECT_EQ(ConnectionPalette(m_sink->InputPin()), palette);
}

// A late-bound read passes an empty result VARIANT: the getters answer with an array of their own.
TEST_F(DllDispatch, PalettesReadByNameComeBackAsTheResult) {
    const VideoShape shape{.bitCount = 8, .clrUsed = 16, .trailingBytes = 240 * 4, .paletteSeed = 0};
    BuildGraph(MakeVideoType(shape));
    ComPtr<IDispatch> callback = DispatchOf(IID_IZNTCallback);
    ASSERT_TRUE(callback);
    // The input's 16 entries (the rest of a 256-entry read is zero); stored behind them, 240 new ones.
    const std::vector<BYTE> input = Concat(SourcePalette(16, 0), std::vector<BYTE>(240 * 4, 0));
    const std::vector<BYTE> stored = Concat(SourcePalette(16, 0), PalettePattern(240, 90));
    PaletteVariant put(1024);
    put.Write(stored);
    UniqueVariant none;
    ASSERT_EQ(CallByName(callback.Get(), L"OutputPalette", DISPATCH_PROPERTYPUT, {*put.Get()}, none.Put()),
              S_OK);

    const auto read = [&](LPCWSTR pName) {
        VARIANT result;
        VariantInit(&result);
        EXPECT_EQ(CallByName(callback.Get(), pName, DISPATCH_PROPERTYGET, {}, &result), S_OK);
        EXPECT_EQ(V_VT(&result), VT_ARRAY | VT_UI1);
        return PaletteVariant::Of(result).Read();   // owned, and freed, by the PaletteVariant
    };
    EXPECT_EQ(read(L"OutputPalette"), stored);
    EXPECT_EQ(read(L"InputPalette"), input);
}

// The names are out parameters, not results: a late-bound caller passes a string variable by
// reference (after the pin index), as VB6 does with a String and .NET's InvokeMember with a
// by-reference modifier, and reads it afterwards; the call itself has no result.
struct ByReferenceName
{
    const char *name;
    const wchar_t *pMember;
    bool bIndexed;
    const wchar_t *pExpected;
};

const ByReferenceName kByReferenceNames[] = {
    {"FilterName", L"FilterName", false, L"ZANT Video Callback Filter (2.0)"},
    {"InputPinName", L"InputPinName", true, L"Input"},
    {"OutputPinName", L"OutputPinName", true, L"Output"},
};

// The arguments in Invoke's order: the last parameter first.
std::vector<VARIANT> NameArguments(const ByReferenceName &row, VARIANT byRef, LONG nPinIndex)
{
    std::vector<VARIANT> args{byRef};
    if (row.bIndexed)
    {
        VARIANT index{};
        V_VT(&index) = VT_I4;
        V_I4(&index) = nPinIndex;
        args.push_back(index);
    }
    return args;
}

VARIANT StringReference(BSTR *pString)
{
    VARIANT v{};
    V_VT(&v) = VT_BSTR | VT_BYREF;
    V_BSTRREF(&v) = pString;
    return v;
}

TEST_F(DllDispatch, NamesComeBackThroughAStringPassedByReference) {
    ComPtr<IDispatch> common = DispatchOf(IID_IZNXCommon);
    ASSERT_TRUE(common);
    for (const ByReferenceName &row : kByReferenceNames)
    {
        SCOPED_TRACE(row.name);
        // A property read, and the "method or property" call of a caller that cannot tell.
        for (WORD wFlags : {WORD{DISPATCH_PROPERTYGET}, WORD{DISPATCH_METHOD | DISPATCH_PROPERTYGET}})
        {
            UniqueBstr name;
            UniqueVariant result;
            EXPECT_EQ(CallByName(common.Get(), row.pMember, wFlags,
                                 NameArguments(row, StringReference(name.Put()), 0), result.Put()),
                      S_OK);
            EXPECT_STREQ(name.Get(), row.pExpected);
            EXPECT_EQ(V_VT(result.Get()), VT_EMPTY);
        }
        if (row.bIndexed)
        {
            UniqueBstr name;
            UniqueVariant result;
            EXPECT_EQ(CallByName(common.Get(), row.pMember, DISPATCH_PROPERTYGET,
                                 NameArguments(row, StringReference(name.Put()), 1), result.Put()),
                      DISP_E_EXCEPTION);
            EXPECT_EQ(name.Get(), nullptr);
        }
    }
}

// What the other forms get: the result form has an argument too few, a variant by reference (all a
// script language without typed variables has) does not match the string, and a plain method call
// finds no method of that name.
TEST_F(DllDispatch, NamesRefuseTheResultFormAndAVariantByReference) {
    ComPtr<IDispatch> common = DispatchOf(IID_IZNXCommon);
    ASSERT_TRUE(common);
    for (const ByReferenceName &row : kByReferenceNames)
    {
        SCOPED_TRACE(row.name);
        UniqueVariant result;
        std::vector<VARIANT> indexOnly = NameArguments(row, VARIANT{}, 0);
        indexOnly.erase(indexOnly.begin());
        EXPECT_EQ(CallByName(common.Get(), row.pMember, DISPATCH_PROPERTYGET, indexOnly, result.Put()),
                  DISP_E_BADPARAMCOUNT);

        UniqueVariant target;
        VARIANT variantRef{};
        V_VT(&variantRef) = VT_VARIANT | VT_BYREF;
        V_VARIANTREF(&variantRef) = target.Put();
        EXPECT_EQ(CallByName(common.Get(), row.pMember, DISPATCH_PROPERTYGET,
                             NameArguments(row, variantRef, 0), result.Put()),
                  DISP_E_TYPEMISMATCH);
        EXPECT_EQ(V_VT(target.Get()), VT_EMPTY);

        UniqueBstr name;
        EXPECT_EQ(CallByName(common.Get(), row.pMember, DISPATCH_METHOD,
                             NameArguments(row, StringReference(name.Put()), 0), result.Put()),
                  DISP_E_MEMBERNOTFOUND);
        EXPECT_EQ(name.Get(), nullptr);
    }
}
