// ZNTCalBk2.dll as COM loads it: its exports, its resources, its class factory and the counting
// that decides when it may be unloaded. Everything goes through LoadLibrary and the exports.
#include <gtest/gtest.h>
#include <dshow.h>
#include <tlhelp32.h>

#include <algorithm>
#include <string>
#include <vector>

#include "baseclasses/comptr.h"
#include "include/zntguids.h"
#include "harness/loaded_module.h"
#include "tests/support/case_name.h"
#include "tests/support/counting_outer.h"

namespace
{
// A non-null start value for out pointers: a call that fails must overwrite it with null, and one
// that leaves it alone is caught.
void *const kPoison = reinterpret_cast<void *>(0x5A5A5A5A);

// {0D5E6C4B-2A39-4F18-8C07-6B5A49382716}: in no table.
constexpr CLSID CLSID_Unknown = {
    0x0D5E6C4B, 0x2A39, 0x4F18, {0x8C, 0x07, 0x6B, 0x5A, 0x49, 0x38, 0x27, 0x16}};

// Walks the export directory of the mapped image. An HMODULE is the image's base address, and the
// offsets in the headers are relative to it, so each table is found by adding its offset to pBase.
// The names come back in table order, which the PE format keeps sorted.
std::vector<std::string> ExportNames(HMODULE hModule)
{
    auto *pBase = reinterpret_cast<const BYTE *>(hModule);
    auto *pDos = reinterpret_cast<const IMAGE_DOS_HEADER *>(pBase);
    // IMAGE_NT_HEADERS has the layout of the test program's own bitness, which fits because a
    // module loaded in this process must share it.
    auto *pNt = reinterpret_cast<const IMAGE_NT_HEADERS *>(pBase + pDos->e_lfanew);
    const IMAGE_DATA_DIRECTORY &dir = pNt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    auto *pExports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY *>(pBase + dir.VirtualAddress);
    auto *pNames = reinterpret_cast<const DWORD *>(pBase + pExports->AddressOfNames);
    std::vector<std::string> names;
    for (DWORD i = 0; i < pExports->NumberOfNames; ++i)
        names.emplace_back(reinterpret_cast<const char *>(pBase + pNames[i]));
    // The function count goes in as a last entry because an export by ordinal alone has no name
    // and would otherwise go unnoticed.
    names.push_back("functions: " + std::to_string(pExports->NumberOfFunctions));
    return names;
}

// The snapshot holds the threads of the whole system, whatever process id is passed, so each entry
// is filtered by its owner.
int ThreadsOfThisProcess()
{
    HANDLE hSnapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 entry{};
    // Thread32First fails unless dwSize is set beforehand.
    entry.dwSize = sizeof(entry);
    int count = 0;
    for (BOOL more = Thread32First(hSnapshot, &entry); more; more = Thread32Next(hSnapshot, &entry))
        count += entry.th32OwnerProcessID == GetCurrentProcessId() ? 1 : 0;
    CloseHandle(hSnapshot);
    return count;
}

// Loads the module for each test and, at the end, demands that it could be unloaded. Local
// pointers of a test body are released before TearDown runs, so a remaining S_FALSE points to a
// leaked object or lock.
class DllModule : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_module.Loaded()) << "ZNTCalBk2.dll beside the test program"; }
    void TearDown() override { EXPECT_EQ(m_module.CanUnloadNow(), S_OK) << "objects or locks left"; }

    // Gives an empty pointer, with a recorded failure, when the module refuses the factory.
    ComPtr<IClassFactory> FilterFactory()
    {
        ComPtr<IClassFactory> factory;
        EXPECT_EQ(m_module.GetClassObject(CLSID_ZNTCallback, IID_IClassFactory, factory.PutVoid()), S_OK);
        return factory;
    }

    LoadedModule m_module;
};

TEST(DllLoad, ExportsExactlyTheFourEntryPointsAndStartsNothing) {
    // The threads must be counted before the module is loaded, which is why this test does not use
    // the fixture that loads it in advance.
    const int threadsBefore = ThreadsOfThisProcess();
    LoadedModule module;
    ASSERT_TRUE(module.Loaded());
    // The vectors are compared element by element, so the names stand here in the sorted order of
    // the export table, with the count last.
    const std::vector<std::string> expected = {"DllCanUnloadNow", "DllGetClassObject", "DllRegisterServer",
                                               "DllUnregisterServer", "functions: 4"};
    EXPECT_EQ(ExportNames(module.Handle()), expected);
    EXPECT_EQ(ThreadsOfThisProcess(), threadsBefore);
    EXPECT_EQ(module.CanUnloadNow(), S_OK);
}

