// A client callback on the stack: counts the references held on it and the frames it is given,
// keeps what it was told about the last one, and always answers "pass on".
#pragma once

#include <windows.h>

#include <atomic>

#include "zntcallback.h"

class CCountingCallback : public IZNTUserCallback
{
public:
    std::atomic<LONG> cRef{1};
    std::atomic<int> cFrames{0};
    LONG lWidth = 0;
    LONG lHeight = 0;
    LONG lBitCount = 0;
    LONG lSize = 0;
    DWORD dwThreadId = 0;

    STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override
    {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IZNTUserCallback))
        {
            *ppv = static_cast<IZNTUserCallback *>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++cRef); }
    STDMETHODIMP_(ULONG) Release() override { return static_cast<ULONG>(--cRef); }
    STDMETHODIMP ReceiveProc(long, long width, long height, long bitCount, long size, long) override
    {
        lWidth = width;
        lHeight = height;
        lBitCount = bitCount;
        lSize = size;
        dwThreadId = GetCurrentThreadId();
        ++cFrames;
        return VDCALBK_ERR_OK;
    }
};
