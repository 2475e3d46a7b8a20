// DllRegisterServer and DllUnregisterServer of the built module against the program's Wine
// registry: the state they leave, what unregistration removes, the type library message of a module
// without its library, a registering thread without COM, and late-bound calls on a machine where
// the library is not registered. Each test leaves the module registered, as the prefix had it.
#include <gtest/gtest.h>
#include <dshow.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "baseclasses/comptr.h"
#include "baseclasses/module.h"
#include "baseclasses/unique_handle.h"
#include "harness/loaded_module.h"
#include "harness/module_path.h"
#include "include/zntguids.h"
#include "tests/support/test_callback.h"
#include "tests/server/device_listing.h"
#include "tests/server/message_box_recorder.h"
#include "tests/server/module_copy.h"
#include "tests/server/other_bitness_keys.h"
#include "tests/server/registry_dump.h"

namespace
{
// Key paths in these tests are relative to HKEY_CLASSES_ROOT.
const std::wstring kFilterKey = L"CLSID\\" + GuidString(CLSID_ZNTCallback);
const wchar_t kFilterName[] = L"ZANT Video Callback Filter (2.0)";
const std::wstring kAboutKey = L"CLSID\\" + GuidString(CLSID_ZNTAboutPage);

// Every key registration touches, whatever the platform services write beneath them.
std::vector<std::wstring> RegistrationState()
{
    // The class keys come first, then the category entries, the mapper's Filter key, the type
    // library and the interfaces. A key that registration starts to write must be added here, or
    // the comparisons of states will not see it.
    const std::wstring roots[] = {
        kFilterKey,
        kAboutKey,
        L"CLSID\\" + GuidString(CLSID_LegacyAmFilterCategory) + L"\\Instance\\" +
            GuidString(CLSID_ZNTCallback),
        L"CLSID\\" + GuidString(CLSID_ZANXVideoProcessorsCategory),
        L"CLSID\\" + GuidString(CLSID_ActiveMovieCategories) + L"\\Instance\\" +
            GuidString(CLSID_ZANXVideoProcessorsCategory),
        L"Filter\\" + GuidString(CLSID_ZNTCallback),
        L"TypeLib\\" + GuidString(LIBID_ZNTCallbackLib),
        L"Interface\\" + GuidString(IID_IZNTUserCallback),
        L"Interface\\" + GuidString(IID_IZNTCallback1),
        L"Interface\\" + GuidString(IID_IZNTCallback),
        L"Interface\\" + GuidString(IID_IZNXCommon1),
        L"Interface\\" + GuidString(IID_IZNXCommon),
    };
    std::vector<std::wstring> state;
    for (const std::wstring &root : roots)
    {
        // The heading keeps equal lines under different roots apart, so a value that moved from
        // one key to another changes the state.
        state.push_back(L"[" + root + L"]");
        for (const std::wstring &line : DumpKey(HKEY_CLASSES_ROOT, root))
            state.push_back(line);
    }
    return state;
}

// The library's registration of the process's own bitness.
const std::wstring kOwnSysKindKey = sizeof(void *) == 8 ? L"win64" : L"win32";

// The library is really loaded, not just looked up: an entry that leads to a file that cannot be
// loaded counts as not registered.
bool TypeLibraryRegistered()
{
    ComPtr<ITypeLib> typeLib;
    return SUCCEEDED(LoadRegTypeLib(LIBID_ZNTCallbackLib, 1, 0, 0, typeLib.Put()));
}

// Converts to the ANSI code page, because the recorded message box texts are narrow strings. The
// buffer holds 520 bytes, terminator included.
std::string Narrow(const std::wstring &text)
{
    char buffer[MAX_PATH * 2] = "";
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, buffer, sizeof(buffer), nullptr, nullptr);
    return buffer;
}

