#include "harness/import_patch.h"

#include <cstring>

std::vector<ImportSlot> NamedImports(HMODULE hModule)
{
    auto *base = reinterpret_cast<BYTE *>(hModule);
    const auto *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(base);
    const auto *nt = reinterpret_cast<const IMAGE_NT_HEADERS *>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY &imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    std::vector<ImportSlot> slots;
    if (imports.VirtualAddress == 0)
        return slots;
    for (auto *pDll = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR *>(base + imports.VirtualAddress);
         pDll->Name != 0; ++pDll)
    {
        // Without the lookup table the slots cannot be told apart by name.
        if (pDll->OriginalFirstThunk == 0)
            continue;
        const char *dllName = reinterpret_cast<const char *>(base + pDll->Name);
        auto *pNames = reinterpret_cast<const IMAGE_THUNK_DATA *>(base + pDll->OriginalFirstThunk);
        auto *pSlots = reinterpret_cast<IMAGE_THUNK_DATA *>(base + pDll->FirstThunk);
        for (; pNames->u1.AddressOfData != 0; ++pNames, ++pSlots)
        {
            if (IMAGE_SNAP_BY_ORDINAL(pNames->u1.Ordinal))
                continue;
            const auto *pByName =
                reinterpret_cast<const IMAGE_IMPORT_BY_NAME *>(base + pNames->u1.AddressOfData);
            slots.push_back({dllName, reinterpret_cast<const char *>(pByName->Name),
                             reinterpret_cast<void **>(&pSlots->u1.Function)});
        }
    }
    return slots;
}

bool RetargetImport(void **ppSlot, void *pTarget)
{
    DWORD oldProtect = 0;
    if (!VirtualProtect(ppSlot, sizeof(*ppSlot), PAGE_READWRITE, &oldProtect))
        return false;
    *ppSlot = pTarget;
    VirtualProtect(ppSlot, sizeof(*ppSlot), oldProtect, &oldProtect);
    return true;
}

namespace
{
bool RedirectSlot(const ImportSlot &slot, const ImportRedirect &redirect)
{
    if (std::strcmp(slot.pName, redirect.pName) != 0)
        return false;
    void *pCurrent = *slot.ppSlot;
    if (*redirect.ppOriginal != nullptr && *redirect.ppOriginal != pCurrent)
        return false;
    *redirect.ppOriginal = pCurrent;
    return RetargetImport(slot.ppSlot, redirect.pReplacement);
}
}   // namespace

int RedirectImports(HMODULE hModule, const ImportRedirect *pRedirects, size_t cRedirects)
{
    int cRedirected = 0;
    for (const ImportSlot &slot : NamedImports(hModule))
    {
        for (size_t i = 0; i < cRedirects; ++i)
            cRedirected += RedirectSlot(slot, pRedirects[i]) ? 1 : 0;
    }
    return cRedirected;
}

ImportPatch::ImportPatch(const char *pDll, const char *pName, void *pReplacement)
{
    for (const ImportSlot &slot : NamedImports(GetModuleHandleW(nullptr)))
    {
        if (lstrcmpiA(slot.pDll, pDll) != 0 || std::strcmp(slot.pName, pName) != 0)
            continue;
        void *pOriginal = *slot.ppSlot;
        if (RetargetImport(slot.ppSlot, pReplacement))
        {
            m_ppSlot = slot.ppSlot;
            m_pOriginal = pOriginal;
        }
        return;
    }
}

ImportPatch::~ImportPatch()
{
    if (m_ppSlot != nullptr)
        RetargetImport(m_ppSlot, m_pOriginal);
}
