// zorbel::PageMemoryStrategy: blocks of whole pages taken straight from the system and given
// straight back to it, for large buffers that grow as outside bytes arrive (an inflating body, a
// large frame being received).
//
// The C allocator copies a block that grows past its neighbours, and it keeps freed blocks for
// reuse below a threshold that rises with the blocks it has seen: a buffer doubling to tens of
// megabytes then pays a copy of all it holds at each step (and the first touch of every new page
// behind it), and what it leaves behind stays in the process. Pages from the system grow by being
// remapped, so that a step costs only the pages it adds as they are written, and they leave the
// process the moment the buffer lets them go.
//
//   ByteBuffer big(64 * 1024, nullptr, &PageMemoryStrategy::Get());
//
// Stateless: one process-wide object, used by any thread. Blocks are rounded up to whole pages.
#ifndef ZORBEL_SYSTEM_PAGEMEMORYSTRATEGY_H
#define ZORBEL_SYSTEM_PAGEMEMORYSTRATEGY_H

#include "util/IMemoryAllocationStrategy.h"

namespace zorbel {

class PageMemoryStrategy : public IMemoryAllocationStrategy {
 public:
  /** The process's one strategy (it lives as long as the library). */
  static PageMemoryStrategy& Get();

  void* Allocate(size_t size) override;
  void* Reallocate(void* block, size_t newSize, size_t oldSize, bool retainData) override;
  void Release(void* block, size_t size) override;
};

}  // namespace zorbel

#endif