TEST(DllLoad, CarriesItsTypeLibraryAsResourceOne) {
    LoadedModule module;
    ASSERT_TRUE(module.Loaded());
    EXPECT_NE(FindResourceW(module.Handle(), MAKEINTRESOURCEW(1), L"TYPELIB"), nullptr);
    ComPtr<ITypeLib> typeLib;
    // Given the path of a DLL without an index, LoadTypeLib reads the first TYPELIB resource, so
    // this also shows that the resource holds a loadable library.
    ASSERT_EQ(LoadTypeLib(module.Path().c_str(), typeLib.Put()), S_OK);
    TLIBATTR *pAttr = nullptr;
    ASSERT_EQ(typeLib->GetLibAttr(&pAttr), S_OK);
    EXPECT_TRUE(IsEqualGUID(pAttr->guid, LIBID_ZNTCallbackLib));
    EXPECT_EQ(pAttr->wMajorVerNum, 1);
    EXPECT_EQ(pAttr->wMinorVerNum, 0);
    // The attributes belong to the library and must be handed back to it, not freed.
    typeLib->ReleaseTLibAttr(pAttr);
}

TEST(DllLoad, VersionResourceNamesTheProduct) {
    LoadedModule module;
    ASSERT_TRUE(module.Loaded());
    DWORD handle = 0;
    const DWORD cb = GetFileVersionInfoSizeW(module.Path().c_str(), &handle);
    ASSERT_GT(cb, 0u);
    std::vector<BYTE> info(cb);
    ASSERT_TRUE(GetFileVersionInfoW(module.Path().c_str(), 0, cb, info.data()));
    // VerQueryValueW returns pointers into the info buffer. They are not freed and hold only as
    // long as that buffer does.
    VS_FIXEDFILEINFO *pFixed = nullptr;
    UINT cbFixed = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void **>(&pFixed), &cbFixed));
    // The high word is the major version and the low word the minor, so 0x00020000 reads as 2.0.
    EXPECT_EQ(pFixed->dwFileVersionMS, 0x00020000u);
    EXPECT_EQ(pFixed->dwFileType, static_cast<DWORD>(VFT_DLL));
    wchar_t *pDescription = nullptr;
    UINT cchDescription = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\StringFileInfo\\040904B0\\FileDescription",
                               reinterpret_cast<void **>(&pDescription), &cchDescription));
    EXPECT_STREQ(pDescription, L"ZANT Video Callback Filter (2.0)");
}

// One request to DllGetClassObject and its expected answer. The failing rows also require the out
// pointer to be cleared.
struct ClassObjectCase
{
    const char *name;
    const CLSID *pclsid;
    const IID *piid;
    HRESULT hrExpected;
};

// In the row InterfaceTestedBeforeClass both the class and the interface are wrong. The answer
// E_NOINTERFACE instead of CLASS_E_CLASSNOTAVAILABLE shows which of the two is checked first, and
// a reordering in the module would break it.
const ClassObjectCase kClassObjectCases[] = {
    {"FilterFactory", &CLSID_ZNTCallback, &IID_IClassFactory, S_OK},
    {"FilterFactoryAsUnknown", &CLSID_ZNTCallback, &IID_IUnknown, S_OK},
    {"UnknownClass", &CLSID_Unknown, &IID_IClassFactory, CLASS_E_CLASSNOTAVAILABLE},
    {"InterfaceTestedBeforeClass", &CLSID_Unknown, &IID_IDispatch, E_NOINTERFACE},
    {"OtherInterfaceOfKnownClass", &CLSID_ZNTCallback, &IID_IClassFactory2, E_NOINTERFACE},
};

class DllClassObject : public DllModule, public testing::WithParamInterface<ClassObjectCase>
{
};

