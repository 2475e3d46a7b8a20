/*
 * Turns the calls a filter registration makes on either mapper interface into lines of text, and
 * answers them as a script dictates. Each recording method formats its arguments with Text, Guid
 * and to_wstring and hands the line to MapperScript::Record, which stores it and picks the result.
 * A test sets the failing call before it drives the registration and reads the lines afterwards.
 * Nothing is written to the registry.
 */
#include "tests/server/fake_filter_mapper.h"

#include "tests/server/registry_dump.h"

namespace
{
// Null becomes visible text, because building a wstring from a null pointer is undefined and a
// test must be able to tell null from an empty name.
std::wstring Text(LPCWSTR p)
{
    return p != nullptr ? p : L"(null)";
}

std::wstring Guid(const GUID *p)
{
    return p != nullptr ? GuidString(*p) : L"(null)";
}

template <class I>
HRESULT AnswerSelf(I *self, REFIID riid, void **ppv)
{
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, __uuidof(I)))
    {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    *ppv = self;
    self->AddRef();
    return S_OK;
}
} // namespace

// The line is stored before the result is chosen, so the failing call is itself the last line if
// the caller stops there. The name must match failOn exactly, and every call of that name fails,
// not just the first. An empty failOn matches none of the names used here.
HRESULT MapperScript::Record(const std::wstring &name, const std::wstring &details)
{
    calls.push_back(name + L" " + details);
    return name == failOn ? hrFail : S_OK;
}

STDMETHODIMP CFakeFilterMapper::QueryInterface(REFIID riid, void **ppv)
{
    return AnswerSelf<IFilterMapper>(this, riid, ppv);
}

STDMETHODIMP CFakeFilterMapper::RegisterFilter(CLSID clsid, LPCWSTR Name, DWORD dwMerit)
{
    // Numbers are written in decimal, so a merit of 0x200000 reads 2097152.
    return script.Record(L"RegisterFilter",
                         Guid(&clsid) + L" " + Text(Name) + L" " + std::to_wstring(dwMerit));
}

STDMETHODIMP CFakeFilterMapper::RegisterPin(CLSID Filter, LPCWSTR Name, BOOL bRendered, BOOL bOutput,
                                            BOOL bZero, BOOL bMany, CLSID ConnectsToFilter,
                                            LPCWSTR ConnectsToPin)
{
    // The four flags are joined without spaces in parameter order: an output pin with the other
    // flags off reads 0100.
    return script.Record(L"RegisterPin", Guid(&Filter) + L" " + Text(Name) + L" " +
                                             std::to_wstring(bRendered) + std::to_wstring(bOutput) +
                                             std::to_wstring(bZero) + std::to_wstring(bMany) + L" " +
                                             Guid(&ConnectsToFilter) + L" " + Text(ConnectsToPin));
}

STDMETHODIMP CFakeFilterMapper::RegisterPinType(CLSID clsFilter, LPCWSTR strName, CLSID clsMajorType,
                                                CLSID clsSubType)
{
    return script.Record(L"RegisterPinType", Guid(&clsFilter) + L" " + Text(strName) + L" " +
                                                 Guid(&clsMajorType) + L" " + Guid(&clsSubType));
}

STDMETHODIMP CFakeFilterMapper::UnregisterFilter(CLSID Filter)
{
    return script.Record(L"UnregisterFilter", Guid(&Filter));
}

STDMETHODIMP CFakeFilterMapper2::QueryInterface(REFIID riid, void **ppv)
{
    return AnswerSelf<IFilterMapper2>(this, riid, ppv);
}

STDMETHODIMP CFakeFilterMapper2::CreateCategory(REFCLSID clsidCategory, DWORD dwCategoryMerit,
                                                LPCWSTR Description)
{
    return script.Record(L"CreateCategory", Guid(&clsidCategory) + L" " + std::to_wstring(dwCategoryMerit) +
                                                L" " + Text(Description));
}

STDMETHODIMP CFakeFilterMapper2::UnregisterFilter(const CLSID *pclsidCategory, LPCOLESTR szInstance,
                                                  REFCLSID Filter)
{
    // The category is passed as a pointer, and a null one is recorded as (null), which keeps it
    // apart from a category given explicitly.
    return script.Record(L"UnregisterFilter",
                         Guid(pclsidCategory) + L" " + Text(szInstance) + L" " + Guid(&Filter));
}

STDMETHODIMP CFakeFilterMapper2::RegisterFilter(REFCLSID clsidFilter, LPCWSTR Name, IMoniker **ppMoniker,
                                                const CLSID *pclsidCategory, LPCOLESTR szInstance,
                                                const REGFILTER2 *prf2)
{
    // Only the address is kept, so a test can tell whether the caller's own array was passed on.
    // It may be dereferenced only while that array lives.
    pLastPins = prf2 != nullptr ? prf2->rgPins : nullptr;
    // Version, merit and pin count are listed in that order, so version 1 with merit 0x200000 and
    // two pins ends the line with 1 2097152 2.
    std::wstring filter = prf2 == nullptr
                              ? L"(null)"
                              : std::to_wstring(prf2->dwVersion) + L" " + std::to_wstring(prf2->dwMerit) +
                                    L" " + std::to_wstring(prf2->cPins);
    // No moniker is ever made. The caller gets null even when the call succeeds, so it must check
    // before releasing.
    if (ppMoniker != nullptr)
        *ppMoniker = nullptr;
    return script.Record(L"RegisterFilter", Guid(&clsidFilter) + L" " + Text(Name) + L" " +
                                                (ppMoniker != nullptr ? L"moniker" : L"nomoniker") + L" " +
                                                Guid(pclsidCategory) + L" " + Text(szInstance) + L" " +
                                                filter);
}
