// The setup registration over the test program's own table, with scripted filter mappers behind the
// mapper seam: the exact calls of each mapper path, which results count, the apartment handling, and
// the type library message.
#include <gtest/gtest.h>
#include <dshow.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "baseclasses/dll_setup.h"
#include "harness/import_patch.h"
#include "server/registration.h"
#include "tests/support/box_recorder.h"
#include "tests/support/case_name.h"
#include "tests/support/redirected_registry_key.h"
#include "tests/server/fake_filter_mapper.h"
#include "tests/server/registry_dump.h"
#include "tests/server/test_table.h"

namespace
{
// These choose what CreateScriptedMapper hands out. A null pointer means that mapper class is not
// registered; TearDown resets all three so that no choice leaks into the next test.
CFakeFilterMapper *s_pFake1 = nullptr;
CFakeFilterMapper2 *s_pFake2 = nullptr;
bool s_bRealMapper1 = false;

// Takes the place of the mapper creation during a test. It goes through QueryInterface, so each
// mapper handed out holds a counted reference that the registration code has to release.
HRESULT CreateScriptedMapper(REFCLSID rclsid, REFIID riid, void **ppv)
{
    *ppv = nullptr;
    // FilterMapper2 is scripted or absent even when s_bRealMapper1 is set; that flag affects the
    // other mapper class only.
    if (IsEqualCLSID(rclsid, CLSID_FilterMapper2))
        return s_pFake2 != nullptr ? s_pFake2->QueryInterface(riid, ppv) : REGDB_E_CLASSNOTREG;
    if (s_bRealMapper1)
        return CoCreateInstance(rclsid, nullptr, CLSCTX_INPROC_SERVER, riid, ppv);
    return s_pFake1 != nullptr ? s_pFake1->QueryInterface(riid, ppv) : REGDB_E_CLASSNOTREG;
}

const std::wstring kFilter = GuidString(CLSID_TestFilter);
const std::wstring kPage = GuidString(CLSID_TestPage);
const std::wstring kNull = GuidString(GUID_NULL);
const std::wstring kMerit = std::to_wstring(MERIT_DO_NOT_USE);

std::wstring ModulePath()
{
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return path;
}

// The results are ignored because the keys may well not exist. Running it before and after each
// test keeps an aborted run from influencing the next.
void RemoveServerKeys()
{
    RegDeleteTreeW(HKEY_CLASSES_ROOT, (L"CLSID\\" + kFilter).c_str());
    RegDeleteTreeW(HKEY_CLASSES_ROOT, (L"CLSID\\" + kPage).c_str());
}

// Starts each test with no server keys and no mapper at all; a test opts in with UseMapper1,
// UseMapper2 or s_bRealMapper1. The mappers are members, so their recorded calls start empty for
// each test.
class SetupRegistration : public testing::Test
{
protected:
    void SetUp() override
    {
        RemoveServerKeys();
        m_pfnSaved = SetCreateFilterMapper(CreateScriptedMapper);
    }
    void TearDown() override
    {
        // The saved function goes back first, so that nothing can reach the fakes once the fixture
        // is gone.
        SetCreateFilterMapper(m_pfnSaved);
        s_pFake1 = nullptr;
        s_pFake2 = nullptr;
        s_bRealMapper1 = false;
        // Every mapper handed out was given back.
        EXPECT_EQ(m_mapper1.script.cRef, 0);
        EXPECT_EQ(m_mapper2.script.cRef, 0);
        RemoveServerKeys();
    }
    void UseMapper1() { s_pFake1 = &m_mapper1; }
    void UseMapper2() { s_pFake2 = &m_mapper2; }

