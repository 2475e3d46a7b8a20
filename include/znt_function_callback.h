// CZNTFunctionCallback: any callable as the filter's IZNTUserCallback, for applications written in C++.
// Header only; needs nothing but the Windows headers and the zntcallback.h generated from the IDL.
//
//     ComPtr<IZNTUserCallback> callback;
//     HRESULT hr = CreateFunctionCallback([&](const ZNTFrame &frame) {
//         Invert(frame.pData, frame.lSize);
//         return VDCALBK_ERR_OK;
//     }, callback.GetAddressOf());
//     if (SUCCEEDED(hr))
//         hr = control->put_ReceiveProcObj(callback.Get());
//
// The object owns the callable (a copy, or what was moved in) and destroys it with its last reference.
// The filter calls it only on the thread that installed it, so the callable needs no lock of its own
// for that thread's data; the reference count is atomic, since references are taken and dropped on
// the graph's threads as well. The last reference may go on one of those threads (when the filter
// lets go while streaming stops), so what the callable captures must bear being destroyed there:
// capture an apartment-bound COM object through a marshalled reference, not a raw one. C++17 or
// later.
#pragma once

#if !(__cplusplus >= 201703L || (defined(_MSVC_LANG) && _MSVC_LANG >= 201703L))
#error "znt_function_callback.h needs C++17 or later (MSVC: /std:c++17)"
#endif

#include <windows.h>
#include <unknwn.h>

#include <atomic>
#include <new>
#include <type_traits>
#include <utility>

#include "zntcallback.h"

// One frame as ReceiveProc describes it, with the buffer's address as a pointer.
struct ZNTFrame
{
    BYTE *pData;      // the picture, lSize bytes; may be changed in place
    LONG lWidth;
    LONG lHeight;     // always positive; bTopDown gives the row order
    LONG lBitCount;
    LONG lSize;
    bool bTopDown;    // first row at the lowest address
};

// F is called as fn(const ZNTFrame &) and returns a VdCalBkErrConstants verdict (or another HRESULT,
// which the filter hands back to the upstream filter as it is).
template <class F>
class CZNTFunctionCallback final : public IZNTUserCallback
{
    static_assert(std::is_invocable_r_v<HRESULT, F &, const ZNTFrame &>,
                  "the callback is called as fn(const ZNTFrame &) and returns a VdCalBkErrConstants value");
    // true would be read as 1, a drop, by a callable that meant "keep the frame".
    static_assert(!std::is_same_v<std::decay_t<std::invoke_result_t<F &, const ZNTFrame &>>, bool>,
                  "return a VdCalBkErrConstants value, not bool");

public:
    template <class G>
    explicit CZNTFunctionCallback(G &&fn) : m_fn(std::forward<G>(fn))
    {
    }
    CZNTFunctionCallback(const CZNTFunctionCallback &) = delete;
    CZNTFunctionCallback &operator=(const CZNTFunctionCallback &) = delete;

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override
    {
        if (ppv == nullptr)
            return E_POINTER;
        if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IZNTUserCallback))
        {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        *ppv = static_cast<IZNTUserCallback *>(this);
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return m_cRef.fetch_add(1, std::memory_order_relaxed) + 1; }
    STDMETHODIMP_(ULONG) Release() override
    {
        // acq_rel: every use of the callable by another reference holder happens before the delete.
        const ULONG cRef = m_cRef.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (cRef == 0)
            delete this;
        return cRef;
    }

    // IZNTUserCallback
    STDMETHODIMP ReceiveProc(LONG_PTR pData, LONG lWidth, LONG lHeight, LONG lBitCount, LONG lSize,
                             LONG bTopDown) override
    {
        const ZNTFrame frame{
            reinterpret_cast<BYTE *>(pData), lWidth, lHeight, lBitCount, lSize, bTopDown != 0};
        try
        {
            return static_cast<HRESULT>(m_fn(frame));
        }
        catch (...)
        {
            // No exception may cross into the filter; a failure code would end the stream, so the
            // frame is only dropped.
            return VDCALBK_ERR_DROP;
        }
    }

private:
    ~CZNTFunctionCallback() = default;

    std::atomic<ULONG> m_cRef{1};
    F m_fn;
};

// A new callback object owning fn, with one reference for the caller in *ppCallback. E_POINTER for a
// null ppCallback; E_OUTOFMEMORY (and *ppCallback null) when the object or the copy of fn cannot be made.
template <class F>
HRESULT CreateFunctionCallback(F &&fn, IZNTUserCallback **ppCallback)
{
    if (ppCallback == nullptr)
        return E_POINTER;
    *ppCallback = nullptr;
    using Callback = CZNTFunctionCallback<std::decay_t<F>>;
    try
    {
        *ppCallback = new (std::nothrow) Callback(std::forward<F>(fn));
    }
    catch (...)
    {
        // The copy of fn threw (a captured container that could not allocate); nothing was kept.
        return E_OUTOFMEMORY;
    }
    return *ppCallback != nullptr ? S_OK : E_OUTOFMEMORY;
}
