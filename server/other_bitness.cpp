#include "server/other_bitness.h"

#include <strsafe.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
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

// cch characters and a terminator; empty when there is no room.
std::unique_ptr<WCHAR[]> CopyOf(const WCHAR *pText, size_t cch)
{
    std::unique_ptr<WCHAR[]> copy(new (std::nothrow) WCHAR[cch + 1]);
    if (copy)
    {
        std::memcpy(copy.get(), pText, cch * sizeof(WCHAR));
        copy[cch] = L'\0';
    }
    return copy;
}

// n elements, or none when n is 0; empty when there is no room for them.
template <class T>
bool Allocate(DWORD n, std::unique_ptr<T[]> *pItems)
{
    if (n != 0)
        pItems->reset(new (std::nothrow) T[n]);
    return n == 0 || *pItems;
}

// False when the key could not be read whole, or its copy had no room; pTree is then not to be used.
bool Read(HKEY hKey, RegistryTree *pTree)
{
    DWORD cSubKeys = 0, cchMaxSubKey = 0, cValues = 0, cchMaxValue = 0, cbMaxData = 0;
    if (RegQueryInfoKeyW(hKey, nullptr, nullptr, nullptr, &cSubKeys, &cchMaxSubKey, nullptr, &cValues,
                         &cchMaxValue, &cbMaxData, nullptr, nullptr) != ERROR_SUCCESS)
        return false;
    const DWORD cchBuffer = std::max(cchMaxSubKey, cchMaxValue) + 1;
    std::unique_ptr<WCHAR[]> name;
    if (!Allocate(cchBuffer, &name) || !Allocate(cValues, &pTree->values) ||
        !Allocate(cSubKeys, &pTree->subkeys))
        return false;
    for (DWORD i = 0; i < cValues; ++i)
    {
        RegistryTree::Value &value = pTree->values[i];
        // Room for a byte even where every value is empty.
        if (!Allocate(cbMaxData + 1, &value.data))
            return false;
        DWORD cchName = cchBuffer, cbData = cbMaxData;
        if (RegEnumValueW(hKey, i, name.get(), &cchName, nullptr, &value.type, value.data.get(), &cbData) !=
            ERROR_SUCCESS)
            return false;
        value.name = CopyOf(name.get(), cchName);
        if (!value.name)
            return false;
        value.cbData = cbData;
    }
    pTree->cValues = cValues;
    for (DWORD i = 0; i < cSubKeys; ++i)
    {
        RegistryTree &subkey = pTree->subkeys[i];
        DWORD cchName = cchBuffer;
        if (RegEnumKeyExW(hKey, i, name.get(), &cchName, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            return false;
        subkey.name = CopyOf(name.get(), cchName);
        if (!subkey.name)
            return false;
        HKEY hSubKey = nullptr;
        if (RegOpenKeyExW(hKey, subkey.name.get(), 0, KEY_READ, &hSubKey) != ERROR_SUCCESS)
            return false;
        UniqueRegKey owner(hSubKey);
        if (!Read(owner.Get(), &subkey))
            return false;
    }
    pTree->cSubkeys = cSubKeys;
    return true;
}

void Write(HKEY hParent, const RegistryTree &tree, REGSAM view)
{
    HKEY hKey = nullptr;
    if (RegCreateKeyExW(hParent, tree.name.get(), 0, nullptr, 0, KEY_WRITE | view, nullptr, &hKey, nullptr) !=
        ERROR_SUCCESS)
        return;
    UniqueRegKey key(hKey);
    for (DWORD i = 0; i < tree.cValues; ++i)
    {
        const RegistryTree::Value &value = tree.values[i];
        RegSetValueExW(key.Get(), value.name[0] == L'\0' ? nullptr : value.name.get(), 0, value.type,
                       value.data.get(), value.cbData);
    }
    for (DWORD i = 0; i < tree.cSubkeys; ++i)
        Write(key.Get(), tree.subkeys[i], view);
}
} // namespace

COtherBitnessInterfaces COtherBitnessInterfaces::Take()
{
    COtherBitnessInterfaces taken;
    const REGSAM view = OtherView();
    // Without room for the copy there is nothing to put back; unregistering goes on as before.
    if (view == 0 || !OtherLibraryRegistered() ||
        !Allocate(static_cast<DWORD>(std::size(kLibraryInterfaces)), &taken.m_pKeys))
        return taken;
    taken.m_view = view;
    for (const IID *pIid : kLibraryInterfaces)
    {
        WCHAR keyName[52];
        if (FAILED(GuidKeyName(L"Interface\\", *pIid, keyName)))
            continue;
        HKEY hKey = nullptr;
        if (RegOpenKeyExW(HKEY_CLASSES_ROOT, keyName, 0, KEY_READ | view, &hKey) != ERROR_SUCCESS)
            continue;
        UniqueRegKey key(hKey);
        RegistryTree &tree = taken.m_pKeys[taken.m_cKeys];
        tree.name = CopyOf(keyName, wcslen(keyName));
        // A key read in part is not put back: the next one takes its place.
        if (tree.name && Read(key.Get(), &tree))
            ++taken.m_cKeys;
        else
            tree = RegistryTree{};
    }
    return taken;
}

void COtherBitnessInterfaces::RestoreMissing() const
{
    // Written over whatever is left: the same keys and values again where nothing went.
    for (size_t i = 0; i < m_cKeys; ++i)
        Write(HKEY_CLASSES_ROOT, m_pKeys[i], m_view);
}