    CFakeFilterMapper m_mapper1;
    CFakeFilterMapper2 m_mapper2;
    CreateFilterMapperFn m_pfnSaved = nullptr;
};

// Checks the three values written for a class: its name, the module path and the threading model.
// The module is the test program itself, since the registration code is linked into it. An absent
// value compares as "missing", which makes the failure output readable.
void ExpectServerKeys(const std::wstring &clsid, const wchar_t *pName)
{
    const std::wstring key = L"CLSID\\" + clsid;
    EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, key, nullptr).value_or(L"missing"), pName);
    EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, key + L"\\InprocServer32", nullptr).value_or(L"missing"),
              ModulePath());
    EXPECT_EQ(
        ReadString(HKEY_CLASSES_ROOT, key + L"\\InprocServer32", L"ThreadingModel").value_or(L"missing"),
        L"Both");
}

// Runs body on a new thread that starts in the given apartment (or none) and reports what
// CoInitializeEx answers afterwards, which tells whether registration left the apartment as it was.
HRESULT RegisterOnThread(DWORD dwInitFlags, bool bInitialise, HRESULT *phrAfter)
{
    HRESULT hr = E_FAIL;
    // A new thread has no apartment of its own, so the starting state is exactly what the
    // arguments ask for. The join makes it fine to capture the locals by reference.
    std::thread thread([&] {
        if (bInitialise)
            CoInitializeEx(nullptr, dwInitFlags);
        hr = AMovieDllRegisterServer2(TRUE);
        *phrAfter = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        // S_FALSE is a success too and also has to be balanced, so this test covers both S_OK and
        // S_FALSE.
        if (SUCCEEDED(*phrAfter))
            CoUninitialize();
        if (bInitialise)
            CoUninitialize();
    });
    thread.join();
    return hr;
}

// The old mapper takes one call per item: first the filter is unregistered, then registered, then
// each pin is followed by its media type, six calls in all. The digits after a pin name follow the
// four flags in sudPins, so the output pin shows 0100. The page has no filter data and appears
// only among the server keys.
TEST_F(SetupRegistration, WithoutFilterMapper2TheOldMapperGetsEveryPinAndType) {
    UseMapper1();
    ASSERT_EQ(AMovieDllRegisterServer2(TRUE), S_OK);

    const std::vector<std::wstring> expected = {
        L"UnregisterFilter " + kFilter,
        L"RegisterFilter " + kFilter + L" Test Filter " + kMerit,
        L"RegisterPin " + kFilter + L" Input 0000 " + kNull + L" Output",
        L"RegisterPinType " + kFilter + L" Input " + kNull + L" " + kNull,
        L"RegisterPin " + kFilter + L" Output 0100 " + kNull + L" Input",
        L"RegisterPinType " + kFilter + L" Output " + kNull + L" " + kNull,
    };
    EXPECT_EQ(m_mapper1.script.calls, expected);
    ExpectServerKeys(kFilter, L"Test Filter");
    ExpectServerKeys(kPage, L"Test Page");
}

// Both mappers are on offer here, and the old one must stay untouched: it is only a fallback. The
// pins travel inside the registration record, so two calls do the work of the old mapper's six.
TEST_F(SetupRegistration, FilterMapper2GetsTheSetupDataInOneRecord) {
    UseMapper2();
    UseMapper1();
    ASSERT_EQ(AMovieDllRegisterServer2(TRUE), S_OK);

    const std::vector<std::wstring> expected = {
        L"UnregisterFilter (null) (null) " + kFilter,
        L"RegisterFilter " + kFilter + L" Test Filter nomoniker (null) (null) 1 " + kMerit + L" 2",
    };
    EXPECT_EQ(m_mapper2.script.calls, expected);
    EXPECT_TRUE(m_mapper1.script.calls.empty());
    ASSERT_NE(m_mapper2.pLastPins, nullptr);
    EXPECT_STREQ(m_mapper2.pLastPins[0].strName, L"Input");
    EXPECT_STREQ(m_mapper2.pLastPins[1].strName, L"Output");
}

// One run against a mapper whose method named by failOn answers hrFail.
struct MapperCase
{
    const char *name;
    bool mapper2;
    BOOL bRegister;
    const wchar_t *failOn;
    HRESULT hrFail;
    HRESULT hrExpected;
    // The failing call counts as well: when RegisterPin fails, UnregisterFilter, RegisterFilter
    // and RegisterPin make 3.
    size_t cCalls;          // calls made before the run ended
    bool serverKeysAfter;
};

