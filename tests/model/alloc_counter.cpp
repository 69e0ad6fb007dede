// Counts calls of the global operator new, for tests that want none.
#include <cstdlib>
#include <new>

int AllocationCount = 0;

void* operator new(std::size_t size)
{
    ++AllocationCount;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
