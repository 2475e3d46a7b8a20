// Move-only owners of handles and OLE blocks: one owner type per kind of resource.
#pragma once

#include <windows.h>

#include <oleauto.h>

#include <memory>
#include <utility>

// Traits: `Type`, `Invalid()`, `Close(Type)`.
template <class Traits>
class UniqueHandle
{
public:
    using Type = typename Traits::Type;

    UniqueHandle() = default;
    // Takes ownership: the caller must not close h afterwards. Being explicit, it keeps a raw
    // handle from being adopted by an implicit conversion.
    explicit UniqueHandle(Type h) : m_h(h) {}
    // The source is left with the invalid value, so its destructor closes nothing.
    UniqueHandle(UniqueHandle &&other) noexcept : m_h(other.Release()) {}
    UniqueHandle &operator=(UniqueHandle &&other) noexcept
    {
        if (this != &other)
            Reset(other.Release());
        return *this;
    }
    UniqueHandle(const UniqueHandle &) = delete;
    UniqueHandle &operator=(const UniqueHandle &) = delete;
    ~UniqueHandle() { Reset(); }

    Type Get() const { return m_h; }
    explicit operator bool() const { return m_h != Traits::Invalid(); }
    // Gives the handle up without closing it; from here on the caller has to close it.
    Type Release() { return std::exchange(m_h, Traits::Invalid()); }
    // Stores the new handle before closing the old one, so the owner never holds a closed handle
    // while Close runs. h must not be the handle already held, which would be closed and still
    // kept.
    void Reset(Type h = Traits::Invalid())
    {
        Type old = std::exchange(m_h, h);
        if (old != Traits::Invalid())
            Traits::Close(old);
    }

private:
    Type m_h = Traits::Invalid();
};

// Null is the only empty value. A CreateFile result has to be compared with INVALID_HANDLE_VALUE
// before it is put in here, since that value would count as an open handle.
struct KernelHandleTraits
{
    using Type = HANDLE;
    static Type Invalid() { return nullptr; }
    static void Close(Type h) { CloseHandle(h); }
};
struct WindowTraits
{
    using Type = HWND;
    static Type Invalid() { return nullptr; }
    // DestroyWindow works only on the thread that created the window, so the owner must be reset
    // or destroyed on that thread.
    static void Close(Type h) { DestroyWindow(h); }
};
struct ModuleTraits
{
    using Type = HMODULE;
    static Type Invalid() { return nullptr; }
    // Drops one load reference, so the handle must come from a call that added one, such as
    // LoadLibrary, and not from a plain GetModuleHandle.
    static void Close(Type h) { FreeLibrary(h); }
};
struct RegKeyTraits
{
    using Type = HKEY;
    static Type Invalid() { return nullptr; }
    static void Close(Type h) { RegCloseKey(h); }
};

// A thread-pool wait object, closed by its owner. The type says whether closing first cancels the wait
// and waits for a callback that has started (any thread but that callback's), or only closes it (from
// inside its own callback, which must not wait for itself).
struct ThreadpoolWaitTraits
{
    using Type = PTP_WAIT;
    static Type Invalid() { return nullptr; }
    static void Close(Type h)
    {
        // The order matters: clearing the wait stops new callbacks from being queued, the next
        // call drops queued ones and waits out a running one, and only then is the object closed
        // with nothing using it.
        SetThreadpoolWait(h, nullptr, nullptr);
        WaitForThreadpoolWaitCallbacks(h, TRUE);
        CloseThreadpoolWait(h);
    }
};
struct ThreadpoolWaitNoWaitTraits
{
    using Type = PTP_WAIT;
    static Type Invalid() { return nullptr; }
    // If a callback is still outstanding, the thread pool itself puts off freeing the object until
    // that callback has finished.
    static void Close(Type h) { CloseThreadpoolWait(h); }
};

using UniqueKernelHandle = UniqueHandle<KernelHandleTraits>;
using UniqueThreadpoolWait = UniqueHandle<ThreadpoolWaitTraits>;
using UniqueThreadpoolWaitNoWait = UniqueHandle<ThreadpoolWaitNoWaitTraits>;
using UniqueWindow = UniqueHandle<WindowTraits>;
using UniqueModule = UniqueHandle<ModuleTraits>;
using UniqueRegKey = UniqueHandle<RegKeyTraits>;

struct CoTaskMemDeleter
{
    // Frees the memory only; no destructor of T runs, so T should be plain data.
    void operator()(void *p) const { CoTaskMemFree(p); }
};
template <class T>
using CoTaskMemPtr = std::unique_ptr<T, CoTaskMemDeleter>;

