// Threads for the tests: an owner thread that runs a message loop and runs test code between its
// messages, and a thread that runs one piece of test code.
#pragma once

#include <windows.h>

#include <functional>
#include <thread>
#include <utility>

#include "baseclasses/amevent.h"

// A thread with a window message loop. Invoke runs code on it between two messages; because the
// loop handles messages in order, an empty Invoke also waits until everything posted before has run.
// Once constructed, the thread is inside its loop and has handled a message: a call posted to it is
// taken at once, however busy the machine is while the thread started.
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
    void Barrier()
    {
        Invoke([] {});
    }
    // Posts a harmless message to each window of the thread and waits until the loop has dispatched
    // them: the posted path to a window made there (the marshaller's) has run once before a case
    // times a call on it.
    void ProbeWindows();
    void Stop();

private:
    void Loop();

    DWORD m_dwThreadId = 0;
    CAMEvent m_evReady;
    CAMEvent m_evDone;
    std::thread m_thread;   // last: it starts once the members it uses exist
};

// Runs fn on a thread of its own; Join (or the end of the object) waits for it without pumping.
class WorkerThread
{
public:
    explicit WorkerThread(std::function<void()> fn) : m_thread(std::move(fn)) {}
    ~WorkerThread() { Join(); }
    WorkerThread(const WorkerThread &) = delete;
    WorkerThread &operator=(const WorkerThread &) = delete;

    void Join()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    std::thread m_thread;
};
