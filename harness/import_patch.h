// Replacing a module's imported functions: the tests make a failure the platform gives only under
// memory pressure, the benchmark counts its own code's allocations. Only the module's import slots
// change: the exporting DLL, and every other module's calls into it, stay as they were. Set up and
// undo while no other thread calls through the slots concerned.
#pragma once

#include <windows.h>

#include <vector>

// One import of a module taken by name: the DLL it comes from, the function, and the slot the loader
// filled with the function's address.
struct ImportSlot
{
    const char *pDll;
    const char *pName;
    void **ppSlot;
};

// Every import of hModule taken by name, in the module's order (imports by ordinal are left out).
std::vector<ImportSlot> NamedImports(HMODULE hModule);

// Writes pTarget into the slot: later calls through it go to pTarget. False when the slot's page
// could not be made writable.
bool RetargetImport(void **ppSlot, void *pTarget);

// One function to redirect in a module's imports, from whichever DLL it is taken: the replacement,
// and where the function's own entry is kept (read from the first slot redirected, null before).
struct ImportRedirect
{
    const char *pName;
    void *pReplacement;
    void **ppOriginal;
};

template <class F>
ImportRedirect RedirectOf(const char *pName, F replacement, F *pOriginal)
{
    return {pName, reinterpret_cast<void *>(replacement), reinterpret_cast<void **>(pOriginal)};
}

// Retargets every slot of hModule's imports that a redirect names; how many slots changed. A name
// imported from two DLLs is redirected only where it leads to the first one's entry (memory of one
// runtime is never handed to another's).
int RedirectImports(HMODULE hModule, const ImportRedirect *pRedirects, size_t cRedirects);

// Replaces this program's import of pName from pDll (named without regard to case) while it lives.
class ImportPatch
{
public:
    ImportPatch(const char *pDll, const char *pName, void *pReplacement);
    ~ImportPatch();
    ImportPatch(const ImportPatch &) = delete;
    ImportPatch &operator=(const ImportPatch &) = delete;

    bool Applied() const { return m_ppSlot != nullptr; }

private:
    void **m_ppSlot = nullptr;   // null when the program does not import the function, or the write failed
    void *m_pOriginal = nullptr;
};