TEST_P(DllClassObject, AnswersTheRequest) {
    const ClassObjectCase &c = GetParam();
    void *pv = kPoison;
    EXPECT_EQ(m_module.GetClassObject(*c.pclsid, *c.piid, &pv), c.hrExpected);
    ComPtr<IUnknown> object;
    // Attach takes over the reference that came with the pointer, without adding one.
    object.Attach(static_cast<IUnknown *>(pv));
    if (FAILED(c.hrExpected))
    {
        EXPECT_EQ(pv, nullptr);
        return;
    }
    // A row that asked only for IUnknown must still lead to a working factory, and creating a
    // filter from it proves that it is the factory of the right class.
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(object.As(&factory), S_OK);
    ComPtr<IBaseFilter> filter;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IBaseFilter, filter.PutVoid()), S_OK);
    CLSID clsid = CLSID_NULL;
    EXPECT_EQ(filter->GetClassID(&clsid), S_OK);
    EXPECT_TRUE(IsEqualCLSID(clsid, CLSID_ZNTCallback));
}

INSTANTIATE_TEST_SUITE_P(All, DllClassObject, testing::ValuesIn(kClassObjectCases),
                         CaseName<ClassObjectCase>);

TEST_F(DllModule, EveryCallMakesANewFactoryWithOneReference) {
    ComPtr<IClassFactory> first = FilterFactory();
    ComPtr<IClassFactory> second = FilterFactory();
    ASSERT_TRUE(first && second);
    // Both factories are held at once, so different addresses mean different objects and not
    // memory used again.
    EXPECT_NE(first.Get(), second.Get());
    for (IClassFactory *pFactory : {first.Get(), second.Get()})
    {
        // AddRef answering 2 shows that the factory came back with exactly one reference; the
        // Release that follows restores it.
        EXPECT_EQ(pFactory->AddRef(), 2u);
        EXPECT_EQ(pFactory->Release(), 1u);
    }
}

TEST_F(DllModule, AggregationHandsOutTheInnerUnknownOnly) {
    ComPtr<IClassFactory> factory = FilterFactory();
    ASSERT_TRUE(factory);
    // The outer object is declared before the inner pointer, so the inner object is released while
    // its outer still exists.
    CCountingOuter outer;
    void *pv = kPoison;
    // An aggregated object may be asked at creation for IUnknown only. Any other interface must be
    // refused, with the out pointer cleared.
    EXPECT_EQ(factory->CreateInstance(&outer, IID_IBaseFilter, &pv), E_NOINTERFACE);
    EXPECT_EQ(pv, nullptr);

    ComPtr<IUnknown> inner;
    ASSERT_EQ(factory->CreateInstance(&outer, IID_IUnknown, inner.PutVoid()), S_OK);
    // The count is still the outer object's own 1: creating the inner object must not leave a
    // reference on its outer, which would form a cycle that never ends.
    EXPECT_EQ(outer.References(), 1);
    // The inner unknown answers for itself; the interfaces it hands out count on the outer object.
    ComPtr<IUnknown> innerAgain;
    ASSERT_EQ(inner->QueryInterface(IID_IUnknown, innerAgain.PutVoid()), S_OK);
    EXPECT_EQ(innerAgain.Get(), inner.Get());
    // A raw pointer makes the moment of Release explicit between the two counts: 2 while the
    // interface is held, 1 again afterwards.
    IBaseFilter *pFilter = nullptr;
    ASSERT_EQ(inner->QueryInterface(IID_IBaseFilter, reinterpret_cast<void **>(&pFilter)), S_OK);
    EXPECT_EQ(outer.References(), 2);
    pFilter->Release();
    EXPECT_EQ(outer.References(), 1);
}

enum class UnloadAction
{
    None,
    GetFactory,
    ReleaseFactory,
    CreateFilter,
    HoldPin,
    ReleaseFilter,
    ReleasePin,
    Lock,
    Unlock
};

// One row of the unload run. Rows build on the state left by those before, so they cannot be
// reordered or dropped on their own.
struct UnloadStep
{
    const char *name;
    UnloadAction action;
    HRESULT hrCanUnload;
};

