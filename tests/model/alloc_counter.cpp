// Counts calls of the global operator new, for tests that want none.
//
// Every replaceable form is replaced, not just the plain one: a form left to
// the standard library would allocate with its own operator new and could be
// freed by ours (or the other way round), which the sanitizers report as a
// mismatched pair, and its allocations would go uncounted.
#include <cstdlib>
#include <new>
#ifdef _WIN32
#include <malloc.h>
#endif

int AllocationCount = 0;

namespace {

void* Allocate(std::size_t size)
{
    ++AllocationCount;
    return std::malloc(size ? size : 1);
}

void* AllocateAligned(std::size_t size, std::align_val_t align)
{
    ++AllocationCount;
    const auto a = static_cast<std::size_t>(align);
#ifdef _WIN32
    // Windows' C library has no aligned_alloc; its aligned blocks are freed
    // with _aligned_free.
    return _aligned_malloc(size ? size : 1, a);
#else
    // aligned_alloc wants a size that is a multiple of the alignment.
    const std::size_t rounded = (size ? size + a - 1 : a) / a * a;
    return std::aligned_alloc(a, rounded);
#endif
}

void FreeAligned(void* p)
{
#ifdef _WIN32
    _aligned_free(p);
#else
    std::free(p);
#endif
}

template <typename P>
P OrThrow(P p)
{
    if (!p)
        throw std::bad_alloc();
    return p;
}

}  // namespace

void* operator new(std::size_t size) { return OrThrow(Allocate(size)); }
void* operator new[](std::size_t size) { return OrThrow(Allocate(size)); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new(std::size_t size, std::align_val_t al) { return OrThrow(AllocateAligned(size, al)); }
void* operator new[](std::size_t size, std::align_val_t al) { return OrThrow(AllocateAligned(size, al)); }
void* operator new(std::size_t size, std::align_val_t al, const std::nothrow_t&) noexcept
{
    return AllocateAligned(size, al);
}
void* operator new[](std::size_t size, std::align_val_t al, const std::nothrow_t&) noexcept
{
    return AllocateAligned(size, al);
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { FreeAligned(p); }
void operator delete[](void* p, std::align_val_t) noexcept { FreeAligned(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { FreeAligned(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { FreeAligned(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { FreeAligned(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { FreeAligned(p); }
