// The module's nothrow new. The C++ runtime's own calls the throwing new and catches its bad_alloc;
// with memory short, that throw needs memory too (its emergency lock is made on first use), fails,
// and throws again, until the stack is gone. Here a failed allocation stays a null pointer, without
// the exception path; the runtime's delete frees what malloc gave.
#include <cstdlib>
#include <new>

void *operator new(std::size_t cb, const std::nothrow_t &) noexcept
{
    return std::malloc(cb != 0 ? cb : 1);
}

void *operator new[](std::size_t cb, const std::nothrow_t &) noexcept
{
    return std::malloc(cb != 0 ? cb : 1);
}
