// The demo's frame callback: inverts a band of rows that moves down the picture, drops every tenth
// frame and repeats the last kept frame every thirtieth. Called on the thread that installed it.
// It counts the frames that do not have the connection's shape (size, bit count, a buffer that holds
// the picture): those are wrong, whatever the verdict.
#pragma once

#include "baseclasses/com_object.h"
#include "zntcallback.h"

class CDemoCallback final : public CComObject<IZNTUserCallback>
{
public:
    CDemoCallback() = default;

    // IZNTUserCallback
    STDMETHODIMP ReceiveProc(LONG_PTR pData, LONG lWidth, LONG lHeight, LONG lBitCount, LONG lSize,
                             LONG bTopDown) override;

    // The shape every frame should have: the input connection's (height without its sign).
    void Expect(LONG lWidth, LONG lHeight, LONG lBitCount);

    LONG Offered() const { return m_cOffered; }
    LONG Wrong() const { return m_cWrong; }
    LONG Passed() const { return m_cPassed; }
    LONG Dropped() const { return m_cDropped; }
    LONG Repeated() const { return m_cRepeated; }
    DWORD ThreadId() const { return m_dwThreadId; }

private:
    LONG m_cOffered = 0;
    LONG m_cPassed = 0;
    LONG m_cDropped = 0;
    LONG m_cRepeated = 0;
    LONG m_cWrong = 0;
    DWORD m_dwThreadId = 0;
    LONG m_lWidth = 0;   // 0: no shape expected
    LONG m_lHeight = 0;
    LONG m_lBitCount = 0;
};
