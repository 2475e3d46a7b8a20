// CDispatchHelper over the type library in this program's own file: the four IDispatch members,
// the cache, and late-bound calls reaching a dual interface's vtable without any registration.
#include <gtest/gtest.h>

#include "automation/dispatch_helper.h"
#include "baseclasses/comptr.h"
#include "baseclasses/dll_entry.h"
#include "baseclasses/unique_handle.h"
#include "zntcallback.h"

namespace
{
// An IZNTCallback whose IDispatch is the helper's: records what late-bound calls hand it.
class CFakeCallbackObject : public IZNTCallback
{
public:
    // Must be made for the interface this class implements: Invoke below passes this, and the type
    // information decides which vtable slot is called on it.
    CDispatchHelper dispatch{IID_IZNTCallback};
    ComPtr<IUnknown> receiveProcObj;
    double position = 2.5;

    STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override
    {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) ||
            IsEqualIID(riid, IID_IZNTCallback1) || IsEqualIID(riid, IID_IZNTCallback))
        {
            *ppv = static_cast<IZNTCallback *>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // The object lives on a test's stack, so the counts are fixed numbers and no Release ever
    // destroys it.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }

    STDMETHODIMP GetTypeInfoCount(UINT *pctinfo) override { return dispatch.GetTypeInfoCount(pctinfo); }
    STDMETHODIMP GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo **ppTInfo) override
    {
        return dispatch.GetTypeInfo(iTInfo, lcid, ppTInfo);
    }
    STDMETHODIMP GetIDsOfNames(REFIID riid, LPOLESTR *rgszNames, UINT cNames, LCID lcid,
                               DISPID *rgDispId) override
    {
        return dispatch.GetIDsOfNames(riid, rgszNames, cNames, lcid, rgDispId);
    }
    STDMETHODIMP Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS *pDispParams,
                        VARIANT *pVarResult, EXCEPINFO *pExcepInfo, UINT *puArgErr) override
    {
        return dispatch.Invoke(this, dispIdMember, riid, lcid, wFlags, pDispParams, pVarResult, pExcepInfo,
                               puArgErr);
    }

    STDMETHODIMP put_ReceiveProcObj(IUnknown *pUnk) override
    {
        receiveProcObj = pUnk;
        return S_OK;
    }
    STDMETHODIMP get_InputPalette(VARIANT *) override { return E_NOTIMPL; }
    STDMETHODIMP put_OutputPalette(VARIANT) override { return E_NOTIMPL; }
    STDMETHODIMP get_OutputPalette(VARIANT *) override { return E_NOTIMPL; }
    STDMETHODIMP get_CurrentPosition(double *pVal) override
    {
        *pVal = position;
        return S_OK;
    }
    STDMETHODIMP get_CurrentFramePosition(LONG *pVal) override
    {
        *pVal = 75;
        return S_OK;
    }
};

// A non-null pointer that is never followed. Finding null in its place after a failed call proves
// that the helper cleared the out parameter and did not merely leave it alone.
ITypeInfo *const kPoison = reinterpret_cast<ITypeInfo *>(0x5A5A5A5A);

// The attributes belong to the type information and are gone after ReleaseTypeAttr, so the GUID is
// copied first.
GUID TypeGuid(ITypeInfo *pInfo)
{
    TYPEATTR *pAttr = nullptr;
    pInfo->GetTypeAttr(&pAttr);
    const GUID guid = pAttr->guid;
    pInfo->ReleaseTypeAttr(pAttr);
    return guid;
}

// Gives the DISPID, or the failed HRESULT in its place, so that one comparison covers both. The
// two cannot be confused here: failure codes are negative and the ids expected by the tests are
// small positive numbers. The starting value 12345 would show a helper that reports success
// without writing an id.
DISPID IdOf(CDispatchHelper &helper, const wchar_t *pName)
{
    LPOLESTR names[] = {const_cast<LPOLESTR>(pName)};
    DISPID id = 12345;
    const HRESULT hr = helper.GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    return SUCCEEDED(hr) ? id : hr;
}

