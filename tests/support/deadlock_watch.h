// DeadlockWatch: ends the test program with a message when the calls made while it lives have not
// returned in a time that only a deadlock exceeds; a hang would otherwise last until the test
// program is killed, and say nothing.
#pragma once

#include "baseclasses/amevent.h"

#include <cstdio>
#include <thread>

class DeadlockWatch
{
public:
    explicit DeadlockWatch(const char *pWhat)
        : m_watcher([this, pWhat] {
              if (!m_evDone.Wait(20000))
              {
                  std::fprintf(stderr, "deadlock: %s\n", pWhat);
                  std::fflush(stderr);
                  TerminateProcess(GetCurrentProcess(), 3);
              }
          })
    {
    }
    ~DeadlockWatch()
    {
        m_evDone.Set();
        m_watcher.join();
    }
    DeadlockWatch(const DeadlockWatch &) = delete;
    DeadlockWatch &operator=(const DeadlockWatch &) = delete;

private:
    CAMEvent m_evDone{TRUE};
    std::thread m_watcher;
};
