#include "util/AbstractObjectRecycler.h"

#include <new>

#include "system/Mutex.h"

namespace zorbel {

namespace {

// The first recycler of the process-wide list (null when empty). Constant-initialised, so pools
// built while the library loads can link in whatever the order of static initialisation.
AbstractObjectRecycler* gFirstRecycler = nullptr;

// Guards the recycler list.
// TODO(setup): guard the list with GetGlobalSetupMutex() (system/SetupSystem.h) once it is in
// main; until then this private, never-destroyed mutex stands in for it. It is never destroyed so
// that pools destroyed late at exit can still unlink themselves.
Mutex& GetRecyclerListMutex() {
  alignas(Mutex) static unsigned char sStorage[sizeof(Mutex)];
  static Mutex* sMutex = new (sStorage) Mutex(true);
  return *sMutex;
}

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