// The answer of a mapper that does not know the filter. Unregistering takes it as done, unlike
// other failures.
const HRESULT kNotRegistered = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);

// The rows pin down three rules for both mappers. When registering, a failed UnregisterFilter is
// ignored, while a later failure ends the run and is returned. When unregistering, a real failure
// is returned and leaves the server keys in place. A failed registration does not take back the
// server keys, which were written before the mapper was asked.
const MapperCase kMapperCases[] = {
    {"OldUnregisterOfUnknownFilterIsDone", false, FALSE, L"UnregisterFilter", kNotRegistered, S_OK, 1, false},
    {"OldUnregisterFailureKeepsServerKeys", false, FALSE, L"UnregisterFilter", E_ACCESSDENIED, E_ACCESSDENIED,
     1, true},
    {"OldUnregisterFailureIgnoredWhenRegistering", false, TRUE, L"UnregisterFilter", E_ACCESSDENIED, S_OK, 6,
     true},
    {"OldRegisterFilterFailureStops", false, TRUE, L"RegisterFilter", E_ACCESSDENIED, E_ACCESSDENIED, 2,
     true},
    {"OldPinFailureStops", false, TRUE, L"RegisterPin", E_ACCESSDENIED, E_ACCESSDENIED, 3, true},
    {"OldPinTypeFailureStops", false, TRUE, L"RegisterPinType", E_ACCESSDENIED, E_ACCESSDENIED, 4, true},
    {"NewUnregisterOfUnknownFilterIsDone", true, FALSE, L"UnregisterFilter", kNotRegistered, S_OK, 1, false},
    {"NewUnregisterFailureKeepsServerKeys", true, FALSE, L"UnregisterFilter", E_ACCESSDENIED, E_ACCESSDENIED,
     1, true},
    {"NewUnregisterFailureIgnoredWhenRegistering", true, TRUE, L"UnregisterFilter", E_ACCESSDENIED, S_OK, 2,
     true},
    {"NewRegisterFailureIsReturned", true, TRUE, L"RegisterFilter", E_ACCESSDENIED, E_ACCESSDENIED, 2, true},
};

class SetupRegistrationResults : public SetupRegistration, public testing::WithParamInterface<MapperCase>
{
};

// The comma expressions select a mapper and then yield the value needed. The first registration
// uses the old mapper, so only its call list needs clearing; the new one is offered afterwards and
// then takes precedence. The script is set to fail only after that first registration, which has
// to succeed.
TEST_P(SetupRegistrationResults, FollowTheMapperAnswers) {
    const MapperCase &c = GetParam();
    // Unregistering starts from a registered server.
    ASSERT_EQ((UseMapper1(), AMovieDllRegisterServer2(TRUE)), S_OK);
    m_mapper1.script.calls.clear();
    MapperScript &script = c.mapper2 ? (UseMapper2(), m_mapper2.script) : m_mapper1.script;
    script.failOn = c.failOn;
    script.hrFail = c.hrFail;

    EXPECT_EQ(AMovieDllRegisterServer2(c.bRegister), c.hrExpected);
    EXPECT_EQ(script.calls.size(), c.cCalls);
    EXPECT_EQ(KeyExists(HKEY_CLASSES_ROOT, L"CLSID\\" + kFilter), c.serverKeysAfter);
    EXPECT_EQ(KeyExists(HKEY_CLASSES_ROOT, L"CLSID\\" + kPage), c.serverKeysAfter);
}

INSTANTIATE_TEST_SUITE_P(All, SetupRegistrationResults, testing::ValuesIn(kMapperCases),
                         CaseName<MapperCase>);