// Points g_hInst at a module without a type library for the life of the object.
class ModuleWithoutTypeLibrary
{
public:
    // kernel32.dll is loaded in every Windows process, so the handle is valid without loading
    // anything. The destructor puts the old value back even when an ASSERT leaves the test early;
    // otherwise later tests would look for the type library in the wrong module.
    ModuleWithoutTypeLibrary() : m_hSaved(g_hInst) { g_hInst = GetModuleHandleA("kernel32.dll"); }
    ~ModuleWithoutTypeLibrary() { g_hInst = m_hSaved; }

private:
    HINSTANCE m_hSaved;
};

TEST(DispatchHelper, CountsOneTypeInfo) {
    CDispatchHelper helper(IID_IZNTCallback);
    UINT count = 7;
    EXPECT_EQ(helper.GetTypeInfoCount(nullptr), E_POINTER);
    EXPECT_EQ(helper.GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 1u);
}

TEST(DispatchHelper, OnlyIndexZeroHasTypeInfo) {
    CDispatchHelper helper(IID_IZNTCallback);
    EXPECT_EQ(helper.GetTypeInfo(0, 0, nullptr), E_POINTER);
    ITypeInfo *pInfo = kPoison;
    EXPECT_EQ(helper.GetTypeInfo(1, 0, &pInfo), TYPE_E_ELEMENTNOTFOUND);
    EXPECT_EQ(pInfo, nullptr);

    ComPtr<ITypeInfo> info;
    ASSERT_EQ(helper.GetTypeInfo(0, LOCALE_SYSTEM_DEFAULT, info.Put()), S_OK);
    EXPECT_TRUE(IsEqualGUID(TypeGuid(info.Get()), IID_IZNTCallback));
}

TEST(DispatchHelper, CachesOneTypeInfoAndHandsOutAReferenceEachTime) {
    CDispatchHelper helper(IID_IZNTCallback);
    ComPtr<ITypeInfo> first;
    ASSERT_EQ(helper.GetTypeInfo(0, 0, first.Put()), S_OK);
    // AddRef returns the count with its own reference included, so with N references held cRef is
    // N + 1. Once second holds one too, the same probe gives cRef + 1. When second and the
    // helper's cached reference are both gone, N - 1 remain and the probe gives cRef - 1.
    const ULONG cRef = first->AddRef();
    first->Release();
    ComPtr<ITypeInfo> second;
    {
        // Served from the cache: the module is not read again.
        ModuleWithoutTypeLibrary noLibrary;
        ASSERT_EQ(helper.GetTypeInfo(0, 0, second.Put()), S_OK);
    }
    EXPECT_EQ(second.Get(), first.Get());
    EXPECT_EQ(first->AddRef(), cRef + 1);
    first->Release();

    // Released by the owner's teardown: only the caller's references remain.
    second.Reset();
    // Drops the helper's own reference only; first stays usable because it holds one of its own.
    helper.ReleaseTypeInfo();
    EXPECT_EQ(first->AddRef(), cRef - 1);
    first->Release();
}

TEST(DispatchHelper, FailedLoadIsReturnedAndTriedAgainLater) {
    CDispatchHelper helper(IID_IZNTCallback);
    {
        ModuleWithoutTypeLibrary noLibrary;
        ITypeInfo *pInfo = kPoison;
        EXPECT_TRUE(FAILED(helper.GetTypeInfo(0, 0, &pInfo)));
        EXPECT_EQ(pInfo, nullptr);
        EXPECT_TRUE(FAILED(IdOf(helper, L"CurrentPosition")));
    }
    // g_hInst points at this program again. Success on the same helper shows that the earlier
    // failure was not remembered.
    ComPtr<ITypeInfo> info;
    EXPECT_EQ(helper.GetTypeInfo(0, 0, info.Put()), S_OK);
}

