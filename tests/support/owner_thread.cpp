#include "tests/support/owner_thread.h"

#include <gtest/gtest.h>

namespace
{
constexpr UINT kRunTask = WM_APP + 1;
constexpr DWORD kTestLimitMs = 30000;

BOOL CALLBACK PostNull(HWND hwnd, LPARAM)
{
    EXPECT_TRUE(PostMessageA(hwnd, WM_NULL, 0, 0));
    return TRUE;
}
}   // namespace

OwnerThread::OwnerThread() : m_thread([this] { Loop(); })
{
    EXPECT_TRUE(m_evReady.Wait(kTestLimitMs));
    Barrier();
}

OwnerThread::~OwnerThread()
{
    Stop();
}

void OwnerThread::Stop()
{
    if (!m_thread.joinable())
        return;
    PostThreadMessageA(m_dwThreadId, WM_QUIT, 0, 0);
    m_thread.join();
}

void OwnerThread::Invoke(const std::function<void()> &fn)
{
    ASSERT_TRUE(m_thread.joinable());
    ASSERT_TRUE(PostThreadMessageA(m_dwThreadId, kRunTask, 0, reinterpret_cast<LPARAM>(&fn)));
    ASSERT_TRUE(m_evDone.Wait(kTestLimitMs));
}

void OwnerThread::ProbeWindows()
{
    EnumThreadWindows(m_dwThreadId, PostNull, 0);
    Barrier();
}

void OwnerThread::Loop()
{
    m_dwThreadId = GetCurrentThreadId();
    MSG msg;
    // Creates the thread's queue before anyone posts to it.
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
    m_evReady.Set();
    while (GetMessageA(&msg, nullptr, 0, 0) > 0)
    {
        if (msg.hwnd == nullptr && msg.message == kRunTask)
        {
            (*reinterpret_cast<const std::function<void()> *>(msg.lParam))();
            m_evDone.Set();
            continue;
        }
        DispatchMessageA(&msg);
    }
}
