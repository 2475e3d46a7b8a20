/*
 * Runs test code on threads with and without a message loop. OwnerThread takes its work as thread
 * messages, so tasks and window messages share one queue, and Invoke blocks its caller until the
 * task has run. WorkerThread runs one function and signals an event at its end, which lets the
 * creating thread either block in Join or keep dispatching messages in JoinPumping.
 */
#include "tests/callback/owner_thread.h"

#include "callback/callback_apc.h"

#include <gtest/gtest.h>

namespace
{

constexpr UINT kRunTask = WM_APP + 1;
constexpr DWORD kTestLimitMs = 30000;

BOOL CALLBACK CollectApcWindow(HWND hwnd, LPARAM lParam)
{
    if (WindowClassOf(hwnd) == APC_WINDOW_CLASS)
        reinterpret_cast<std::vector<HWND> *>(lParam)->push_back(hwnd);
    // TRUE keeps the enumeration going after a match, so a thread with several such windows
    // reports them all.
    return TRUE;
}

} // namespace

OwnerThread::OwnerThread() : m_thread([this] { Loop(); })
{
    // After this wait the thread id is stored and the queue exists, so Id and Invoke can be used
    // as soon as the constructor returns.
    EXPECT_TRUE(m_evReady.Wait(kTestLimitMs));
}

OwnerThread::~OwnerThread()
{
    Stop();
}

void OwnerThread::Stop()
{
    // Makes Stop repeatable: the destructor calls it again after an explicit Stop.
    if (!m_thread.joinable())
        return;
    PostThreadMessageA(m_dwThreadId, WM_QUIT, 0, 0);
    m_thread.join();
}

void OwnerThread::Invoke(const std::function<void()> &fn)
{
    ASSERT_TRUE(m_thread.joinable());
    // Only the address of fn travels; the wait below keeps the caller's object in place while the
    // task runs. Call this from another thread than the owner, which would otherwise wait for
    // itself, and from one thread at a time, since m_evDone is shared.
    ASSERT_TRUE(PostThreadMessageA(m_dwThreadId, kRunTask, 0, reinterpret_cast<LPARAM>(&fn)));
    ASSERT_TRUE(m_evDone.Wait(kTestLimitMs));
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
        // A null hwnd marks a message posted to the thread. A window may use the same number for a
        // message of its own, and that one must be dispatched.
        if (msg.hwnd == nullptr && msg.message == kRunTask)
        {
            (*reinterpret_cast<const std::function<void()> *>(msg.lParam))();
            m_evDone.Set();
            continue;
        }
        DispatchMessageA(&msg);
    }
}

WorkerThread::WorkerThread(std::function<void()> fn)
    : m_thread([this, fn = std::move(fn)] {
          fn();
          m_evDone.Set();
      })
{
}

WorkerThread::~WorkerThread()
{
    if (m_thread.joinable())
        m_thread.join();
}

void WorkerThread::Join()
{
    if (m_thread.joinable())
        m_thread.join();
}

void WorkerThread::JoinPumping()
{
    HANDLE hDone = m_evDone.Handle();
    // WAIT_OBJECT_0 is the worker's event and WAIT_OBJECT_0 + 1 means new input. The queue has to
    // be emptied each time, because messages that were already seen and left there do not wake
    // this wait again.
    while (MsgWaitForMultipleObjects(1, &hDone, FALSE, kTestLimitMs, QS_ALLINPUT) == WAIT_OBJECT_0 + 1)
        PumpMessages();
    Join();
}

void PumpMessages()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
}

std::vector<HWND> ApcWindowsOf(DWORD dwThreadId)
{
    std::vector<HWND> windows;
    EnumThreadWindows(dwThreadId, CollectApcWindow, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

std::string WindowClassOf(HWND hwnd)
{
    char name[256] = {};
    // On failure the zeroed buffer stays as it is and the result is an empty string, which matches
    // no class name.
    GetClassNameA(hwnd, name, static_cast<int>(sizeof(name)));
    return name;
}

std::string WindowTitleOf(HWND hwnd)
{
    char title[256] = {};
    GetWindowTextA(hwnd, title, static_cast<int>(sizeof(title)));
    return title;
}
