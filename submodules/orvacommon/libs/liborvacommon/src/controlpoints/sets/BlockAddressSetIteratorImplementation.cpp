#include "controlpoints/sets/BlockAddressSetIteratorImplementation.h"

namespace orvacommon {

using zorbel::int16;
using zorbel::int32;
using zorbel::uint32;

namespace {
// Builds the pool when the library loads, like every process-wide pool of sets and iterators.
[[maybe_unused]] const bool kPoolBuiltAtLoad = (BlockAddressSetIteratorImplementation::GetPool(), true);
}  // namespace

ControlPointAddressSetIteratorRef BlockAddressSetIteratorImplementation::Obtain(const ControlPointAddress& corner0,
                                                                                 const ControlPointAddress& corner1) {
  return ObtainPrepared([&](BlockAddressSetIteratorImplementation& it) {
    it.mNumVarying = 0;
    for (uint32 t = 0; t < ControlPointAddress::kNumTokens; t++)
      if (corner0.GetToken(t) != corner1.GetToken(t)) it.mVarying[it.mNumVarying++] = zorbel::uint8(t);
    it.mCorners[0] = corner0;
    it.mCorners[1] = corner1;
    it.mCurrent = corner0;
    it.mLevel = it.mNumVarying - 1;
    it.mFirstPending = true;
  });
}

ControlPointAddressSetIteratorRef BlockAddressSetIteratorImplementation::Clone() const {
  // The counted base keeps its own count and pool.
  return ObtainPrepared([this](BlockAddressSetIteratorImplementation& it) { it = *this; });
}

const ControlPointAddress* BlockAddressSetIteratorImplementation::GetNext() {
  if (mFirstPending) {
    mFirstPending = false;
    return &mCurrent;
  }
  if (mLevel < 0) return nullptr;

  uint32 p = mVarying[mLevel];
  if (mCurrent.GetToken(p) == mCorners[1].GetToken(p)) {
    // This wheel is at its end: find the nearest slower one that is not, ...
    do {
      mLevel--;
    } while (mLevel >= 0 && mCurrent.GetToken(mVarying[mLevel]) == mCorners[1].GetToken(mVarying[mLevel]));
    if (mLevel < 0) return nullptr;  // every wheel at its end: the walk has ended and stays ended
    p = mVarying[mLevel];
    // ... and turn every faster wheel back to its start.
    for (int32 i = mNumVarying - 1; i > mLevel; i--) mCurrent.SetToken(mVarying[i], mCorners[0].GetToken(mVarying[i]));
    mLevel = mNumVarying - 1;
  }
  const bool downwards = int16(mCorners[0].GetToken(p)) > int16(mCorners[1].GetToken(p));
  mCurrent.SetToken(p, zorbel::uint16(mCurrent.GetToken(p) + (downwards ? -1 : 1)));
  return &mCurrent;
}

}  // namespace orvacommon
