/*
 * Plays the client's side of the frame callback: ReceiveProc copies the picture, files a record
 * and then lets the script choose the verdict. The mutex guards the records, and the readers
 * return copies made under it. The object starts with one reference, which Create passes to its
 * ComPtr, and the last Release deletes it.
 */
#include "test_callback.h"

#include <utility>

std::atomic<LONG> CTestCallback::s_cLive{0};

ComPtr<CTestCallback> CTestCallback::Create(Script script)
{
    ComPtr<CTestCallback> callback;
    callback.Attach(new CTestCallback(std::move(script)));
    return callback;
}

CTestCallback::CTestCallback(Script script) : m_script(std::move(script))
{
    ++s_cLive;
}

CTestCallback::~CTestCallback()
{
    --s_cLive;
}

STDMETHODIMP CTestCallback::QueryInterface(REFIID riid, void **ppv)
{
    if (ppv == nullptr)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IZNTUserCallback))
    {
        *ppv = static_cast<IZNTUserCallback *>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CTestCallback::AddRef()
{
    return static_cast<ULONG>(++m_cRef);
}

STDMETHODIMP_(ULONG) CTestCallback::Release()
{
    // Kept in a local because the object may be gone by the return.
    const LONG cRef = --m_cRef;
    if (cRef == 0)
        delete this;
    return static_cast<ULONG>(cRef);
}

STDMETHODIMP CTestCallback::ReceiveProc(long pData, long lWidth, long lHeight, long lBitCount, long lSize,
                                        long bTopDown)
{
    m_evEntered.Set();
    // The cast through ULONG keeps an address such as 0x80001000 from being sign-extended in a
    // 64-bit build.
    BYTE *pBytes = reinterpret_cast<BYTE *>(static_cast<ULONG_PTR>(static_cast<ULONG>(pData)));
    CallbackCall call{lWidth, lHeight, lBitCount, lSize, bTopDown, GetCurrentThreadId(), {}};
    if (pBytes != nullptr && lSize > 0)
        call.picture.assign(pBytes, pBytes + lSize);
    int index = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Numbered and stored under one lock, so that concurrent calls get different indexes.
        index = static_cast<int>(m_calls.size());
        m_calls.push_back(call);
    }
    // Runs outside the lock, so a script may call Calls() or CallCount() without deadlocking.
    const HRESULT hr = m_script ? m_script(index, pBytes, call) : S_OK;
    m_evFinished.Set();
    return hr;
}

std::vector<CallbackCall> CTestCallback::Calls() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls;
}

int CTestCallback::CallCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_calls.size());
}

CTestCallback::Script Verdicts(std::vector<HRESULT> verdicts)
{
    return [verdicts = std::move(verdicts)](int index, BYTE *, const CallbackCall &) {
        // With two verdicts, calls 0 and 1 get them and call 2 gets S_OK.
        return index < static_cast<int>(verdicts.size()) ? verdicts[index] : S_OK;
    };
}
