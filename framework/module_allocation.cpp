// The allocation operators of a Windows module, over the process heap
// (kernel32, on every Windows the simulator runs on). The compiler's
// support library, which would otherwise supply them, also brings start-up
// code, exit handlers and exception machinery, which a module does
// without: it is built without exceptions, so allocation failure is a null
// result (nothrow forms only).
#include <windows.h>

#include <cstddef>
#include <new>

namespace std {
const nothrow_t nothrow{};
}

namespace {
void* allocate(std::size_t size) { return HeapAlloc(GetProcessHeap(), 0, size != 0 ? size : 1); }
void release(void* block) {
    if (block != nullptr) HeapFree(GetProcessHeap(), 0, block);
}
}  // namespace

void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void operator delete(void* block) noexcept { release(block); }
void operator delete[](void* block) noexcept { release(block); }
void operator delete(void* block, std::size_t) noexcept { release(block); }
void operator delete[](void* block, std::size_t) noexcept { release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { release(block); }
