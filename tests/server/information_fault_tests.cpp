// The members of the built module's IZNXCommon that answer a fault with E_FAIL: the filter's state
// and the pin names, given a result pointer into memory the caller may not write. No fault escapes,
// nothing is written, and the module keeps nothing: the pin name it made is freed, and the filter
// reference its pin query took is given back (the module unloads).
#include <gtest/gtest.h>
#include <dshow.h>

#include <functional>

#include "baseclasses/comptr.h"
#include "baseclasses/unique_handle.h"
#include "harness/loaded_module.h"
#include "include/zntguids.h"
#include "zntcallback.h"

namespace
{
// CoTaskMem blocks this thread allocates and frees while the spy is registered. BSTRs count too
// when the BSTR cache is off (OANOCACHE=1, which ctest sets for this program): otherwise a freed
// string stays in the cache and only the allocation is seen.
class TaskMemorySpy final : public IMallocSpy
{
public:
    TaskMemorySpy() : m_dwThreadId(GetCurrentThreadId()) { m_hrRegister = CoRegisterMallocSpy(this); }
    ~TaskMemorySpy()
    {
        if (SUCCEEDED(m_hrRegister))
            CoRevokeMallocSpy();
    }
    TaskMemorySpy(const TaskMemorySpy &) = delete;
    TaskMemorySpy &operator=(const TaskMemorySpy &) = delete;

    HRESULT Registered() const { return m_hrRegister; }
    // Allocated and not yet freed.
    LONG Outstanding() const { return m_cAllocated - m_cFreed; }

    STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override
    {
        if (ppv == nullptr)
            return E_POINTER;
        *ppv = riid == IID_IUnknown || riid == IID_IMallocSpy ? static_cast<IMallocSpy *>(this) : nullptr;
        return *ppv != nullptr ? S_OK : E_NOINTERFACE;
    }
    // Lives on the test's stack, longer than its registration.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP_(SIZE_T) PreAlloc(SIZE_T cbRequest) override { return cbRequest; }
    STDMETHODIMP_(void *) PostAlloc(void *pActual) override
    {
        if (pActual != nullptr && Mine())
            ++m_cAllocated;
        return pActual;
    }
    STDMETHODIMP_(void *) PreFree(void *pRequest, BOOL fSpyed) override
    {
        if (pRequest != nullptr && fSpyed && Mine())
            ++m_cFreed;
        return pRequest;
    }
    STDMETHODIMP_(void) PostFree(BOOL) override {}
    STDMETHODIMP_(SIZE_T) PreRealloc(void *pRequest, SIZE_T cbRequest, void **ppNewRequest, BOOL) override
    {
        *ppNewRequest = pRequest;
        return cbRequest;
    }
    STDMETHODIMP_(void *) PostRealloc(void *pActual, BOOL) override { return pActual; }
    STDMETHODIMP_(void *) PreGetSize(void *pRequest, BOOL) override { return pRequest; }
    STDMETHODIMP_(SIZE_T) PostGetSize(SIZE_T cbActual, BOOL) override { return cbActual; }
    STDMETHODIMP_(void *) PreDidAlloc(void *pRequest, BOOL) override { return pRequest; }
    STDMETHODIMP_(int) PostDidAlloc(void *, BOOL, int fActual) override { return fActual; }
    STDMETHODIMP_(void) PreHeapMinimize() override {}
    STDMETHODIMP_(void) PostHeapMinimize() override {}

private:
    bool Mine() const { return GetCurrentThreadId() == m_dwThreadId; }

    const DWORD m_dwThreadId;
    HRESULT m_hrRegister = E_FAIL;
    LONG m_cAllocated = 0;   // this thread only: no lock needed
    LONG m_cFreed = 0;
};

// One page filled with a pattern, then given the protection under test; the result pointer goes
// into its middle.
class ProtectedPage
{
public:
    explicit ProtectedPage(DWORD protection)
        : m_pBase(static_cast<BYTE *>(VirtualAlloc(nullptr, kSize, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE)))
    {
        if (m_pBase == nullptr)
            return;
        FillMemory(m_pBase, kSize, kPattern);
        DWORD previous = 0;
        m_bProtected = VirtualProtect(m_pBase, kSize, protection, &previous) != FALSE;
    }
    ~ProtectedPage()
    {
        if (m_pBase != nullptr)
            VirtualFree(m_pBase, 0, MEM_RELEASE);
    }
    ProtectedPage(const ProtectedPage &) = delete;
    ProtectedPage &operator=(const ProtectedPage &) = delete;

