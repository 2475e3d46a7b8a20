/*
 * Looks up one class in a DirectShow filter category through the system device enumerator.
 * FindInCategory walks the category's monikers, reads each one's property bag and returns a filled
 * entry for the first whose CLSID matches. The helpers turn a missing or wrongly typed property
 * into an empty result, so a poor entry does not end the search.
 */
#include "tests/server/device_listing.h"

#include <dshow.h>

#include "baseclasses/comptr.h"
#include "baseclasses/unique_handle.h"

namespace
{
std::optional<std::wstring> ReadBagString(IPropertyBag *pBag, const wchar_t *pName)
{
    UniqueVariant value;
    if (FAILED(pBag->Read(pName, value.Put(), nullptr)) || V_VT(value.Get()) != VT_BSTR)
        return std::nullopt;
    return std::wstring(V_BSTR(value.Get()));
}

std::optional<DWORD> ReadBagDword(IPropertyBag *pBag, const wchar_t *pName)
{
    UniqueVariant value;
    if (FAILED(pBag->Read(pName, value.Put(), nullptr)))
        return std::nullopt;
    // Both types share the same 32 bits of the variant's union, so reading the signed member and
    // casting gives the right value for either.
    if (V_VT(value.Get()) == VT_I4 || V_VT(value.Get()) == VT_UI4)
        return static_cast<DWORD>(V_I4(value.Get()));
    return std::nullopt;
}

std::wstring DisplayName(IMoniker *pMoniker)
{
    LPOLESTR pName = nullptr;
    if (FAILED(pMoniker->GetDisplayName(nullptr, nullptr, &pName)) || pName == nullptr)
        return L"";
    // The name is copied first because the caller must free the COM-allocated string.
    std::wstring name(pName);
    CoTaskMemFree(pName);
    return name;
}
} // namespace

std::optional<CategoryEntry> FindInCategory(REFCLSID category, REFCLSID clsid)
{
    ComPtr<ICreateDevEnum> devEnum;
    if (FAILED(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                                devEnum.PutVoid())))
        return std::nullopt;
    ComPtr<IEnumMoniker> monikers;
    // S_FALSE: the category is empty or does not exist.
    if (devEnum->CreateClassEnumerator(category, monikers.Put(), 0) != S_OK)
        return std::nullopt;
    // A GUID in braces takes 38 characters, plus the terminator.
    wchar_t wanted[39];
    StringFromGUID2(clsid, wanted, 39);
    ComPtr<IMoniker> moniker;
    while (monikers->Next(1, moniker.Put(), nullptr) == S_OK)
    {
        ComPtr<IPropertyBag> bag;
        if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.PutVoid())))
            continue;
        const std::optional<std::wstring> entryClsid = ReadBagString(bag.Get(), L"CLSID");
        if (!entryClsid || lstrcmpiW(entryClsid->c_str(), wanted) != 0)
            continue;
        CategoryEntry entry;
        entry.friendlyName = ReadBagString(bag.Get(), L"FriendlyName").value_or(L"");
        entry.merit = ReadBagDword(bag.Get(), L"Merit");
        const std::wstring display = DisplayName(moniker.Get());
        // Without a backslash find_last_of returns npos, and npos + 1 wraps to 0, so the whole
        // name is kept.
        entry.instance = display.substr(display.find_last_of(L'\\') + 1);
        return entry;
    }
    return std::nullopt;
}
