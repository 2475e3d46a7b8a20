// Filter mappers that record every call as a line of text and fail the call named in failOn, so that
// tests see the exact sequence registration drives through either mapper interface.
#pragma once

#include <strmif.h>

#include <string>
#include <vector>

// State and behaviour that both fakes share, kept public in each so that a test can set the
// failure and read the results directly.
struct MapperScript
{
    std::wstring failOn;     // the name of the call that answers hrFail ("" for none)
    // Used only when a call's name equals failOn; the other recorded calls answer S_OK.
    HRESULT hrFail = E_FAIL;
    // One line per recorded call, oldest first: the method's name, a space, then its arguments.
    std::vector<std::wstring> calls;
    // Starts at zero because the test owns the fake and holds no counted reference. A zero after
    // the registration means that each reference taken was given back.
    LONG cRef = 0;

    HRESULT Record(const std::wstring &name, const std::wstring &details);
};

// The fake for the older mapper interface, where a filter, its pins and their types are registered
// by separate calls, so one registration gives several lines.
class CFakeFilterMapper : public IFilterMapper
{
public:
    MapperScript script;

    STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override { return ++script.cRef; }
    // Reaching zero deletes nothing, so the fake can be a local variable and be examined after its
    // last release. The count is a plain integer, which limits the fake to one thread at a time.
    STDMETHODIMP_(ULONG) Release() override { return --script.cRef; }

    STDMETHODIMP RegisterFilter(CLSID clsid, LPCWSTR Name, DWORD dwMerit) override;
    // The methods that answer E_NOTIMPL are not recorded, so a caller that uses one sees a failure
    // while the script shows no line for it.
    STDMETHODIMP RegisterFilterInstance(CLSID, LPCWSTR, CLSID *) override { return E_NOTIMPL; }
    STDMETHODIMP RegisterPin(CLSID Filter, LPCWSTR Name, BOOL bRendered, BOOL bOutput, BOOL bZero, BOOL bMany,
                             CLSID ConnectsToFilter, LPCWSTR ConnectsToPin) override;
    STDMETHODIMP RegisterPinType(CLSID clsFilter, LPCWSTR strName, CLSID clsMajorType,
                                 CLSID clsSubType) override;
    STDMETHODIMP UnregisterFilter(CLSID Filter) override;
    STDMETHODIMP UnregisterFilterInstance(CLSID) override { return E_NOTIMPL; }
    STDMETHODIMP UnregisterPin(CLSID, LPCWSTR) override { return E_NOTIMPL; }
    STDMETHODIMP EnumMatchingFilters(IEnumRegFilters **, DWORD, BOOL, CLSID, CLSID, BOOL, BOOL, CLSID,
                                     CLSID) override
    {
        return E_NOTIMPL;
    }
};

// The fake for the newer interface, where one RegisterFilter call carries the whole description,
// pins included, so the pins do not get lines of their own.
class CFakeFilterMapper2 : public IFilterMapper2
{
public:
    MapperScript script;
    // Borrowed from the most recent RegisterFilter call, and null before the first one or when
    // that call had no description.
    const REGFILTERPINS *pLastPins = nullptr;

    STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override { return ++script.cRef; }
    STDMETHODIMP_(ULONG) Release() override { return --script.cRef; }

    STDMETHODIMP CreateCategory(REFCLSID clsidCategory, DWORD dwCategoryMerit, LPCWSTR Description) override;
    STDMETHODIMP UnregisterFilter(const CLSID *pclsidCategory, LPCOLESTR szInstance,
                                  REFCLSID Filter) override;
    STDMETHODIMP RegisterFilter(REFCLSID clsidFilter, LPCWSTR Name, IMoniker **ppMoniker,
                                const CLSID *pclsidCategory, LPCOLESTR szInstance,
                                const REGFILTER2 *prf2) override;
    STDMETHODIMP EnumMatchingFilters(IEnumMoniker **, DWORD, WINBOOL, DWORD, WINBOOL, DWORD, const GUID *,
                                     const REGPINMEDIUM *, const CLSID *, WINBOOL, WINBOOL, DWORD,
                                     const GUID *, const REGPINMEDIUM *, const CLSID *) override
    {
        return E_NOTIMPL;
    }
};
