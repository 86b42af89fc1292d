#include "support/ZorbelSupport.h"

#include <cerrno>
#include <cstring>

namespace zorbel {

const status_t kOK;
const status_t kError("Error");
const status_t kOutOfMemory("Out of Memory");
const status_t kUnimplemented("Unimplemented");
const status_t kAccessDenied("Access Denied");
const status_t kDataNotFound("Data not Found");
const status_t kFileNotFound("File not Found");
const status_t kBadArgument("Bad Argument");
const status_t kBadData("Bad Data");
const status_t kBadObject("Bad Object");
const status_t kTimedOut("Timed Out");
const status_t kIOError("I/O Error");
const status_t kLockFailed("Lock Failed");
const status_t kTypeMismatch("Type Mismatch");
const status_t kZLibError("ZLib Error");
const status_t kSSLError("SSL Error");
const status_t kLogicError("Logic Error");

status_t OSErrorStatus() { return OSErrorStatus(errno); }

status_t OSErrorStatus(int errorNumber) {
  // glibc's strerror gives texts that live for the whole process for every known number; the
  // pointer never equals one of the constants above because those are our own literals.
  return status_t(strerror(errorNumber));
}

}  // namespace zorbel
