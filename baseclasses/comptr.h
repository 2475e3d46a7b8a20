// ComPtr<T>: owns one reference to a COM interface.
#pragma once

#include <unknwn.h>

#include <utility>

// Keeps one counted reference to an interface and releases it when the pointer is reset,
// reassigned or destroyed. Construction from a raw pointer adds a reference, while Attach adopts
// one that already exists. Assignments from a pointer build a temporary and swap with it, so the
// old reference goes last.
template <class T>
class ComPtr
{
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    ComPtr(T *p) : m_p(p) { AddRefHeld(); }
    ComPtr(const ComPtr &other) : m_p(other.m_p) { AddRefHeld(); }
    // Moves the reference across without touching the count and leaves the source empty.
    ComPtr(ComPtr &&other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
    ~ComPtr() { Reset(); }

    ComPtr &operator=(const ComPtr &other)
    {
        // The new reference is taken before the old one is dropped, so assigning a pointer to
        // itself cannot release the object in between.
        ComPtr copy(other);
        Swap(copy);
        return *this;
    }
    ComPtr &operator=(ComPtr &&other) noexcept
    {
        ComPtr moved(std::move(other));
        Swap(moved);
        return *this;
    }
    ComPtr &operator=(T *p)
    {
        ComPtr copy(p);
        Swap(copy);
        return *this;
    }
    ComPtr &operator=(std::nullptr_t)
    {
        Reset();
        return *this;
    }

    T *Get() const { return m_p; }
    T *operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }

    // Releases what is held, then gives the slot for an out parameter.
    T **Put()
    {
        Reset();
        return &m_p;
    }
    void **PutVoid() { return reinterpret_cast<void **>(Put()); }

    // Takes over a reference the caller already owns.
    void Attach(T *p)
    {
        Reset();
        m_p = p;
    }
    // The caller becomes responsible for releasing the reference.
    T *Detach() { return std::exchange(m_p, nullptr); }

    void Reset()
    {
        // The member is cleared before Release, so code re-entered from that call finds an empty
        // pointer.
        if (T *p = std::exchange(m_p, nullptr))
            p->Release();
    }

    HRESULT CopyTo(T **pp) const
    {
        if (pp == nullptr)
            return E_POINTER;
        *pp = m_p;
        // The caller's copy carries its own reference; an empty pointer yields null and S_OK.
        AddRefHeld();
        return S_OK;
    }

    template <class U>
    HRESULT As(ComPtr<U> *pOther) const
    {
        // An empty source returns before PutVoid, leaving what pOther holds in place.
        if (m_p == nullptr)
            return E_POINTER;
        return m_p->QueryInterface(__uuidof(U), pOther->PutVoid());
    }

    void Swap(ComPtr &other) noexcept { std::swap(m_p, other.m_p); }

private:
    void AddRefHeld() const
    {
        if (m_p != nullptr)
            m_p->AddRef();
    }

    T *m_p = nullptr;
};

template <class T, class U>
bool operator==(const ComPtr<T> &a, const ComPtr<U> &b)
{
    return a.Get() == b.Get();
}
