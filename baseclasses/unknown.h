// CBaseObject (the module-wide active-object count), CUnknown (the non-delegating unknown, with
// aggregation) and the table-driven QueryInterface every object uses.
#pragma once

#include <unknwn.h>
#include <windows.h>

#include <atomic>
#include <cstddef>

// Same slot layout as IUnknown, so that a non-aggregated object can serve as its own owner.
struct INonDelegatingUnknown
{
    virtual HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void **ppv) = 0;
    virtual ULONG STDMETHODCALLTYPE NonDelegatingAddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE NonDelegatingRelease() = 0;
};

class CBaseObject
{
public:
    explicit CBaseObject(LPCSTR pName);
    virtual ~CBaseObject();
    CBaseObject(const CBaseObject &) = delete;
    CBaseObject &operator=(const CBaseObject &) = delete;

    // Objects alive in the module; DllCanUnloadNow needs 0.
    static LONG ObjectsActive() { return m_cObjects.load(); }
    // The name the object was made with, for a debugger and for diagnostics; may be null.
    LPCSTR ObjectName() const { return m_pName; }

private:
    static std::atomic<LONG> m_cObjects;
    LPCSTR m_pName;
};

class CUnknown : public INonDelegatingUnknown, public CBaseObject
{
public:
    CUnknown(LPCSTR pName, IUnknown *pUnkOuter);

    // The unknown that every interface of this object delegates to: the outer one when aggregated.
    IUnknown *GetOwner() const { return m_pUnknown; }

    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void **ppv) override;
    ULONG STDMETHODCALLTYPE NonDelegatingAddRef() override;
    ULONG STDMETHODCALLTYPE NonDelegatingRelease() override;

protected:
    std::atomic<LONG> m_cRef{0};

private:
    IUnknown *const m_pUnknown;
};

// Answers riid with p (one reference added) when p is not null.
HRESULT GetInterface(IUnknown *p, void **ppv);

// The IUnknown of an interface implemented by a CUnknown: everything goes to the owner.
#define DECLARE_IUNKNOWN                                                                                     \
    STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override                                            \
    {                                                                                                        \
        return GetOwner()->QueryInterface(riid, ppv);                                                        \
    }                                                                                                        \
    STDMETHODIMP_(ULONG) AddRef() override                                                                   \
    {                                                                                                        \
        return GetOwner()->AddRef();                                                                         \
    }                                                                                                        \
    STDMETHODIMP_(ULONG) Release() override                                                                  \
    {                                                                                                        \
        return GetOwner()->Release();                                                                        \
    }

// One row of an object's QueryInterface table: an IID and how to reach that interface.
struct QiEntry
{
    const IID *piid;
    IUnknown *(*get)(void *self);
};

// I is the interface asked for; Via the class path to it when I is an ambiguous base.
template <class T, class I, class Via = I>
constexpr QiEntry QiEntryOf()
{
    return {&__uuidof(I), [](void *self) -> IUnknown * {
                return static_cast<I *>(static_cast<Via *>(static_cast<T *>(self)));
            }};
}

// The class that a pointer to a data member points into.
template <class>
struct MemberOwnerOf;
template <class T, class M>
struct MemberOwnerOf<M T::*>
{
    using Type = T;
};

// I is the interface asked for, answered by the interface object the data member Member points to.
template <auto Member, class I>
constexpr QiEntry QiMemberEntryOf()
{
    using T = typename MemberOwnerOf<decltype(Member)>::Type;
    return {&__uuidof(I),
            [](void *self) -> IUnknown * { return static_cast<I *>(&(static_cast<T *>(self)->*Member)); }};
}

template <class T, std::size_t N>
HRESULT QueryFromTable(T *self, const QiEntry (&table)[N], REFIID riid, void **ppv)
{
    if (ppv == nullptr)
        return E_POINTER;
    for (const QiEntry &entry : table)
    {
        if (IsEqualIID(riid, *entry.piid))
            return GetInterface(entry.get(self), ppv);
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}
