// CEnumVersioned: the one enumerator of the base classes, over the items of an owner object whose
// list carries a version (a filter's pins, a pin's proposed media types). It holds a reference on
// the owner, reads the owner's items and version under the owner's lock in every member, and goes
// out of sync when the version changes. One enumerator is used by one thread at a time.
//
// Traits: Interface, Owner, Item; Lock(owner), Version(owner); Get(owner, i, &item) answering S_OK
// with a new item, S_FALSE past the end, or a failure (an item that could not be made); Exists(owner,
// i) answering the same without making one; Free(item); kName.
#pragma once

#include "comptr.h"
#include "critsec.h"
#include "hresult.h"
#include "unknown.h"

#include <dshow.h>

#include <new>

template <class Traits>
class CEnumVersioned : public CUnknown, public Traits::Interface
{
    using Interface = typename Traits::Interface;
    using Owner = typename Traits::Owner;
    using Item = typename Traits::Item;

public:
    // Starts at iPosition (for Clone); a reference on the owner is taken.
    explicit CEnumVersioned(Owner *pOwner, ULONG iPosition = 0)
        : CUnknown(Traits::kName, nullptr), m_pOwner(pOwner), m_Version(Traits::Version(pOwner)),
          m_Position(iPosition)
    {
    }

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void **ppv) override
    {
        static const QiEntry table[] = {QiEntryOf<CEnumVersioned, Interface>()};
        const HRESULT hr = QueryFromTable(this, table, riid, ppv);
        return hr == E_NOINTERFACE ? CUnknown::NonDelegatingQueryInterface(riid, ppv) : hr;
    }

    STDMETHODIMP Next(ULONG cItems, Item *pItems, ULONG *pcFetched) override
    {
        RETURN_HR_IF(E_POINTER, pItems == nullptr);
        RETURN_HR_IF(E_INVALIDARG, pcFetched == nullptr && cItems != 1);
        if (pcFetched != nullptr)
            *pcFetched = 0;
        CAutoLock lock(Traits::Lock(m_pOwner.Get()));
        RETURN_IF_FAILED(CheckVersion());
        ULONG fetched = 0;
        while (fetched < cItems)
        {
            const HRESULT hr = Traits::Get(m_pOwner.Get(), m_Position + fetched, &pItems[fetched]);
            if (hr == S_OK)
            {
                ++fetched;
                continue;
            }
            if (FAILED(hr))
            {
                // Hand back nothing rather than a partial batch the caller may not free.
                for (ULONG i = 0; i < fetched; ++i)
                {
                    Traits::Free(pItems[i]);
                    pItems[i] = nullptr;
                }
                return hr;
            }
            break;
        }
        m_Position += fetched;
        if (pcFetched != nullptr)
            *pcFetched = fetched;
        return fetched == cItems ? S_OK : S_FALSE;
    }

    // A skip past the end is refused whole, as the platform's enumerators do: the position stays.
    STDMETHODIMP Skip(ULONG cItems) override
    {
        CAutoLock lock(Traits::Lock(m_pOwner.Get()));
        RETURN_IF_FAILED(CheckVersion());
        if (cItems == 0)
            return S_OK;
        const ULONG last = m_Position + cItems - 1;
        RETURN_HR_IF(S_FALSE, last < m_Position);
        const HRESULT hr = Traits::Exists(m_pOwner.Get(), last);
        if (hr != S_OK)
            return hr;
        m_Position += cItems;
        return S_OK;
    }

    STDMETHODIMP Reset() override
    {
        CAutoLock lock(Traits::Lock(m_pOwner.Get()));
        m_Version = Traits::Version(m_pOwner.Get());
        m_Position = 0;
        return S_OK;
    }

    STDMETHODIMP Clone(Interface **ppEnum) override
    {
        RETURN_HR_IF(E_POINTER, ppEnum == nullptr);
        *ppEnum = nullptr;
        CAutoLock lock(Traits::Lock(m_pOwner.Get()));
        RETURN_IF_FAILED(CheckVersion());
        auto *pEnum = new (std::nothrow) CEnumVersioned(m_pOwner.Get(), m_Position);
        RETURN_HR_IF(E_OUTOFMEMORY, pEnum == nullptr);
        return pEnum->NonDelegatingQueryInterface(__uuidof(Interface), reinterpret_cast<void **>(ppEnum));
    }

private:
    HRESULT CheckVersion() const
    {
        return m_Version == Traits::Version(m_pOwner.Get()) ? S_OK : VFW_E_ENUM_OUT_OF_SYNC;
    }

    const ComPtr<Owner> m_pOwner;
    LONG m_Version;
    ULONG m_Position;
};