TEST(DispatchHelper, InterfaceMissingFromTheLibraryIsAnError) {
    // A genuine COM interface that the library does not describe. The library itself loads, so
    // this is a failure of the lookup and not of the load.
    CDispatchHelper helper(IID_IClassFactory);
    ITypeInfo *pInfo = kPoison;
    EXPECT_EQ(helper.GetTypeInfo(0, 0, &pInfo), TYPE_E_ELEMENTNOTFOUND);
    EXPECT_EQ(pInfo, nullptr);
}

TEST(DispatchHelper, NamesMapToTheInterfacesDispIds) {
    CDispatchHelper callback(IID_IZNTCallback);
    EXPECT_EQ(IdOf(callback, L"CurrentPosition"), 4);
    EXPECT_EQ(IdOf(callback, L"ReceiveProcObj"), 1);
    // All in lower case on purpose: names are matched without regard to case, as late-bound
    // clients expect.
    EXPECT_EQ(IdOf(callback, L"currentframeposition"), 5);
    EXPECT_EQ(IdOf(callback, L"NoSuchMember"), DISP_E_UNKNOWNNAME);

    // The information interface's object uses the derived interface, so the base's members resolve.
    CDispatchHelper common(IID_IZNXCommon);
    EXPECT_EQ(IdOf(common, L"InWidth"), 17);
    EXPECT_EQ(IdOf(common, L"InputPinStreamSubType"), 31);
}

TEST(DispatchHelper, InvokeRefusesAnInterfaceBeforeLoading) {
    CFakeCallbackObject object;
    // Makes any attempt to load the type library fail. Since the answer is still
    // DISP_E_UNKNOWNINTERFACE and not a load error, the interface id must have been checked first;
    // Invoke accepts only IID_NULL there.
    ModuleWithoutTypeLibrary noLibrary;
    VARIANT result;
    VariantInit(&result);
    DISPPARAMS none = {};
    EXPECT_EQ(object.Invoke(4, IID_IZNTCallback, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr),
              DISP_E_UNKNOWNINTERFACE);
    EXPECT_EQ(V_VT(&result), VT_EMPTY);
}

TEST(DispatchHelper, LateBoundGetReachesTheVtable) {
    CFakeCallbackObject object;
    UniqueVariant result;
    DISPPARAMS none = {};
    // DISPID 4 is CurrentPosition and 5, used below, is CurrentFramePosition. The fake answers 2.5
    // and 75, so both the value and its type show that the right getter was reached and its out
    // parameter turned into the result.
    ASSERT_EQ(object.Invoke(4, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, result.Put(), nullptr, nullptr),
              S_OK);
    ASSERT_EQ(V_VT(result.Get()), VT_R8);
    EXPECT_EQ(V_R8(result.Get()), 2.5);

    ASSERT_EQ(object.Invoke(5, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, result.Put(), nullptr, nullptr),
              S_OK);
    ASSERT_EQ(V_VT(result.Get()), VT_I4);
    EXPECT_EQ(V_I4(result.Get()), 75);
}

TEST(DispatchHelper, LateBoundPutHandsOverTheObject) {
    CFakeCallbackObject object;
    CFakeCallbackObject client;   // any object will do as the value
    VARIANT arg;
    VariantInit(&arg);
    V_VT(&arg) = VT_UNKNOWN;
    V_UNKNOWN(&arg) = static_cast<IZNTCallback *>(&client);
    // In a property put the new value has to be passed as a named argument with this id, hence one
    // argument of which one is named.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params = {&arg, &named, 1, 1};
    ASSERT_EQ(object.Invoke(1, IID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr), S_OK);
    // COM identity is compared through IUnknown: the pointers obtained by querying for it are
    // equal exactly when the object is the same.
    ComPtr<IUnknown> expected;
    client.QueryInterface(IID_IUnknown, expected.PutVoid());
    EXPECT_EQ(object.receiveProcObj.Get(), expected.Get());

    // A wrong argument count is the type information's answer, passed on unchanged.
    DISPPARAMS none = {};
    EXPECT_EQ(object.Invoke(1, IID_NULL, 0, DISPATCH_PROPERTYPUT, &none, nullptr, nullptr, nullptr),
              DISP_E_PARAMNOTFOUND);
}
} // namespace