// Returns the id of a name, or the failure code in its place. Failure codes are negative, so they
// cannot be mistaken for the small positive ids expected here, and a failed comparison prints the
// code.
DISPID IdOf(IDispatch *pDispatch, const wchar_t *pName)
{
    LPOLESTR names[] = {const_cast<LPOLESTR>(pName)};
    // An arbitrary start value, so that a call that succeeds without writing an id does not look
    // right by chance.
    DISPID id = 12345;
    const HRESULT hr = pDispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    return SUCCEEDED(hr) ? id : hr;
}

// The interfaces the type library leaves without a proxy, which registration gives to the
// universal marshaller.
struct CustomInterface
{
    const IID *piid;
    const wchar_t *pName;
};
// The tests of registration, of unregistration and of the module without a library all walk this
// table, so an interface added here is covered by each of them.
const CustomInterface kCustomInterfaces[] = {
    {&IID_IZNTUserCallback, L"IZNTUserCallback"},
    {&IID_IZNXCommon, L"IZNXCommon"},
    {&IID_IZNXCommon1, L"IZNXCommon1"},
};
// This marshaller builds proxies from type information, which is why an interface key that names
// it also needs a TypeLib subkey.
const wchar_t kUniversalMarshaller[] = L"{00020424-0000-0000-C000-000000000046}";

std::wstring InterfaceKey(REFIID riid)
{
    return L"Interface\\" + GuidString(riid);
}

// A REG_SZ line of DumpKey: the data as stored, terminator included.
std::wstring SzLine(const std::wstring &key, const std::wstring &name, const std::wstring &data)
{
    // For example, the key \TypeLib, the name Version and the data 1.0 give \TypeLib|Version|1|1.0
    // and a closing null character, REG_SZ being 1. Without that null the line would not equal the
    // dumped one.
    return key + L"|" + name + L"|" + std::to_wstring(REG_SZ) + L"|" + data + L'\0';
}

// Creates the key when it is absent. A null name writes the key's default value.
void SetString(const std::wstring &key, const wchar_t *pName, const std::wstring &data)
{
    HKEY hKey = nullptr;
    ASSERT_EQ(
        RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &hKey, nullptr),
        ERROR_SUCCESS);
    // The size is in bytes and includes the terminator: "38" is stored as (2 + 1) * 2 = 6 bytes.
    EXPECT_EQ(RegSetValueExW(hKey, pName, 0, REG_SZ, reinterpret_cast<const BYTE *>(data.c_str()),
                             static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    RegCloseKey(hKey);
}

// Five 60-character levels: a path longer than MAX_PATH.
std::vector<std::wstring> LongPathLevels()
{
    // The levels add up to 13 + 5 * 60 = 313 characters before any separator, already beyond
    // MAX_PATH (260), while each single name stays well below the file system's limit of 255.
    std::vector<std::wstring> levels{L"znt-long-path"};
    for (wchar_t level = L'a'; level < L'f'; ++level)
        levels.push_back(std::wstring(60, level));
    return levels;
}

using DllRegistration = RegisteredModuleTest<>;

TEST_F(DllRegistration, RegisteringTwiceLeavesTheStateOfOnce) {
    MessageBoxRecorder boxes;
    // Starting from an unregistered state makes the first snapshot the result of one registration
    // alone, not of whatever was there before.
    ASSERT_EQ(m_module.UnregisterServer(), S_OK);
    ASSERT_EQ(m_module.RegisterServer(), S_OK);
    const std::vector<std::wstring> once = RegistrationState();
    ASSERT_EQ(m_module.RegisterServer(), S_OK);
    // The snapshots are compared line by line, so a value that was appended, doubled or rewritten
    // differently by the second call shows up.
    EXPECT_EQ(RegistrationState(), once);
    EXPECT_TRUE(boxes.Boxes().empty());

    // A value that is absent turns into the text "missing", so the check fails with a readable
    // message instead of reading an empty optional. A null value name stands for the key's default
    // value.
    EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, kFilterKey, nullptr).value_or(L"missing"), kFilterName);
    EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, kFilterKey + L"\\InprocServer32", nullptr).value_or(L"missing"),
              m_module.Path());
    EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, kFilterKey + L"\\InprocServer32", L"ThreadingModel")
                  .value_or(L"missing"),
              L"Both");
    EXPECT_TRUE(FindInCategory(CLSID_LegacyAmFilterCategory, CLSID_ZNTCallback).has_value());
    EXPECT_TRUE(FindInCategory(CLSID_ZANXVideoProcessorsCategory, CLSID_ZNTCallback).has_value());
    EXPECT_TRUE(TypeLibraryRegistered());

    EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, kAboutKey, nullptr).value_or(L"missing"),
              L"About ZANT Video Callback Filter (2.0)");
    EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, kAboutKey + L"\\InprocServer32", nullptr).value_or(L"missing"),
              m_module.Path());
    EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, kAboutKey + L"\\InprocServer32", L"ThreadingModel")
                  .value_or(L"missing"),
              L"Both");
}

