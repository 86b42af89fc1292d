// Basic types and the status result of the zorbel library.
//
// Every zorbel and orvacommon operation reports its outcome as a status_t: a pointer to a
// constant text, null for success. Statuses are compared by pointer identity, never by text,
// so a caller tests for a particular failure by comparing with one of the constants below.
// Plain values; any thread may pass them around.
#ifndef ZORBEL_SUPPORT_ZORBELSUPPORT_H
#define ZORBEL_SUPPORT_ZORBELSUPPORT_H

#include <cstddef>
#include <cstdint>

namespace zorbel {

using int8 = std::int8_t;
using uint8 = std::uint8_t;
using int16 = std::int16_t;
using uint16 = std::uint16_t;
using int32 = std::int32_t;
using uint32 = std::uint32_t;
using int64 = std::int64_t;
using uint64 = std::uint64_t;
using float32 = float;
using float64 = double;

/** "Never" for every 64-bit microsecond time and time limit. */
constexpr uint64 kNever = 0xFFFFFFFFFFFFFFFFull;

/** Builds the four-character code 'ABCD' (A in the most significant byte). */
constexpr uint32 FourCC(const char (&c)[5]) {
  return (uint32(uint8(c[0])) << 24) | (uint32(uint8(c[1])) << 16) | (uint32(uint8(c[2])) << 8) |
         uint32(uint8(c[3]));
}

/** The outcome of an operation: no text means success. Copying never allocates. */
class status_t {
 public:
  constexpr status_t() : mText(nullptr) {}
  constexpr explicit status_t(const char* text) : mText(text) {}

  constexpr bool IsOK() const { return mText == nullptr; }
  constexpr bool IsError() const { return mText != nullptr; }

  /** The stored text, or "OK" for success. */
  const char* GetText() const { return mText ? mText : "OK"; }

  /** Identity of the text pointers: equal only to a copy of the same constant. */
  constexpr bool operator==(const status_t& o) const { return mText == o.mText; }
  constexpr bool operator!=(const status_t& o) const { return mText != o.mText; }

  /** Keeps the first failure: returns *this when it is an error, otherwise the other status. */
  status_t operator|(const status_t& o) const { return IsError() ? *this : o; }
  status_t& operator|=(const status_t& o) {
    if (IsOK()) mText = o.mText;
    return *this;
  }

 private:
  const char* mText;
};

// The failure constants, in the library's order (success first).
extern const status_t kOK;
extern const status_t kError;
extern const status_t kOutOfMemory;
extern const status_t kUnimplemented;
extern const status_t kAccessDenied;
extern const status_t kDataNotFound;
extern const status_t kFileNotFound;
extern const status_t kBadArgument;
extern const status_t kBadData;
extern const status_t kBadObject;
extern const status_t kTimedOut;
extern const status_t kIOError;
extern const status_t kLockFailed;
extern const status_t kTypeMismatch;
extern const status_t kZLibError;
extern const status_t kSSLError;
extern const status_t kLogicError;

/** The operating-system error status: the runtime library's text for the calling thread's last
 *  error number (errno). Never equal to one of the constants above. */
status_t OSErrorStatus();
/** The same for a given error number. */
status_t OSErrorStatus(int errorNumber);

/** The out-of-memory report: logs (and, throttled, prints a stack trace). Never fails; the caller
 *  then gives up and answers kOutOfMemory. */
void WarnOutOfMemory(const char* sourceFile, int sourceLine);

/** The assertion path: logs "ASSERTION FAILED: ..." at the critical level, then stops the process. */
[[noreturn]] void AssertionFailed(const char* sourceFile, const char* sourceFunction, int sourceLine,
                                  const char* message);

}  // namespace zorbel

/** Stops the process with a critical log line when the condition is false. */
#define ZORBEL_ASSERT(cond, msg)                                            \
  do {                                                                      \
    if (!(cond)) ::zorbel::AssertionFailed(__FILE__, __func__, __LINE__, msg); \
  } while (0)

/** Reports a failed allocation with the caller's source location. */
#define ZWARN_OUT_OF_MEMORY ::zorbel::WarnOutOfMemory(__FILE__, __LINE__)

/** Returns the status of the expression from the enclosing function when it is a failure. */
#define ZRETURN_ON_ERROR(expr)                       \
  do {                                               \
    const ::zorbel::status_t zret_status_ = (expr);  \
    if (zret_status_.IsError()) return zret_status_; \
  } while (0)

/** Returns kOutOfMemory (after the report) when the pointer is null. */
#define ZRETURN_OUT_OF_MEMORY_ON_NULL(ptr) \
  do {                                     \
    if ((ptr) == nullptr) {                \
      ZWARN_OUT_OF_MEMORY;                 \
      return ::zorbel::kOutOfMemory;       \
    }                                      \
  } while (0)

#endif
