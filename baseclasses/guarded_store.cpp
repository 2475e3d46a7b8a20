#include "baseclasses/guarded_store.h"

#include <cstdint>
#include <cstring>

#if defined(__GNUC__) && defined(__i386__) && !defined(_MSC_VER)

// GCC has no __try. x86 structured exception handling needs no compiler support, only a record
// {previous, handler} on the stack linked in at fs:0, so the store is a small routine of its own:
// it links a record, stores, and unlinks it. On a fault the handler resumes the routine at its fault
// label with the stack and frame pointer of the routine itself (the record sits just below the saved
// frame pointer) and E_FAIL in eax; nothing else was pushed, so nothing else needs unwinding.
extern "C"
{
    HRESULT __cdecl ZntStoreWordGuarded(void *pTarget, std::uint32_t value);
    void ZntStoreWordFaulted();
    EXCEPTION_DISPOSITION __cdecl ZntStoreWordHandler(EXCEPTION_RECORD *pRecord, void *pEstablisherFrame,
                                                      CONTEXT *pContext, void *pDispatcherContext);
}

asm(R"(
    .text
    .p2align 4
    .globl _ZntStoreWordGuarded
_ZntStoreWordGuarded:
    pushl %ebp
    movl %esp, %ebp
    pushl $_ZntStoreWordHandler
    pushl %fs:0
    movl %esp, %fs:0
    movl 8(%ebp), %ecx
    movl 12(%ebp), %edx
    movl %edx, (%ecx)
    xorl %eax, %eax
.LZntStoreWordUnlink:
    movl (%esp), %ecx
    movl %ecx, %fs:0
    movl %ebp, %esp
    popl %ebp
    ret
    .globl _ZntStoreWordFaulted
_ZntStoreWordFaulted:
    jmp .LZntStoreWordUnlink
)");

extern "C" EXCEPTION_DISPOSITION __cdecl ZntStoreWordHandler(EXCEPTION_RECORD *pRecord,
                                                             void *pEstablisherFrame, CONTEXT *pContext,
                                                             void *)
{
    // An unwind passing through on behalf of a handler further up has nothing to undo here.
    if (pRecord->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND))
        return ExceptionContinueSearch;
    const auto record = reinterpret_cast<std::uint32_t>(pEstablisherFrame);
    pContext->Esp = static_cast<DWORD>(record);
    pContext->Ebp = static_cast<DWORD>(record + 2 * sizeof(void *));   // the record, then the saved ebp
    pContext->Eip = static_cast<DWORD>(reinterpret_cast<std::uint32_t>(&ZntStoreWordFaulted));
    pContext->Eax = static_cast<DWORD>(E_FAIL);
    return ExceptionContinueExecution;
}

#elif defined(__GNUC__) && defined(__x86_64__) && !defined(_MSC_VER)

// x64 structured exception handling is table-based: no record on the stack, but unwind data naming
// a handler for the routine's code range. The routines are leaves that touch neither the stack nor
// a callee-saved register, so on a fault the handler only resumes at the fault label, which returns
// E_FAIL to the routine's caller from the same stack pointer.
extern "C"
{
    HRESULT ZntStoreDwordGuarded(void *pTarget, std::uint32_t value);
    HRESULT ZntStoreQwordGuarded(void *pTarget, std::uint64_t value);
    void ZntStoreGuardedFaulted();
    EXCEPTION_DISPOSITION ZntStoreGuardedHandler(EXCEPTION_RECORD *pRecord, void *pEstablisherFrame,
                                                 CONTEXT *pContext, void *pDispatcherContext);
}

asm(R"(
    .text
    .macro znt_guarded_store name, move, source
    .p2align 4
    .globl \name
    .def \name; .scl 2; .type 32; .endef
    .seh_proc \name
\name:
    .seh_handler ZntStoreGuardedHandler, @except
    .seh_endprologue
    \move \source, (%rcx)
    xorl %eax, %eax
    ret
    .seh_endproc
    .endm

    znt_guarded_store ZntStoreDwordGuarded, movl, %edx
    znt_guarded_store ZntStoreQwordGuarded, movq, %rdx

    .p2align 4
    .globl ZntStoreGuardedFaulted
ZntStoreGuardedFaulted:
    movl $0x80004005, %eax
    ret
)");

extern "C" EXCEPTION_DISPOSITION ZntStoreGuardedHandler(EXCEPTION_RECORD *pRecord, void *, CONTEXT *pContext,
                                                        void *)
{
    if (pRecord->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND))
        return ExceptionContinueSearch;
    // Rsp is still the one the routine was entered with: its return address is on top.
    pContext->Rip = reinterpret_cast<DWORD64>(&ZntStoreGuardedFaulted);
    return ExceptionContinueExecution;
}

#endif

namespace
{
#if defined(_MSC_VER)

template <class T>
HRESULT Store(T *pTarget, T value)
{
    __try
    {
        *static_cast<volatile T *>(pTarget) = value;
    }
    __except (EXCEPTION_EXECUTE_HANDLER)
    {
        return E_FAIL;
    }
    return S_OK;
}

#elif defined(__GNUC__) && defined(__i386__)

template <class T>
HRESULT Store(T *pTarget, T value)
{
    static_assert(sizeof(T) == sizeof(std::uint32_t), "one word on x86");
    std::uint32_t word;
    std::memcpy(&word, &value, sizeof word);
    return ZntStoreWordGuarded(pTarget, word);
}

#elif defined(__GNUC__) && defined(__x86_64__)

template <class T>
HRESULT Store(T *pTarget, T value)
{
    static_assert(sizeof(T) == sizeof(std::uint32_t) || sizeof(T) == sizeof(std::uint64_t), "a word on x64");
    if constexpr (sizeof(T) == sizeof(std::uint32_t))
    {
        std::uint32_t word;
        std::memcpy(&word, &value, sizeof word);
        return ZntStoreDwordGuarded(pTarget, word);
    }
    else
    {
        std::uint64_t word;
        std::memcpy(&word, &value, sizeof word);
        return ZntStoreQwordGuarded(pTarget, word);
    }
}

#else

// Other targets have no guard here and store plainly.
template <class T>
HRESULT Store(T *pTarget, T value)
{
    *pTarget = value;
    return S_OK;
}

#endif
} // namespace

HRESULT GuardedStore(LONG *pTarget, LONG value)
{
    return Store(pTarget, value);
}

HRESULT GuardedStore(BSTR *pTarget, BSTR value)
{
    return Store(pTarget, value);
}
