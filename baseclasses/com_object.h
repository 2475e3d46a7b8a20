// CComObject and COwnedComObject: IUnknown, written once, for plain COM objects (not aggregatable and
// not counted among the module's active objects), such as a client's callbacks and test doubles. The
// reference count is atomic and starts at the creator's reference; QueryInterface answers IUnknown (as
// the first interface listed) and every listed interface. Any thread may call them.
#pragma once

#include "baseclasses/unknown.h"

#include <atomic>

// Who ends the object: its last Release, or its owner (a stack or member object, which Release never
// deletes).
enum class ComLifetime
{
    LastRelease,
    Owner,
};

// An interface that is a base of a listed one is not answered; a class that needs it answers it in a
// QueryInterface of its own and defers to this one.
template <ComLifetime kLifetime, class First, class... Rest>
class CComObjectT : public First, public Rest...
{
public:
    CComObjectT(const CComObjectT &) = delete;
    CComObjectT &operator=(const CComObjectT &) = delete;

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override
    {
        return QueryFromTable(this, s_qiTable, riid, ppv);
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++m_cRef); }
    STDMETHODIMP_(ULONG) Release() override
    {
        const LONG cRef = --m_cRef;
        if constexpr (kLifetime == ComLifetime::LastRelease)
        {
            if (cRef == 0)
                delete this;
        }
        return static_cast<ULONG>(cRef);
    }

    // References held now, the creator's included.
    LONG References() const { return m_cRef.load(); }

protected:
    CComObjectT() = default;
    virtual ~CComObjectT() = default;

private:
    static inline const QiEntry s_qiTable[] = {
        QiEntryOf<CComObjectT, IUnknown, First>(),
        QiEntryOf<CComObjectT, First>(),
        QiEntryOf<CComObjectT, Rest>()...,
    };

    std::atomic<LONG> m_cRef{1};
};

template <class... Interfaces>
using CComObject = CComObjectT<ComLifetime::LastRelease, Interfaces...>;
template <class... Interfaces>
using COwnedComObject = CComObjectT<ComLifetime::Owner, Interfaces...>;
