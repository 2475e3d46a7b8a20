// One of the predefined registry keys (HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT) redirected, for this
// process and while the object lives, to an empty scratch key under HKEY_CURRENT_USER: what the code
// under test writes and reads there leaves the machine's own keys alone. The scratch key goes with it.
#pragma once

#include <windows.h>

#include <string>

#include "baseclasses/unique_handle.h"

class RedirectedRegistryKey
{
public:
    RedirectedRegistryKey(HKEY hPredefined, const wchar_t *pScratch);
    ~RedirectedRegistryKey();
    RedirectedRegistryKey(const RedirectedRegistryKey &) = delete;
    RedirectedRegistryKey &operator=(const RedirectedRegistryKey &) = delete;

    // What making the scratch key, then pointing the predefined key at it, answered (the second is
    // the first's failure when that failed).
    LSTATUS Created() const { return m_lCreated; }
    LSTATUS Redirected() const { return m_lRedirected; }

private:
    const HKEY m_hPredefined;
    const std::wstring m_scratch;
    UniqueRegKey m_scratchKey;
    LSTATUS m_lCreated = ERROR_SUCCESS;
    LSTATUS m_lRedirected = ERROR_SUCCESS;
};
