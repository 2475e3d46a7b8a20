// Threads for the marshaller tests: an owner thread that runs a message loop and runs test code
// between its messages, a streaming thread that makes one call, and pumping of the calling thread.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "baseclasses/amevent.h"

// A thread with a window message loop. Invoke runs code on it between two messages; because the
// loop handles messages in order, an empty Invoke also waits until everything posted before has run.
class OwnerThread
{
public:
    OwnerThread();
    // Ends the loop and joins (the system destroys the thread's windows).
    ~OwnerThread();
    OwnerThread(const OwnerThread &) = delete;
    OwnerThread &operator=(const OwnerThread &) = delete;

    DWORD Id() const { return m_dwThreadId; }
    void Invoke(const std::function<void()> &fn);
    void Barrier() { Invoke([] {}); }
    void Stop();

private:
    void Loop();

    DWORD m_dwThreadId = 0;
    CAMEvent m_evReady;
    CAMEvent m_evDone;
    std::thread m_thread;   // last: it starts once the members it uses exist
};

// Runs fn on a thread of its own; Join waits without pumping, JoinPumping dispatches the caller's
// messages meanwhile (the caller is then a message-loop owner thread).
class WorkerThread
{
public:
    explicit WorkerThread(std::function<void()> fn);
    ~WorkerThread();
    WorkerThread(const WorkerThread &) = delete;
    WorkerThread &operator=(const WorkerThread &) = delete;

    void Join();
    void JoinPumping();

private:
    CAMEvent m_evDone{TRUE};
    std::thread m_thread;   // last: it starts once the event exists
};

// Dispatches everything waiting in the calling thread's queue.
void PumpMessages();

// The marshaller windows (by class name) that belong to a thread.
std::vector<HWND> ApcWindowsOf(DWORD dwThreadId);
std::string WindowClassOf(HWND hwnd);
std::string WindowTitleOf(HWND hwnd);