// Shows the order of work: registering writes the server keys before it needs a mapper, and
// unregistering needs the mapper before it deletes them. A missing mapper therefore leaves the
// keys in both directions.
TEST_F(SetupRegistration, NoMapperAtAllFailsAfterTheServerKeysAndKeepsThemOnUnregister) {
    EXPECT_EQ(AMovieDllRegisterServer2(TRUE), REGDB_E_CLASSNOTREG);
    ExpectServerKeys(kFilter, L"Test Filter");
    EXPECT_EQ(AMovieDllRegisterServer2(FALSE), REGDB_E_CLASSNOTREG);
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, L"CLSID\\" + kFilter));
}

TEST_F(SetupRegistration, UnregisterRemovesServerKeysWithSubkeysItDidNotWrite) {
    UseMapper1();
    ASSERT_EQ(AMovieDllRegisterServer2(TRUE), S_OK);
    HKEY hKey = nullptr;
    // Creates both levels at once. A plain key deletion would refuse a key with subkeys, so this
    // proves that the whole tree is removed.
    ASSERT_EQ(RegCreateKeyW(HKEY_CLASSES_ROOT, (L"CLSID\\" + kFilter + L"\\Extra\\Deeper").c_str(), &hKey),
              ERROR_SUCCESS);
    RegCloseKey(hKey);

    EXPECT_EQ(AMovieDllRegisterServer2(FALSE), S_OK);
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, L"CLSID\\" + kFilter));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, L"CLSID\\" + kPage));
    // Nothing left to remove is no error either.
    EXPECT_EQ(AMovieDllRegisterServer2(FALSE), S_OK);
}

// The platform's own old-style mapper takes the registration too.
TEST_F(SetupRegistration, RealOldMapperListsAndDropsTheFilter) {
    // No FilterMapper2 is offered, so registration falls back to the platform's old mapper, which
    // lists filters under HKEY_CLASSES_ROOT\Filter.
    s_bRealMapper1 = true;
    ASSERT_EQ(AMovieDllRegisterServer2(TRUE), S_OK);
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, L"Filter\\" + kFilter));
    EXPECT_EQ(AMovieDllRegisterServer2(FALSE), S_OK);
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, L"Filter\\" + kFilter));
}

TEST_F(SetupRegistration, ThreadWithoutComGetsItForTheMapperOnly) {
    // Puts back the creation function that was active before the fixture, so the scripted mappers
    // play no part in this test.
    SetCreateFilterMapper(m_pfnSaved);
    HRESULT hrAfter = E_FAIL;
    EXPECT_EQ(RegisterOnThread(0, false, &hrAfter), S_OK);
    EXPECT_EQ(hrAfter, S_OK);   // not initialised any more
    // Runs on the test's own thread and removes what the other thread registered.
    EXPECT_EQ(AMovieDllRegisterServer2(FALSE), S_OK);
}

TEST_F(SetupRegistration, MultithreadedApartmentStaysAsItWas) {
    SetCreateFilterMapper(m_pfnSaved);
    HRESULT hrAfter = E_FAIL;
    EXPECT_EQ(RegisterOnThread(COINIT_MULTITHREADED, true, &hrAfter), S_OK);
    EXPECT_EQ(hrAfter, S_FALSE);   // still in the MTA, and not uninitialised by registration
    EXPECT_EQ(AMovieDllRegisterServer2(FALSE), S_OK);
}

class TypeLibraryMessage : public testing::Test
{
protected:
    BoxRecorder m_boxes;
};

// A message longer than a path buffer. (Wine's LoadTypeLib overruns its stack on paths beyond MAX_PATH.)
TEST_F(TypeLibraryMessage, NamesTheWholePath) {
    std::wstring path = L"C:\\";
    while (path.size() < MAX_PATH - 20)
        path += L"directory\\";
    path += L"ZNTCalBk2.dll";
    ASSERT_LT(path.size(), static_cast<size_t>(MAX_PATH));

    EXPECT_TRUE(FAILED(RegisterTypeLibrary(path.c_str(), TRUE)));
    const std::vector<BoxCall> boxes = m_boxes.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Failed to register type library: " + std::string(path.begin(), path.end()));
    EXPECT_EQ(boxes[0].caption, "Error");
    EXPECT_EQ(boxes[0].uType, static_cast<UINT>(MB_OK));
    EXPECT_FALSE(boxes[0].owned);
}

