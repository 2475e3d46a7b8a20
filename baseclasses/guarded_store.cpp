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

#else

// Other targets (the product is a 32-bit module) have no guard here and store plainly.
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
