#include "util/AbstractObjectRecycler.h"

#include "system/Mutex.h"
#include "system/SetupSystem.h"

namespace zorbel {

namespace {

// The first recycler of the process-wide list (null when empty). Constant-initialised, so pools
// built while the library loads can link in whatever the order of static initialisation.
AbstractObjectRecycler* gFirstRecycler = nullptr;

// The recycler list changes under the set-up mutex when one exists. Pools built while the library
// loads (before any set-up object) and destroyed at unload (after the last one) find none; no
// other thread runs then.
Mutex* GetRecyclerListMutex() { return GetGlobalSetupMutex(); }

}  // namespace

AbstractObjectRecycler::AbstractObjectRecycler() : mPrev(nullptr), mNext(nullptr) {
  MutexGuard guard(GetRecyclerListMutex());
  mNext = gFirstRecycler;
  if (gFirstRecycler) gFirstRecycler->mPrev = this;
  gFirstRecycler = this;
}

AbstractObjectRecycler::~AbstractObjectRecycler() {
  MutexGuard guard(GetRecyclerListMutex());
  if (mPrev)
    mPrev->mNext = mNext;
  else if (gFirstRecycler == this)
    gFirstRecycler = mNext;
  if (mNext) mNext->mPrev = mPrev;
  mPrev = mNext = nullptr;
}

AbstractObjectRecycler* AbstractObjectRecycler::GetFirstRecycler() { return gFirstRecycler; }

uint32 FreeEmptySlabsOfAllPools() {
  MutexGuard guard(GetRecyclerListMutex());
  uint32 total = 0;
  AbstractObjectRecycler* recycler = AbstractObjectRecycler::GetFirstRecycler();
  while (recycler) {
    const uint32 freed = recycler->FreeUnusedSlabs();
    total += freed;
    // Destroying objects of one pool may have released objects of pools already visited.
    recycler = freed ? AbstractObjectRecycler::GetFirstRecycler() : recycler->GetNextRecycler();
  }
  return total;
}

void PrintAllPoolStatistics() {
  MutexGuard guard(GetRecyclerListMutex());
  for (AbstractObjectRecycler* r = AbstractObjectRecycler::GetFirstRecycler(); r; r = r->GetNextRecycler())
    r->PrintStatistics();
}

}  // namespace zorbel