TEST_F(TypeLibraryMessage, QuietWhenNotAskedToShowErrors) {
    EXPECT_TRUE(FAILED(RegisterTypeLibrary(L"C:\\no such directory\\ZNTCalBk2.dll", FALSE)));
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

// With the GUID conversion failing, no key name can be built: each step that needs one writes and
// deletes nothing and reports the failure. HKEY_CLASSES_ROOT is a scratch key meanwhile, so that a
// step deleting "CLSID\\" or "Interface\\" as a whole is seen there and harms nothing else.
int WINAPI FailingStringFromGUID2(REFGUID, LPOLESTR, int)
{
    return 0;
}

class ConversionFailing : public SetupRegistration
{
protected:
    void SetUp() override
    {
        SetupRegistration::SetUp();
        m_classes.emplace(HKEY_CLASSES_ROOT, kScratch);
        ASSERT_EQ(m_classes->Created(), ERROR_SUCCESS);
        ASSERT_EQ(m_classes->Redirected(), ERROR_SUCCESS);
        // Our own keys as registration leaves them, another class, and another interface.
        UseMapper1();
        ASSERT_EQ(AMovieDllRegisterServer2(TRUE), S_OK);
        ASSERT_EQ(RegisterMarshalledInterfaces(), S_OK);
        for (const wchar_t *pKey : {L"CLSID\\{00000000-1111-2222-3333-444444444444}\\InprocServer32",
                                    L"Interface\\{00000000-1111-2222-3333-555555555555}\\TypeLib"})
        {
            HKEY hKey = nullptr;
            ASSERT_EQ(RegCreateKeyW(HKEY_CLASSES_ROOT, pKey, &hKey), ERROR_SUCCESS);
            RegCloseKey(hKey);
        }
        m_before = DumpKey(HKEY_CLASSES_ROOT, L"");
        ASSERT_FALSE(m_before.empty());
        m_mapper1.script.calls.clear();
        UseMapper2();
    }
    void TearDown() override
    {
        m_classes.reset();
        SetupRegistration::TearDown();
    }

    static constexpr wchar_t kScratch[] = L"Software\\ZANT Tests\\Server\\Classes";
    std::optional<RedirectedRegistryKey> m_classes;
    std::vector<std::wstring> m_before;
};

struct ConversionCase
{
    const char *name;
    HRESULT (*pfnStep)();
};
const ConversionCase kConversionCases[] = {
    {"UnregisterServers", [] { return AMovieDllRegisterServer2(FALSE); }},
    {"RegisterServers", [] { return AMovieDllRegisterServer2(TRUE); }},
    {"RegisterCategory", RegisterProcessorCategory},
    {"RegisterInterfaces", RegisterMarshalledInterfaces},
    {"UnregisterInterfaces", UnregisterMarshalledInterfaces},
};

class ConversionFailingSteps : public ConversionFailing, public testing::WithParamInterface<ConversionCase>
{
};

TEST_P(ConversionFailingSteps, TouchNoKeyAndReportIt) {
    ImportPatch failing("ole32.dll", "StringFromGUID2", reinterpret_cast<void *>(FailingStringFromGUID2));
    ASSERT_TRUE(failing.Applied());

    EXPECT_TRUE(FAILED(GetParam().pfnStep()));

    EXPECT_EQ(DumpKey(HKEY_CLASSES_ROOT, L""), m_before);
    // The mapper is never handed a listing under a name that could not be made.
    for (const std::wstring &call : m_mapper2.script.calls)
        EXPECT_NE(call.rfind(L"RegisterFilter", 0), 0u) << call;
}
INSTANTIATE_TEST_SUITE_P(All, ConversionFailingSteps, testing::ValuesIn(kConversionCases),
                         CaseName<ConversionCase>);
} // namespace
