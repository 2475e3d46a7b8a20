#include "server/other_bitness.h"

#include <strsafe.h>

#include <algorithm>
#include <iterator>
#include <new>

#include "baseclasses/dll_setup.h"
#include "baseclasses/unique_handle.h"
#include "include/zntguids.h"
#include "zntcallback.h"

namespace
{
const IID *const kLibraryInterfaces[] = {&IID_IZNTUserCallback, &IID_IZNTCallback1, &IID_IZNTCallback,
                                         &IID_IZNXCommon1, &IID_IZNXCommon};

// The registry view of the other bitness, or 0 when the system has none.
REGSAM OtherView()
{
    if constexpr (sizeof(void *) == 8)
    {
        return KEY_WOW64_32KEY;
    }
    else
    {
        BOOL bWow64 = FALSE;
        return IsWow64Process(GetCurrentProcess(), &bWow64) && bWow64 ? KEY_WOW64_64KEY : 0;
    }
}

bool OtherLibraryRegistered()
{
    WCHAR keyName[80];
    if (FAILED(GuidKeyName(L"TypeLib\\", LIBID_ZNTCallbackLib, keyName)) ||
        FAILED(StringCchCatW(keyName, std::size(keyName),
                             kOwnSysKind == SYS_WIN64 ? L"\\1.0\\0\\win32" : L"\\1.0\\0\\win64")))
        return false;
    HKEY hKey = nullptr;
    const bool bRegistered = RegOpenKeyExW(HKEY_CLASSES_ROOT, keyName, 0, KEY_READ, &hKey) == ERROR_SUCCESS;
    UniqueRegKey key(hKey);
    return bRegistered;
}

bool Read(HKEY hKey, RegistryTree *pTree)
{
    DWORD cSubKeys = 0, cchMaxSubKey = 0, cValues = 0, cchMaxValue = 0, cbMaxData = 0;
    if (RegQueryInfoKeyW(hKey, nullptr, nullptr, nullptr, &cSubKeys, &cchMaxSubKey, nullptr, &cValues,
                         &cchMaxValue, &cbMaxData, nullptr, nullptr) != ERROR_SUCCESS)
        return false;
    std::vector<WCHAR> name(std::max(cchMaxSubKey, cchMaxValue) + 1);
    for (DWORD i = 0; i < cValues; ++i)
    {
        RegistryTree::Value value;
        value.data.resize(cbMaxData);
        DWORD cchName = static_cast<DWORD>(name.size()), cbData = cbMaxData;
        if (RegEnumValueW(hKey, i, name.data(), &cchName, nullptr, &value.type, value.data.data(), &cbData) !=
            ERROR_SUCCESS)
            return false;
        value.name.assign(name.data(), cchName);
        value.data.resize(cbData);
        pTree->values.push_back(std::move(value));
    }
    for (DWORD i = 0; i < cSubKeys; ++i)
    {
        DWORD cchName = static_cast<DWORD>(name.size());
        if (RegEnumKeyExW(hKey, i, name.data(), &cchName, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            return false;
        RegistryTree subkey;
        subkey.name.assign(name.data(), cchName);
        HKEY hSubKey = nullptr;
        if (RegOpenKeyExW(hKey, subkey.name.c_str(), 0, KEY_READ, &hSubKey) != ERROR_SUCCESS)
            return false;
        UniqueRegKey owner(hSubKey);
        if (!Read(owner.Get(), &subkey))
            return false;
        pTree->subkeys.push_back(std::move(subkey));
    }
    return true;
}

void Write(HKEY hParent, const RegistryTree &tree, REGSAM view)
{
    HKEY hKey = nullptr;
    if (RegCreateKeyExW(hParent, tree.name.c_str(), 0, nullptr, 0, KEY_WRITE | view, nullptr, &hKey,
                        nullptr) != ERROR_SUCCESS)
        return;
    UniqueRegKey key(hKey);
    for (const RegistryTree::Value &value : tree.values)
        RegSetValueExW(key.Get(), value.name.empty() ? nullptr : value.name.c_str(), 0, value.type,
                       value.data.data(), static_cast<DWORD>(value.data.size()));
    for (const RegistryTree &subkey : tree.subkeys)
        Write(key.Get(), subkey, view);
}
} // namespace

COtherBitnessInterfaces COtherBitnessInterfaces::Take()
{
    COtherBitnessInterfaces taken;
    const REGSAM view = OtherView();
    if (view == 0 || !OtherLibraryRegistered())
        return taken;
    taken.m_view = view;
    try
    {
        for (const IID *pIid : kLibraryInterfaces)
        {
            WCHAR keyName[52];
            if (FAILED(GuidKeyName(L"Interface\\", *pIid, keyName)))
                continue;
            HKEY hKey = nullptr;
            if (RegOpenKeyExW(HKEY_CLASSES_ROOT, keyName, 0, KEY_READ | view, &hKey) != ERROR_SUCCESS)
                continue;
            UniqueRegKey key(hKey);
            RegistryTree tree;
            tree.name = keyName;
            if (Read(key.Get(), &tree))
                taken.m_keys.push_back(std::move(tree));
        }
    }
    catch (const std::bad_alloc &)
    {
        // Without the copy there is nothing to put back; unregistering goes on as before.
        taken.m_keys.clear();
    }
    return taken;
}

void COtherBitnessInterfaces::RestoreMissing() const
{
    // Written over whatever is left: the same keys and values again where nothing went.
    for (const RegistryTree &tree : m_keys)
        Write(HKEY_CLASSES_ROOT, tree, m_view);
}
