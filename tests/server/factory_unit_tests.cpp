// The class factory and the module entry routine over the test program's own table: what the
// factory does with each outcome of a creation function, and what DllEntryPoint records.
#include <gtest/gtest.h>

#include "baseclasses/class_factory.h"
#include "baseclasses/comptr.h"
#include "baseclasses/dll_entry.h"
#include "tests/support/case_name.h"
#include "tests/support/counting_outer.h"
#include "tests/server/test_table.h"

namespace
{
// A non-null start value for result pointers: a test that then finds null knows the call wrote it,
// which a variable started at nullptr could not show.
void *const kPoison = reinterpret_cast<void *>(0x5A5A5A5A);

class FactoryUnit : public testing::Test
{
protected:
    // The test object reports through static members that outlive one test, so they are put back
    // to known values before the factory is fetched.
    void SetUp() override
    {
        CTestObject::s_creation = Creation::Succeeds;
        CTestObject::s_cDestroyed = 0;
        // Null is a valid outer pointer (no aggregation), so it cannot mean "not called". While
        // this value is still there, the creation function has not run.
        CTestObject::s_pLastOuter = kSentinel;
        ASSERT_EQ(DllGetClassObject(CLSID_TestFilter, IID_IClassFactory, m_factory.PutVoid()), S_OK);
    }
    void TearDown() override
    {
        // The factory counts as an active object itself, so it has to go before the count can be
        // zero.
        m_factory.Reset();
        EXPECT_EQ(CBaseObject::ObjectsActive(), 0);
    }