TEST_F(DllRegistration, UnregisteringRemovesEverythingItAdded) {
    MessageBoxRecorder boxes;
    ASSERT_EQ(m_module.RegisterServer(), S_OK);
    HKEY hKey = nullptr;
    // Subkeys that registration did not write are planted below both class keys. RegDeleteKey
    // refuses a key that has subkeys, so unregistration must remove the whole tree for the checks
    // below to hold.
    ASSERT_EQ(RegCreateKeyW(HKEY_CLASSES_ROOT, (kFilterKey + L"\\Added\\By\\Someone").c_str(), &hKey),
              ERROR_SUCCESS);
    RegCloseKey(hKey);
    ASSERT_EQ(RegCreateKeyW(HKEY_CLASSES_ROOT, (kAboutKey + L"\\Added\\Too").c_str(), &hKey), ERROR_SUCCESS);
    RegCloseKey(hKey);

    EXPECT_EQ(m_module.UnregisterServer(), S_OK);
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, kFilterKey));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, kAboutKey));
    EXPECT_FALSE(FindInCategory(CLSID_LegacyAmFilterCategory, CLSID_ZNTCallback).has_value());
    EXPECT_FALSE(FindInCategory(CLSID_ZANXVideoProcessorsCategory, CLSID_ZNTCallback).has_value());
    EXPECT_FALSE(TypeLibraryRegistered());
    // This interface stands for those that the type library's own registration writes; the loop
    // below covers the ones that the module adds by itself.
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, L"Interface\\" + GuidString(IID_IZNTCallback)));
    for (const CustomInterface &custom : kCustomInterfaces)
        EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, InterfaceKey(*custom.piid))) << custom.pName;
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(DllRegistration, UnregisteringWhatIsNotRegisteredSucceedsQuietly) {
    MessageBoxRecorder boxes;
    ASSERT_EQ(m_module.UnregisterServer(), S_OK);
    // Taken after the first unregistration, so that the second one can be shown to change nothing.
    const std::vector<std::wstring> unregistered = RegistrationState();
    EXPECT_EQ(m_module.UnregisterServer(), S_OK);
    EXPECT_EQ(RegistrationState(), unregistered);
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(DllRegistration, ModuleWithoutItsTypeLibraryRegistersTheRestAndSaysSo) {
    // A second build of the module, loaded beside the regular one, which stays loaded to restore
    // the registration.
    LoadedModule copy(L"ZNTCalBk2NoTypeLib.dll");
    ASSERT_TRUE(copy.Loaded());
    // The regular module's library entries must go first; otherwise TypeLibraryRegistered would
    // find them and hide that the copy added none.
    ASSERT_EQ(m_module.UnregisterServer(), S_OK);
    MessageBoxRecorder boxes;
    // The missing library is reported to the user but does not fail the call, and everything else
    // is still registered.
    EXPECT_EQ(copy.RegisterServer(), S_OK);

    ASSERT_EQ(boxes.Boxes().size(), 1u);
    const RecordedMessageBox &box = boxes.Boxes()[0];
    EXPECT_EQ(box.caption, "Error");
    EXPECT_EQ(box.text, "Failed to register type library: " + Narrow(copy.Path()));
    EXPECT_TRUE(box.okOnly);
    EXPECT_FALSE(box.owned);
    // The path under the key must be the copy's, which shows that these entries come from this
    // call and not from the regular module.
    EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, kFilterKey + L"\\InprocServer32", nullptr).value_or(L"missing"),
              copy.Path());
    EXPECT_TRUE(FindInCategory(CLSID_LegacyAmFilterCategory, CLSID_ZNTCallback).has_value());
    EXPECT_TRUE(FindInCategory(CLSID_ZANXVideoProcessorsCategory, CLSID_ZNTCallback).has_value());
    EXPECT_FALSE(TypeLibraryRegistered());
    // No proxies that would name a library nobody registered.
    for (const CustomInterface &custom : kCustomInterfaces)
        EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, InterfaceKey(*custom.piid))) << custom.pName;
}