class UniqueBstr
{
public:
    UniqueBstr() = default;
    explicit UniqueBstr(BSTR s) : m_s(s) {}
    UniqueBstr(UniqueBstr &&other) noexcept : m_s(other.Release()) {}
    UniqueBstr &operator=(UniqueBstr &&other) noexcept
    {
        if (this != &other)
            Reset(other.Release());
        return *this;
    }
    UniqueBstr(const UniqueBstr &) = delete;
    UniqueBstr &operator=(const UniqueBstr &) = delete;
    ~UniqueBstr() { Reset(); }

    BSTR Get() const { return m_s; }
    // For out parameters: the held string is freed first, because the callee overwrites the
    // pointer without looking at it. Not for in-out use, as the callee always finds null.
    BSTR *Put()
    {
        Reset();
        return &m_s;
    }
    BSTR Release() { return std::exchange(m_s, nullptr); }
    void Reset(BSTR s = nullptr)
    {
        if (BSTR old = std::exchange(m_s, s))
            SysFreeString(old);
    }

private:
    BSTR m_s = nullptr;
};

class UniqueVariant
{
public:
    UniqueVariant() { VariantInit(&m_v); }
    // Starts as an empty variant and swaps, so the source ends up empty and its destructor has
    // nothing to release.
    UniqueVariant(UniqueVariant &&other) noexcept : UniqueVariant() { Swap(other); }
    UniqueVariant &operator=(UniqueVariant &&other) noexcept
    {
        // Needed here: on self-assignment Reset would clear the very value that is to be kept.
        if (this != &other)
        {
            Reset();
            Swap(other);
        }
        return *this;
    }
    UniqueVariant(const UniqueVariant &) = delete;
    UniqueVariant &operator=(const UniqueVariant &) = delete;
    ~UniqueVariant() { Reset(); }

    VARIANT *Get() { return &m_v; }
    const VARIANT *Get() const { return &m_v; }
    VARIANT *Put()
    {
        Reset();
        return &m_v;
    }
    void Reset()
    {
        // VariantClear can fail, for instance on a locked array, and its result is not looked at;
        // the VariantInit after it leaves the variant empty in either case.
        VariantClear(&m_v);
        VariantInit(&m_v);
    }
    // A bitwise exchange is enough, with no copying of strings or reference counting, because
    // ownership just changes sides.
    void Swap(UniqueVariant &other) noexcept { std::swap(m_v, other.m_v); }

private:
    VARIANT m_v;
};

// A zero-filled block of moveable global memory, kept locked for its whole life.
class LockedGlobalBuffer
{
public:
    LockedGlobalBuffer() = default;
    LockedGlobalBuffer(LockedGlobalBuffer &&other) noexcept
        : m_hMem(std::exchange(other.m_hMem, nullptr)), m_pData(std::exchange(other.m_pData, nullptr)),
          m_cb(std::exchange(other.m_cb, 0))
    {
    }
    LockedGlobalBuffer &operator=(LockedGlobalBuffer &&other) noexcept
    {
        // Without this test, self-assignment would free the block and then move nulls over it.
        if (this != &other)
        {
            Free();
            m_hMem = std::exchange(other.m_hMem, nullptr);
            m_pData = std::exchange(other.m_pData, nullptr);
            m_cb = std::exchange(other.m_cb, 0);
        }
        return *this;
    }
    LockedGlobalBuffer(const LockedGlobalBuffer &) = delete;
    LockedGlobalBuffer &operator=(const LockedGlobalBuffer &) = delete;
    ~LockedGlobalBuffer() { Free(); }

    // Replaces the block; a size of 0 or a failed allocation leaves no block and answers false.
    bool Allocate(DWORD cb)
    {
        // The old block goes first, so a failed call does not keep it: Allocate(4096) followed by
        // Allocate(0) leaves Data() null and Size() 0.
        Free();
        if (cb == 0)
            return false;
        HGLOBAL hMem = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, cb);
        if (hMem == nullptr)
            return false;
        void *pData = GlobalLock(hMem);
        if (pData == nullptr)
        {
            // The members are not set yet, so Free could not release this block.
            GlobalFree(hMem);
            return false;
        }
        // Set only once the lock has succeeded: a non-null m_hMem therefore means a locked block,
        // which Free relies on when it unlocks without a check.
        m_hMem = hMem;
        m_pData = static_cast<BYTE *>(pData);
        m_cb = cb;
        return true;
    }
    void Free()
    {
        if (m_hMem != nullptr)
        {
            GlobalUnlock(m_hMem);
            GlobalFree(m_hMem);
        }
        m_hMem = nullptr;
        m_pData = nullptr;
        m_cb = 0;
    }

    // Null when there is no block. The pointer holds until the block is freed or replaced; a move
    // hands the same address to the new owner.
    BYTE *Data() const { return m_pData; }
    DWORD Size() const { return m_cb; }

private:
    HGLOBAL m_hMem = nullptr;
    BYTE *m_pData = nullptr;
    DWORD m_cb = 0;
};
