#include "system/PageMemoryStrategy.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

// Under AddressSanitizer the blocks come from malloc instead: its checks then see every access to
// them, which is worth more there than the pages' speed.
#if defined(__SANITIZE_ADDRESS__)
#define ZORBEL_PAGES_FROM_MALLOC 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZORBEL_PAGES_FROM_MALLOC 1
#endif
#endif

namespace zorbel {

PageMemoryStrategy& PageMemoryStrategy::Get() {
  static PageMemoryStrategy sStrategy;  // no state: usable from any static initialiser on
  return sStrategy;
}

#if defined(ZORBEL_PAGES_FROM_MALLOC)

void* PageMemoryStrategy::Allocate(size_t size) { return malloc(size); }

void* PageMemoryStrategy::Reallocate(void* block, size_t newSize, size_t, bool) { return realloc(block, newSize); }

void PageMemoryStrategy::Release(void* block, size_t) { free(block); }

#else

namespace {

size_t WholePages(size_t size) {
  static const size_t sPageSize = size_t(sysconf(_SC_PAGESIZE));
  return ((size + sPageSize - 1) / sPageSize) * sPageSize;
}

}  // namespace

void* PageMemoryStrategy::Allocate(size_t size) {
  // Mapped, not yet touched: the pages come as they are first written.
  void* block = mmap(nullptr, WholePages(size), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return (block == MAP_FAILED) ? nullptr : block;
}

void* PageMemoryStrategy::Reallocate(void* block, size_t newSize, size_t oldSize, bool /*retainData*/) {
  if (block == nullptr) return Allocate(newSize);
  // The pages move with their content: nothing is copied, whatever the size.
  void* moved = mremap(block, WholePages(oldSize), WholePages(newSize), MREMAP_MAYMOVE);
  return (moved == MAP_FAILED) ? nullptr : moved;
}

void PageMemoryStrategy::Release(void* block, size_t size) { (void)munmap(block, WholePages(size)); }

#endif

}  // namespace zorbel