// The server keys take paths of up to 259 characters; the type library is read from the module
// itself at any path up to 519: registered, or where the platform cannot load it, named whole.
TEST_F(DllRegistration, ModuleBeyondMaxPathNamesItsWholePathForTheTypeLibrary) {
    ASSERT_EQ(m_module.UnregisterServer(), S_OK);
    ModuleCopy copy(LongPathLevels());
    ASSERT_TRUE(copy.Loaded());
    // The two length checks guard the premise: a shorter path would not reach the limit of the
    // server keys, and a longer one would also exceed what the type library step accepts.
    ASSERT_GT(copy.Path().size(), static_cast<size_t>(MAX_PATH));
    ASSERT_LT(copy.Path().size(), static_cast<size_t>(kMaxModulePathChars));
    MessageBoxRecorder boxes;
    // The path does not fit the buffer for the server keys, so the call fails with that error and
    // writes no filter key. The type library is still attempted, as the checks below show.
    EXPECT_EQ(copy.RegisterServer(), HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER));

    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, kFilterKey));
    // Either outcome is accepted, depending on whether the platform can load a library from so
    // long a path: no box and a registered library, or exactly one box whose text holds the path
    // uncut.
    if (boxes.Boxes().empty())
        EXPECT_TRUE(TypeLibraryRegistered());
    else
    {
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text, "Failed to register type library: " + Narrow(copy.Path()));
    }
}

TEST_F(DllRegistration, ThreadWithoutComRegistersAllButTheCategory) {
    ASSERT_EQ(m_module.UnregisterServer(), S_OK);
    // Start values that the checks below reject, so a thread that never reached its assignments
    // cannot pass.
    HRESULT hr = E_FAIL;
    size_t cBoxes = 99;
    std::thread registering([&] {
        // The recorder lives on the registering thread for the length of the call, and its count
        // is copied out before it is destroyed.
        MessageBoxRecorder boxes;
        hr = m_module.RegisterServer();
        cBoxes = boxes.Boxes().size();
    });
    // The thread must have ended before hr and cBoxes are read; nothing else orders its writes
    // before these reads.
    registering.join();

    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(cBoxes, 0u);
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, kFilterKey));
    EXPECT_TRUE(FindInCategory(CLSID_LegacyAmFilterCategory, CLSID_ZNTCallback).has_value());
    // Only the listing in the module's own category is lost, and it is lost silently: the result
    // is still S_OK and no box appears.
    EXPECT_FALSE(FindInCategory(CLSID_ZANXVideoProcessorsCategory, CLSID_ZNTCallback).has_value());
    EXPECT_TRUE(TypeLibraryRegistered());
}

