// Makes calls of the loaded module fail as they do under memory pressure: the module's import slot
// of one function is pointed at a stand-in that fails the chosen call made on the arming thread and
// passes every other call on. Other threads and other modules call the real function throughout.
// One object at a time; set up and undone while the module runs nothing on other threads through
// the slot.
#pragma once

#include <windows.h>

enum class ModuleCall
{
    CoTaskMemAlloc,     // null
    Malloc,             // null (operator new of the module's C++ runtime rests on it)
    CreateSemaphoreA,   // null, last error ERROR_NOT_ENOUGH_MEMORY
};

const char *ModuleCallName(ModuleCall call);

class ModuleCallFailure
{
public:
    // Fails call number nth (from 1) that the module makes on this thread; nth 0 fails them all.
    ModuleCallFailure(HMODULE hModule, ModuleCall call, LONG nth);
    ~ModuleCallFailure();
    ModuleCallFailure(const ModuleCallFailure &) = delete;
    ModuleCallFailure &operator=(const ModuleCallFailure &) = delete;

    bool Applied() const { return m_ppSlot != nullptr; }
    // Calls made on this thread so far, and whether one of them was made to fail.
    LONG Calls() const;
    bool Failed() const;

private:
    void **m_ppSlot = nullptr;
    void *m_pOriginal = nullptr;
};
