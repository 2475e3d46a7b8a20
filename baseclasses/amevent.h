// CAMEvent: a Win32 event, manual or auto reset.
#pragma once

#include "unique_handle.h"

class CAMEvent
{
public:
    explicit CAMEvent(BOOL fManualReset = FALSE)
        : m_hEvent(CreateEventA(nullptr, fManualReset, FALSE, nullptr))
    {
    }
    CAMEvent(const CAMEvent &) = delete;
    CAMEvent &operator=(const CAMEvent &) = delete;

    HANDLE Handle() const { return m_hEvent.Get(); }
    explicit operator bool() const { return static_cast<bool>(m_hEvent); }
    void Set() { SetEvent(m_hEvent.Get()); }
    void Reset() { ResetEvent(m_hEvent.Get()); }
    // True when the event was (or became) signalled within dwTimeout milliseconds.
    bool Wait(DWORD dwTimeout = INFINITE)
    {
        return WaitForSingleObject(m_hEvent.Get(), dwTimeout) == WAIT_OBJECT_0;
    }
    bool Check() { return Wait(0); }

private:
    UniqueKernelHandle m_hEvent;
};