TEST_F(DllRegistration, LateBoundCallsNeedNoRegisteredLibrary) {
    ASSERT_EQ(m_module.UnregisterServer(), S_OK);
    // Confirms the premise: with the library still registered, the calls below could succeed
    // through the registry and prove nothing.
    ASSERT_FALSE(TypeLibraryRegistered());
    auto callback = CTestCallback::Create();
    ASSERT_TRUE(callback);
    {
        ComPtr<IClassFactory> factory;
        // The factory is taken from the module directly, because with the class unregistered
        // CoCreateInstance could not find it.
        ASSERT_EQ(m_module.GetClassObject(CLSID_ZNTCallback, IID_IClassFactory, factory.PutVoid()), S_OK);
        ComPtr<IZNTCallback> filter;
        ASSERT_EQ(factory->CreateInstance(nullptr, IID_IZNTCallback, filter.PutVoid()), S_OK);
        // The dual interface is the client's IDispatch; the filter answers no IDispatch of its own.
        IDispatch *const pDispatch = filter.Get();

        UINT count = 0;
        EXPECT_EQ(pDispatch->GetTypeInfoCount(&count), S_OK);
        EXPECT_EQ(count, 1u);
        // Filled with a non-null value to show that the failing call clears it. With a count of 1
        // the only valid index is 0, so index 1 must be refused.
        ITypeInfo *pInfo = reinterpret_cast<ITypeInfo *>(0x5A5A5A5A);
        EXPECT_EQ(pDispatch->GetTypeInfo(1, 0, &pInfo), TYPE_E_ELEMENTNOTFOUND);
        EXPECT_EQ(pInfo, nullptr);
        // These ids are the ones passed to Invoke below: 4 to read the position and 1 to set the
        // callback.
        EXPECT_EQ(IdOf(pDispatch, L"CurrentPosition"), 4);
        EXPECT_EQ(IdOf(pDispatch, L"ReceiveProcObj"), 1);

        DISPPARAMS none = {};
        UniqueVariant result;
        // The interface argument of Invoke is reserved and must be IID_NULL. The same call with
        // IID_NULL follows and succeeds, so the refusal is due to that argument alone.
        EXPECT_EQ(pDispatch->Invoke(4, IID_IZNTCallback, 0, DISPATCH_PROPERTYGET, &none, result.Put(),
                                    nullptr, nullptr),
                  DISP_E_UNKNOWNINTERFACE);
        ASSERT_EQ(
            pDispatch->Invoke(4, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, result.Put(), nullptr, nullptr),
            S_OK);
        EXPECT_EQ(V_VT(result.Get()), VT_R8);
        // The filter has just been made and has received no frame, so its position is still zero.
        EXPECT_EQ(V_R8(result.Get()), 0.0);

        VARIANT arg;
        VariantInit(&arg);
        V_VT(&arg) = VT_UNKNOWN;
        // The variant only borrows the pointer: no reference is added and the variant is never
        // cleared. The counts checked below therefore show only what the filter itself holds.
        V_UNKNOWN(&arg) = callback.Get();
        // A property put must pass its new value as a named argument with this id. The DISPPARAMS
        // below thus counts one argument, of which one is named.
        DISPID named = DISPID_PROPERTYPUT;
        DISPPARAMS put = {&arg, &named, 1, 1};
        ASSERT_EQ(pDispatch->Invoke(1, IID_NULL, 0, DISPATCH_PROPERTYPUT, &put, nullptr, nullptr, nullptr),
                  S_OK);
        EXPECT_GT(callback->References(), 1);   // the filter keeps the callback
    }
    EXPECT_EQ(callback->References(), 1);      // and gives it back with itself
    // With the scope closed, nothing made by the late-bound calls may still keep the module in
    // use.
    EXPECT_EQ(m_module.CanUnloadNow(), S_OK);
}
// Each: its name, the universal marshaller and the library, all strings, and nothing more.
TEST_F(DllRegistration, CustomInterfacesGetTheTypeLibraryMarshaller) {
    MessageBoxRecorder boxes;
    // A clean start, so that entries left by an earlier registration cannot be taken for ones that
    // this call writes.
    ASSERT_EQ(m_module.UnregisterServer(), S_OK);
    ASSERT_EQ(m_module.RegisterServer(), S_OK);
    for (const CustomInterface &custom : kCustomInterfaces)
    {
        std::vector<std::wstring> expected = {
            L"|",
            SzLine(L"", L"", custom.pName),
            L"\\ProxyStubClsid32|",
            SzLine(L"\\ProxyStubClsid32", L"", kUniversalMarshaller),
            L"\\TypeLib|",
            SzLine(L"\\TypeLib", L"", GuidString(LIBID_ZNTCallbackLib)),
            SzLine(L"\\TypeLib", L"Version", L"1.0"),
        };
        // The lines above are grouped by key for reading, while the dump is compared in sorted
        // order. The backslash sorts before the bar, so the lines of the subkeys move ahead of
        // those of the interface key itself.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(DumpKey(HKEY_CLASSES_ROOT, InterfaceKey(*custom.piid)), expected) << custom.pName;
    }
}

