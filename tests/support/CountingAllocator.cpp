/*
 * Every replaced operator new goes through CountedAlloc or CountedAlignedAlloc, and wrapped
 * malloc, calloc and realloc calls arrive at the __wrap_ functions. Each route first raises the
 * calling thread's counter, then asks MustFail whether the size is to be refused, and only then
 * takes memory. A refused request is therefore counted too. All the state is thread-local, so
 * other threads neither disturb a count nor meet a simulated failure.
 */
#include "support/CountingAllocator.h"

#include <cstdlib>
#include <new>

// The linker's --wrap gives this name to the real malloc. CountedAlloc calls it directly, because
// a plain malloc call could be redirected to __wrap_malloc and counted twice.
extern "C" void* __real_malloc(std::size_t size);

namespace {
thread_local std::uint64_t tAllocations = 0;
// The range of ScopedAllocationFailure; empty (min > max) when none is active.
thread_local std::size_t tFailMin = 1;
thread_local std::size_t tFailMax = 0;
thread_local std::uint64_t tRefused = 0;

// Both bounds are inclusive. With the idle range 1..0 nothing is refused: size 0 is below 1, and
// any other size is above 0.
bool MustFail(std::size_t size) {
  if (size < tFailMin || size > tFailMax) return false;
  ++tRefused;
  return true;
}

void* CountedAlloc(std::size_t size) {
  ++tAllocations;
  if (MustFail(size)) return nullptr;
  // operator new must return a non-null pointer even for 0 bytes, while malloc(0) may return null,
  // which the callers would take for exhaustion.
  return __real_malloc(size ? size : 1);
}

void* CountedAlignedAlloc(std::size_t size, std::align_val_t align) {
  ++tAllocations;
  if (MustFail(size)) return nullptr;
  void* p = nullptr;
  std::size_t a = static_cast<std::size_t>(align);
  // posix_memalign rejects alignments below the size of a pointer, so with 8-byte pointers a
  // request for 4 is raised to 8.
  if (a < sizeof(void*)) a = sizeof(void*);
  if (posix_memalign(&p, a, size ? size : 1) != 0) return nullptr;
  return p;
}
}  // namespace

namespace testsupport {
std::uint64_t ThreadAllocationCount() { return tAllocations; }

ScopedAllocationFailure::ScopedAllocationFailure(std::size_t minSize, std::size_t maxSize) {
  tFailMin = minSize;
  tFailMax = maxSize;
  tRefused = 0;
}
ScopedAllocationFailure::~ScopedAllocationFailure() {
  // Goes back to the empty range, not to the one set before.
  tFailMin = 1;
  tFailMax = 0;
}
std::uint64_t ScopedAllocationFailure::Refused() const { return tRefused; }
}  // namespace testsupport

// Replacements of the global allocation functions. They are in the same object file as
// ThreadAllocationCount, so every test program that uses the counter gets them linked in.
void* operator new(std::size_t size) {
  void* p = CountedAlloc(size);
  if (!p) throw std::bad_alloc();
  return p;
}
void* operator new[](std::size_t size) {
  void* p = CountedAlloc(size);
  if (!p) throw std::bad_alloc();
  return p;
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return CountedAlloc(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return CountedAlloc(size); }
void* operator new(std::size_t size, std::align_val_t al) {
  void* p = CountedAlignedAlloc(size, al);
  if (!p) throw std::bad_alloc();
  return p;
}
void* operator new[](std::size_t size, std::align_val_t al) {
  void* p = CountedAlignedAlloc(size, al);
  if (!p) throw std::bad_alloc();
  return p;
}
void* operator new(std::size_t size, std::align_val_t al, const std::nothrow_t&) noexcept {
  return CountedAlignedAlloc(size, al);
}
void* operator new[](std::size_t size, std::align_val_t al, const std::nothrow_t&) noexcept {
  return CountedAlignedAlloc(size, al);
}
// One free serves every form of delete, since blocks from malloc and posix_memalign are both
// released by it.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

// The library's own heap blocks (String, ByteBuffer, pools) come from malloc and friends; the test
// programs are linked with --wrap for these so that they are counted too.
extern "C" {
void* __real_calloc(std::size_t n, std::size_t size);
void* __real_realloc(void* p, std::size_t size);

void* __wrap_malloc(std::size_t size) {
  ++tAllocations;
  if (MustFail(size)) return nullptr;
  return __real_malloc(size);
}
void* __wrap_calloc(std::size_t n, std::size_t size) {
  ++tAllocations;
  // The range is compared with the whole block: 4 items of 8 bytes are tested as 32.
  if (MustFail(n * size)) return nullptr;
  return __real_calloc(n, size);
}
void* __wrap_realloc(void* p, std::size_t size) {
  ++tAllocations;
  // As with a genuine realloc failure, the old block stays valid and still belongs to the caller.
  if (MustFail(size)) return nullptr;
  return __real_realloc(p, size);
}
}
