#include "util/TouchHandle.h"

TouchHandle& TouchHandle::operator=(ReleaseFunction&& release) {
  ReleaseFunction incoming = std::move(release);
  release = nullptr;
  this->release();
  mRelease = std::move(incoming);
  return *this;
}

TouchHandle& TouchHandle::operator=(TouchHandle&& other) {
  if (&other != this) *this = std::move(other.mRelease);
  return *this;
}

void TouchHandle::release() {
  // Emptied before the call, so that a function that reaches this handle again finds it empty.
  ReleaseFunction held = std::move(mRelease);
  mRelease = nullptr;
  if (held) held();
}