// What another registration wrote beside ours, or over ours, stays; only our own entries go.
TEST_F(DllRegistration, UnregisteringLeavesInterfaceEntriesOfOthers) {
    const std::wstring callbackKey = InterfaceKey(IID_IZNTUserCallback);
    const std::wstring commonKey = InterfaceKey(IID_IZNXCommon);
    const std::wstring oldCommonKey = InterfaceKey(IID_IZNXCommon1);
    const std::wstring otherProxy = GuidString(CLSID_LegacyAmFilterCategory);   // any other CLSID
    // Our entries come first and the foreign ones are then written beside or over them, so
    // unregistration meets a mixture.
    ASSERT_EQ(m_module.RegisterServer(), S_OK);
    // Three cases follow: one interface gets another proxy, one an additional value, and one a
    // TypeLib entry of another version.
    SetString(callbackKey + L"\\ProxyStubClsid32", nullptr, otherProxy);
    SetString(commonKey, L"NumMethods", L"38");
    SetString(oldCommonKey + L"\\TypeLib", L"Version", L"2.0");

    EXPECT_EQ(m_module.UnregisterServer(), S_OK);
    EXPECT_EQ(
        ReadString(HKEY_CLASSES_ROOT, callbackKey + L"\\ProxyStubClsid32", nullptr).value_or(L"missing"),
        otherProxy);
    // The two subkeys are judged separately: the foreign proxy stays, while the untouched TypeLib
    // beside it still goes.
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, callbackKey + L"\\TypeLib"));
    EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, commonKey, L"NumMethods").value_or(L"missing"), L"38");
    // The additional value keeps the interface key alive, and its name stays with it; only the two
    // subkeys that we wrote are removed.
    EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, commonKey, nullptr).value_or(L"missing"), L"IZNXCommon");
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, commonKey + L"\\ProxyStubClsid32"));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, commonKey + L"\\TypeLib"));
    // The version 2.0 no longer matches ours, so this TypeLib subkey counts as someone else's and
    // stays, while our proxy entry goes.
    EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, oldCommonKey + L"\\TypeLib", L"Version").value_or(L"missing"),
              L"2.0");
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, oldCommonKey + L"\\ProxyStubClsid32"));

    // The foreign entries survive unregistration by design, so the test has to remove them itself
    // or they would reach later tests.
    for (const std::wstring &key : {callbackKey, commonKey, oldCommonKey})
        RegDeleteTreeW(HKEY_CLASSES_ROOT, key.c_str());
}

