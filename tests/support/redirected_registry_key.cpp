#include "tests/support/redirected_registry_key.h"

RedirectedRegistryKey::RedirectedRegistryKey(HKEY hPredefined, const wchar_t *pScratch)
    : m_hPredefined(hPredefined), m_scratch(pScratch)
{
    // What an earlier run left behind would show through.
    RegDeleteTreeW(HKEY_CURRENT_USER, pScratch);
    HKEY hScratch = nullptr;
    m_lCreated = RegCreateKeyW(HKEY_CURRENT_USER, pScratch, &hScratch);
    m_scratchKey.Reset(hScratch);
    m_lRedirected = m_lCreated == ERROR_SUCCESS ? RegOverridePredefKey(hPredefined, hScratch) : m_lCreated;
}

RedirectedRegistryKey::~RedirectedRegistryKey()
{
    RegOverridePredefKey(m_hPredefined, nullptr);
    m_scratchKey.Reset();
    RegDeleteTreeW(HKEY_CURRENT_USER, m_scratch.c_str());
}