    // Compared only, never dereferenced.
    IUnknown *const kSentinel = reinterpret_cast<IUnknown *>(0x1234);
    ComPtr<IClassFactory> m_factory;
};

// One row of input and expected outcome. The three flags form a chain: an object can be kept only
// if it was made, and made only if the creation function was called.
struct CreationCase
{
    const char *name;
    Creation creation;
    bool aggregated;
    const IID *piid;
    HRESULT hrExpected;
    bool creationCalled;
    bool objectMade;        // the creation function built an object
    bool objectKept;        // and the caller holds it now
};

// Example: ConstructorFailureDestroysObject expects the call and the object but no result, so the
// destroyed count is 1 straight after CreateInstance and still 1 at the end.
const CreationCase kCreationCases[] = {
    {"Created", Creation::Succeeds, false, &IID_IUnknown, S_OK, true, true, true},
    {"AggregatedGivesInnerUnknown", Creation::Succeeds, true, &IID_IUnknown, S_OK, true, true, true},
    {"AggregatedOtherInterfaceCreatesNothing", Creation::Succeeds, true, &IID_IClassFactory, E_NOINTERFACE,
     false, false, false},
    {"NoMemory", Creation::NoMemory, false, &IID_IUnknown, E_OUTOFMEMORY, true, false, false},
    {"CreationFunctionFailure", Creation::NullWithFailure, false, &IID_IUnknown, E_ACCESSDENIED, true, false,
     false},
    {"ConstructorFailureDestroysObject", Creation::ConstructorFails, false, &IID_IUnknown, E_ACCESSDENIED,
     true, true, false},
    {"UnsupportedInterfaceDestroysObject", Creation::Succeeds, false, &IID_IClassFactory, E_NOINTERFACE, true,
     true, false},
};

class FactoryCreation : public FactoryUnit, public testing::WithParamInterface<CreationCase>
{
};

TEST_P(FactoryCreation, AnswersAndCleansUp) {
    const CreationCase &c = GetParam();
    CTestObject::s_creation = c.creation;
    CCountingOuter outer;
    void *pv = kPoison;
    const HRESULT hr = m_factory->CreateInstance(c.aggregated ? &outer : nullptr, *c.piid, &pv);

    EXPECT_EQ(hr, c.hrExpected);
    EXPECT_EQ(pv != nullptr, c.objectKept);
    if (!c.objectKept)
    {
        EXPECT_EQ(pv, nullptr);
    }
    // A changed sentinel proves the call even when the outer pointer passed was null.
    EXPECT_EQ(CTestObject::s_pLastOuter != kSentinel, c.creationCalled);
    // An object that was made but not handed over must already be destroyed here. One that the
    // caller holds must not be.
    EXPECT_EQ(CTestObject::s_cDestroyed, c.objectMade && !c.objectKept ? 1 : 0);
    if (c.aggregated && c.creationCalled)
    {
        EXPECT_EQ(CTestObject::s_pLastOuter, &outer);
    }

    ComPtr<IUnknown> object;
    // Takes over the reference CreateInstance returned. The cast fits because each row that keeps
    // an object asks for IID_IUnknown.
    object.Attach(static_cast<IUnknown *>(pv));
    if (c.aggregated && object)
    {
        // The inner unknown answers for itself, not through the outer object.
        ComPtr<IUnknown> self;
        ASSERT_EQ(object->QueryInterface(IID_IUnknown, self.PutVoid()), S_OK);
        EXPECT_EQ(self.Get(), object.Get());
    }
    // The reference in self ended with its block, so this is the last one: a kept object goes from
    // 0 destroyed to 1, and the other rows stay as they were.
    object.Reset();
    EXPECT_EQ(CTestObject::s_cDestroyed, c.objectMade ? 1 : 0);
    // The factory never asks the outer object anything.
    EXPECT_EQ(outer.Queries(), 0);
    // A reference taken on the outer object during creation must have been given back.
    EXPECT_EQ(outer.References(), 1);
}

INSTANTIATE_TEST_SUITE_P(All, FactoryCreation, testing::ValuesIn(kCreationCases), CaseName<CreationCase>);

TEST_F(FactoryUnit, NullResultPointerIsRefusedBeforeCreating) {
    EXPECT_EQ(m_factory->CreateInstance(nullptr, IID_IUnknown, nullptr), E_POINTER);
    // The untouched sentinel shows that the null check comes before the creation function.
    EXPECT_EQ(CTestObject::s_pLastOuter, kSentinel);
}

TEST_F(FactoryUnit, AnswersOnlyItsOwnInterfacesAndCountsAsAnObject) {
    EXPECT_EQ(CBaseObject::ObjectsActive(), 1);
    ComPtr<IUnknown> unknown;
    ASSERT_EQ(m_factory->QueryInterface(IID_IUnknown, unknown.PutVoid()), S_OK);
    EXPECT_EQ(static_cast<void *>(unknown.Get()), static_cast<void *>(m_factory.Get()));
    void *pv = kPoison;
    EXPECT_EQ(m_factory->QueryInterface(IID_IDispatch, &pv), E_NOINTERFACE);
    EXPECT_EQ(pv, nullptr);
    EXPECT_EQ(m_factory->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
    // Released first so that the counts below are exact: m_factory's reference plus the new one
    // make 2.
    unknown.Reset();
    EXPECT_EQ(m_factory->AddRef(), 2u);
    EXPECT_EQ(m_factory->Release(), 1u);
}

TEST_F(FactoryUnit, EachTableEntryGetsItsOwnFactory) {
    ComPtr<IClassFactory> pageFactory;
    // Asking for IID_IUnknown still fills an IClassFactory pointer correctly, because the factory
    // answers both with the same address.
    ASSERT_EQ(DllGetClassObject(CLSID_TestPage, IID_IUnknown, pageFactory.PutVoid()), S_OK);
    EXPECT_NE(pageFactory.Get(), m_factory.Get());
    void *pv = kPoison;
    EXPECT_EQ(DllGetClassObject(CLSID_TestPage, IID_IClassFactory, nullptr), E_POINTER);
    EXPECT_EQ(DllGetClassObject(CLSID_NULL, IID_IClassFactory, &pv), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(pv, nullptr);
}

// DllEntryPoint works on module globals, so the call log is emptied before each test and the
// instance handle is restored after it.
class EntryRoutine : public testing::Test
{
protected:
    void SetUp() override
    {
        g_initCalls.clear();
        m_hSavedInst = g_hInst;
    }
    void TearDown() override { g_hInst = m_hSavedInst; }
    HINSTANCE m_hSavedInst = nullptr;
};

TEST_F(EntryRoutine, AttachRecordsThePlatformAndRunsInitRoutines) {
    const HINSTANCE hInstance = GetModuleHandleA(nullptr);
    // Cleared so that the value checked below can only come from this attach.
    g_amPlatform = 0;
    EXPECT_TRUE(DllEntryPoint(hInstance, DLL_PROCESS_ATTACH, nullptr));

    EXPECT_EQ(g_hInst, hInstance);
    EXPECT_EQ(g_osInfo.dwOSVersionInfoSize, 148u);
    EXPECT_EQ(g_amPlatform, static_cast<DWORD>(VER_PLATFORM_WIN32_NT));
    EXPECT_EQ(g_amPlatform, g_osInfo.dwPlatformId);
    // Only the entry that has an init routine is called.
    ASSERT_EQ(g_initCalls.size(), 1u);
    EXPECT_TRUE(g_initCalls[0].bLoading);
    EXPECT_TRUE(IsEqualCLSID(g_initCalls[0].clsid, CLSID_TestFilter));
}

TEST_F(EntryRoutine, DetachRunsInitRoutinesWithFalseAndOtherReasonsNothing) {
    // Thread attach goes first, while the log is empty, so the single record found later belongs
    // to the detach.
    EXPECT_TRUE(DllEntryPoint(GetModuleHandleA(nullptr), DLL_THREAD_ATTACH, nullptr));
    EXPECT_TRUE(g_initCalls.empty());
    EXPECT_TRUE(DllEntryPoint(GetModuleHandleA(nullptr), DLL_PROCESS_DETACH, nullptr));
    ASSERT_EQ(g_initCalls.size(), 1u);
    EXPECT_FALSE(g_initCalls[0].bLoading);
    EXPECT_TRUE(IsEqualCLSID(g_initCalls[0].clsid, CLSID_TestFilter));
}
} // namespace
