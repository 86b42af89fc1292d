/*
 * Keeps one process-wide atomic count that every constructor, copying included, raises and the
 * destructor lowers, so the two sides balance.
 */
#include "aax/sdk/AAX_CLiveObject.h"

#include <atomic>

namespace {

std::atomic<int32_t> gLiveObjects{0};

}  // namespace

AAX_CLiveObject::AAX_CLiveObject() { gLiveObjects.fetch_add(1); }
AAX_CLiveObject::AAX_CLiveObject(const AAX_CLiveObject&) { gLiveObjects.fetch_add(1); }
AAX_CLiveObject::~AAX_CLiveObject() { gLiveObjects.fetch_sub(1); }

int32_t AAX_CLiveObject::Count() { return gLiveObjects.load(); }
