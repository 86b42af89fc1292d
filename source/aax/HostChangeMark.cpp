/*
 * One thread-local record carries the whole exchange: a scope saves it and overwrites it with the
 * pushed parameter and value, consume clears its active flag on a match, and the scope's end
 * writes the saved record back.
 */
#include "aax/HostChangeMark.h"

namespace AAXClasses {

HostChangeMark::Scope::Scope(HostChangeMark& mark, int parameterIndex, float value)
    : mMark(mark),
      mOuterActive(mark.mMarks.get().active),
      mOuterIndex(mark.mMarks.get().index),
      mOuterValue(mark.mMarks.get().value) {
  Mark& current = mMark.mMarks.get();
  current.active = true;
  current.index = parameterIndex;
  current.value = value;
}

HostChangeMark::Scope::~Scope() {
  Mark& current = mMark.mMarks.get();
  current.active = mOuterActive;
  current.index = mOuterIndex;
  current.value = mOuterValue;
}

bool HostChangeMark::consume(int parameterIndex, float value) {
  Mark& current = mMarks.get();
  // The float comparison is exact: with 0.5 pushed, a notice carrying 0.50001 does not consume the
  // mark, and NaN never matches.
  if (!current.active || (current.index != parameterIndex) || !(current.value == value)) return false;
  current.active = false;
  return true;
}

bool HostChangeMark::isSet() const { return mMarks.get().active; }

void HostChangeMark::clear() { mMarks.get().active = false; }

}  // namespace AAXClasses