    bool Ready() const { return m_bProtected; }
    void *Target() const { return m_pBase + kSize / 2; }
    // Readable again, and every byte still the pattern.
    bool Untouched() const
    {
        DWORD previous = 0;
        if (!VirtualProtect(m_pBase, kSize, PAGE_READWRITE, &previous))
            return false;
        for (SIZE_T i = 0; i < kSize; ++i)
        {
            if (m_pBase[i] != kPattern)
                return false;
        }
        return true;
    }

private:
    static constexpr SIZE_T kSize = 4096;
    static constexpr BYTE kPattern = 0xA5;
    BYTE *const m_pBase;
    bool m_bProtected = false;
};

struct GuardedMember
{
    const char *name;
    std::function<HRESULT(IZNXCommon *, void *pResult)> call;
    LONG allocated;   // task memory blocks a successful call hands to the caller
};

const GuardedMember kMembers[] = {
    {"FilterState", [](IZNXCommon *p, void *pv) { return p->get_FilterState(static_cast<LONG *>(pv)); }, 0},
    {"InputPinName", [](IZNXCommon *p, void *pv) { return p->get_InputPinName(0, static_cast<BSTR *>(pv)); },
     1},
    {"OutputPinName",
     [](IZNXCommon *p, void *pv) { return p->get_OutputPinName(0, static_cast<BSTR *>(pv)); }, 1},
};

struct Protection
{
    const char *name;
    DWORD flags;
};

const Protection kProtections[] = {
    {"NoAccess", PAGE_NOACCESS},
    {"ReadOnly", PAGE_READONLY},
    {"GuardPage", PAGE_READWRITE | PAGE_GUARD},
};

class InformationFault : public testing::TestWithParam<std::tuple<GuardedMember, Protection>>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_module.Loaded()) << "ZNTCalBk2.dll beside the test program";
        ComPtr<IClassFactory> factory;
        ASSERT_EQ(m_module.GetClassObject(CLSID_ZNTCallback, IID_IClassFactory, factory.PutVoid()), S_OK);
        ASSERT_EQ(factory->CreateInstance(nullptr, IID_IZNXCommon, m_common.PutVoid()), S_OK);
    }
    void TearDown() override
    {
        m_common = nullptr;
        EXPECT_EQ(m_module.CanUnloadNow(), S_OK) << "a reference the member took was kept";
    }

    LoadedModule m_module;
    ComPtr<IZNXCommon> m_common;
};

std::string NameOf(const testing::TestParamInfo<std::tuple<GuardedMember, Protection>> &info)
{
    return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
}
} // namespace

TEST_P(InformationFault, UnwritableResultGivesFailAndKeepsNothing) {
    const auto &[member, protection] = GetParam();
    // With the cache a freed name stays outstanding, the spy cannot be revoked and a later free
    // reaches it after it is gone.
    char cacheOff[2] = "";
    if (GetEnvironmentVariableA("OANOCACHE", cacheOff, sizeof(cacheOff)) != 1 || cacheOff[0] != '1')
        GTEST_SKIP() << "needs OANOCACHE=1 (ctest sets it): the BSTR cache hides frees";
    TaskMemorySpy spy;
    ASSERT_EQ(spy.Registered(), S_OK);

    // The spy sees what a call hands over: a name stays allocated until the caller frees it.
    LONG value = 0;
    {
        UniqueBstr name;
        void *pResult = member.allocated != 0 ? static_cast<void *>(name.Put()) : &value;
        ASSERT_EQ(member.call(m_common.Get(), pResult), S_OK);
        ASSERT_EQ(spy.Outstanding(), member.allocated) << "OANOCACHE=1 unset? the BSTR cache hides frees";
    }
    ASSERT_EQ(spy.Outstanding(), 0);

    ProtectedPage page(protection.flags);
    ASSERT_TRUE(page.Ready());
    EXPECT_EQ(member.call(m_common.Get(), page.Target()), E_FAIL);
    EXPECT_EQ(spy.Outstanding(), 0) << "the name made for the caller was not freed";
    EXPECT_TRUE(page.Untouched());
}

INSTANTIATE_TEST_SUITE_P(All, InformationFault,
                         testing::Combine(testing::ValuesIn(kMembers), testing::ValuesIn(kProtections)),
                         NameOf);
