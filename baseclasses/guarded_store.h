// Stores into memory a caller handed us, answering E_FAIL instead of faulting when that memory cannot
// be written (a page without access or read-only, a guard page). For the few members whose contract
// is to catch such a fault; nothing else in the module relies on it.
#pragma once

#include <windows.h>

// *pTarget = value, or E_FAIL (and nothing written) where the store faults.
HRESULT GuardedStore(LONG *pTarget, LONG value);
HRESULT GuardedStore(BSTR *pTarget, BSTR value);
