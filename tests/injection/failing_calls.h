// The module's calls that fail for want of memory or handles, made to fail on demand: while armed,
// the calls of all of them are counted together and the Nth fails (or every one from the Nth on),
// the others going through. Also watches for what must never happen in the module: terminate (a C++
// exception that left the module's frames ends there), and deleting a registry key whose name is
// empty or ends in a separator (a key name that could not be built).
#pragma once

#include <windows.h>

#include <strmif.h>

#include <string>
#include <vector>

enum class FailureMode
{
    NthOnly,   // the Nth call fails, the rest succeed
    FromNth,   // every call from the Nth on fails
};

// Redirects hModule's imports, once per process; false when none of them could be redirected. The
// redirection lasts as long as the process (the module stays loaded).
bool InstallFailingCalls(HMODULE hModule);

// Wine's graph reads a filter's pins without looking at EnumPins' result (it calls Next on the null
// enumerator a failed EnumPins leaves): from then on, the module's calls made inside an EnumPins of
// its filters that Wine's graph called neither count nor fail. The test's own EnumPins calls still do.
void SpareEnumPinsCalledByTheGraph(IBaseFilter *pFilter);

// Starts a run: the count of calls goes back to 0, nothing injected yet.
void PrepareFailures(FailureMode mode, LONG nth);

// While it lives, the calls of every thread count and fail as the run was prepared; the count goes
// on from one armed stretch to the next.
class ArmedFailures
{
public:
    ArmedFailures();
    ~ArmedFailures();
    ArmedFailures(const ArmedFailures &) = delete;
    ArmedFailures &operator=(const ArmedFailures &) = delete;
};

// Failures injected since the run was prepared, and the function that failed first (empty when none).
LONG InjectedFailures();
std::string FirstFailedCall();

// Message boxes the module asked for (answered with OK at once), and deletions of keys without a
// name that were refused; both since the last call.
std::vector<std::string> TakeMessageBoxes();
std::vector<std::string> TakeRefusedDeletions();

// Printed when the module calls abort or a fault ends the process: which scenario and N were
// running. With ZNT_INJECTION_TRACE set, each label and each injected failure is printed as it
// comes.
void SetRunLabel(const std::string &label);