// One run, in order: each step acts, then DllCanUnloadNow must answer as given.
const UnloadStep kUnloadSteps[] = {
    {"NothingAlive", UnloadAction::None, S_OK},
    {"FactoryHeldAlone", UnloadAction::GetFactory, S_FALSE},
    {"FilterMade", UnloadAction::CreateFilter, S_FALSE},
    {"PinHeld", UnloadAction::HoldPin, S_FALSE},
    {"FactoryGoneFilterAlive", UnloadAction::ReleaseFactory, S_FALSE},
    {"FilterReleasedPinHeld", UnloadAction::ReleaseFilter, S_FALSE},
    {"AllReleased", UnloadAction::ReleasePin, S_OK},
    {"FactoryForLocking", UnloadAction::GetFactory, S_FALSE},
    {"Locked", UnloadAction::Lock, S_FALSE},
    {"LockedWithNoObjects", UnloadAction::ReleaseFactory, S_FALSE},
    {"FactoryForUnlocking", UnloadAction::GetFactory, S_FALSE},
    {"Unlocked", UnloadAction::Unlock, S_FALSE},
    {"SurplusUnlock", UnloadAction::Unlock, S_FALSE},
    {"NegativeCountIsUnlocked", UnloadAction::ReleaseFactory, S_OK},
    {"FactoryAgain", UnloadAction::GetFactory, S_FALSE},
    {"LockBackToZero", UnloadAction::Lock, S_FALSE},
    {"ZeroIsUnlocked", UnloadAction::ReleaseFactory, S_OK},
};

// The later rows trace the lock count: Lock makes it 1, Unlock 0 and the surplus Unlock -1. With
// the factory gone, -1 must still answer S_OK. One more Lock brings it to 0, again S_OK, where a
// module that clamped at zero would stand at 1 and answer S_FALSE.
TEST_F(DllModule, UnloadFollowsObjectsFactoriesAndLocks) {
    ComPtr<IClassFactory> factory;
    ComPtr<IBaseFilter> filter;
    ComPtr<IPin> pin;
    for (const UnloadStep &step : kUnloadSteps)
    {
        // All rows share one test, so a failure needs the row's name to be traced.
        SCOPED_TRACE(step.name);
        switch (step.action)
        {
        case UnloadAction::None:
            break;
        case UnloadAction::GetFactory:
            factory = FilterFactory();
            break;
        case UnloadAction::ReleaseFactory:
            factory.Reset();
            break;
        case UnloadAction::CreateFilter:
            // A failure here ends the whole run, since the following rows need the filter. The row
            // also needs a factory from an earlier row.
            ASSERT_EQ(factory->CreateInstance(nullptr, IID_IBaseFilter, filter.PutVoid()), S_OK);
            break;
        case UnloadAction::HoldPin:
            // The pin is kept after the filter pointer is dropped, to show that a pin alone keeps
            // the module in use.
            ASSERT_EQ(filter->FindPin(L"In", pin.Put()), S_OK);
            break;
        case UnloadAction::ReleaseFilter:
            filter.Reset();
            break;
        case UnloadAction::ReleasePin:
            pin.Reset();
            break;
        case UnloadAction::Lock:
            // The lock must outlast the factory that set it: the row LockedWithNoObjects releases
            // that factory and still expects S_FALSE. A fresh factory then does the unlocking, so
            // the count belongs to the module and not to one factory.
            EXPECT_EQ(factory->LockServer(TRUE), S_OK);
            break;
        case UnloadAction::Unlock:
            EXPECT_EQ(factory->LockServer(FALSE), S_OK);
            break;
        }
        EXPECT_EQ(m_module.CanUnloadNow(), step.hrCanUnload);
    }
}
} // namespace

// The second class of the table: an About page, drawn from the module's own resources.
TEST_F(DllModule, AboutPageFactoryMakesAnAboutPage) {
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(m_module.GetClassObject(CLSID_ZNTAboutPage, IID_IClassFactory, factory.PutVoid()), S_OK);
    ComPtr<IPropertyPage> page;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IPropertyPage, page.PutVoid()), S_OK);
    PROPPAGEINFO info{};
    ASSERT_EQ(page->GetPageInfo(&info), S_OK);
    EXPECT_STREQ(info.pszTitle, L"About");
    EXPECT_GT(info.size.cx, 0);
    // GetPageInfo allocates its strings with the COM task allocator for the caller to free.
    // CoTaskMemFree accepts null, so a page without a help file needs no special case.
    CoTaskMemFree(info.pszTitle);
    CoTaskMemFree(info.pszHelpFile);
    // The page and its factory count toward the module's use just as the filter does, so S_OK may
    // come back only after both are released.
    EXPECT_EQ(m_module.CanUnloadNow(), S_FALSE);
    page.Reset();
    factory.Reset();
    EXPECT_EQ(m_module.CanUnloadNow(), S_OK);
}