// The module of the other bitness, registered in the other registry view, keeps what it uses there
// when this one is unregistered: the library's entry of its system kind, and the Interface keys of
// the dual interfaces, which the platform's UnRegisterTypeLib may take from both views (Wine's does).
TEST_F(DllRegistration, UnregisteringLeavesTheOtherBitnessItsInterfaces) {
    if (OtherBitnessView() == 0)
        GTEST_SKIP() << "a 32-bit system has no registry view of the other bitness";
    ASSERT_EQ(m_module.RegisterServer(), S_OK);
    const OtherBitnessKeys other;
    // Checked before unregistration too, so that an empty list afterwards means the keys were
    // spared and not that the check finds nothing.
    ASSERT_EQ(other.Missing(), std::vector<std::wstring>{});

    EXPECT_EQ(m_module.UnregisterServer(), S_OK);
    // Our own system kind must be gone from the library's key; without this check, an
    // unregistration that did nothing would pass.
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT,
                           L"TypeLib\\" + GuidString(LIBID_ZNTCallbackLib) + L"\\1.0\\0\\" + kOwnSysKindKey));
    EXPECT_EQ(other.Missing(), std::vector<std::wstring>{});
}

// COM and the type library get the module's real path, read wide: with that path written as ANSI
// text, the folder's characters become '?', COM finds no file and the library does not load.
TEST_F(DllRegistration, ModuleInAFolderTheAnsiCodePageCannotSpellRegistersItsRealPath) {
    ModuleCopy copy({kCjkFolder});
    // A reason is returned when the folder does not set up the case on this system. The skip comes
    // before the checks on the copy, so an unsuitable system is not reported as a failure.
    const std::string skip = WhyNotUnspellable(copy);
    if (!skip.empty())
        GTEST_SKIP() << skip;
    ASSERT_TRUE(copy.Loaded());
    // The regular module's path must be gone from the registry, so that every path read below was
    // written by the copy.
    ASSERT_EQ(m_module.UnregisterServer(), S_OK);
    MessageBoxRecorder boxes;
    ASSERT_EQ(copy.RegisterServer(), S_OK);
    EXPECT_TRUE(boxes.Boxes().empty());

    for (const std::wstring &key : {kFilterKey, kAboutKey})
    {
        EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, key + L"\\InprocServer32", nullptr).value_or(L"missing"),
                  copy.Path());
    }
    // The library's path is the default value below its version (1.0), its language (0) and the
    // system kind.
    EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT,
                         L"TypeLib\\" + GuidString(LIBID_ZNTCallbackLib) + L"\\1.0\\0\\" + kOwnSysKindKey,
                         nullptr)
                  .value_or(L"missing"),
              copy.Path());
    {
        // This scope releases the filter and the page before COM is asked to free libraries; a
        // live object would make the module refuse.
        ComPtr<IZNTCallback> filter;
        ASSERT_EQ(CoCreateInstance(CLSID_ZNTCallback, nullptr, CLSCTX_INPROC_SERVER, IID_IZNTCallback,
                                   filter.PutVoid()),
                  S_OK);
        // Activation through the registry must end in the copy's own file and not in the regular
        // module, which has the same class and is also loaded.
        EXPECT_EQ(ModulePathOfObject(filter.Get()), copy.Path());
        // Its IDispatch loads the library from the module's own file.
        EXPECT_EQ(IdOf(filter.Get(), L"CurrentFramePosition"), 5);
        ComPtr<IUnknown> page;
        EXPECT_EQ(
            CoCreateInstance(CLSID_ZNTAboutPage, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, page.PutVoid()),
            S_OK);
    }
    CoFreeUnusedLibraries();

    // The copy takes back its own registration, which must work with this path as well and leave
    // neither class key nor library behind.
    EXPECT_EQ(copy.UnregisterServer(), S_OK);
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, kFilterKey));
    EXPECT_FALSE(TypeLibraryRegistered());
    EXPECT_TRUE(boxes.Boxes().empty());
}
} // namespace
