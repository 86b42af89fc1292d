/*
 * Small helpers that work independently and keep no state between calls: reading a decimal number,
 * finding one byte run in another, printing or formatting bytes as hexadecimal, and gathering
 * Messages into a batch. Input comes through the arguments, and results go back by return value,
 * to a stdio stream, or into the caller's MessageRef. The two hexadecimal routines differ in their
 * output: one writes to a stream, with optional columns, and the other builds a String.
 */
#include "util/MiscUtilityFunctions.h"

#include <cstring>
#include <new>

namespace zorbel {

// Every leading '-' flips the sign, so "--5" gives 5, and parsing stops at the first non-digit:
// "12ab" gives 12. Blanks and '+' are not skipped, so " 5" gives 0, the same result as null or
// empty text.
int64 ParseInt64(const char* text) {
  if (text == nullptr) return 0;

  bool negative = false;
  while (*text == '-') {
    negative = !negative;
    text++;
  }

  // Unsigned arithmetic: an overlong run wraps modulo 2^64 instead of overflowing a signed value.
  uint64 value = 0;
  while ((*text >= '0') && (*text <= '9')) {
    value = value * 10 + uint64(*text - '0');
    text++;
  }
  // Negating while still unsigned lets "-9223372036854775808" through: its magnitude 2^63 does not
  // fit an int64, but its negation does.
  if (negative) value = uint64(0) - value;
  return static_cast<int64>(value);
}

}  // namespace zorbel

// ---- Byte searching and dumping ---------------------------------------------------------------

namespace zorbel {

namespace {
const char kDumpNullBuffer[] = "NULL buffer";
const char kDumpOneLineDescriptionFormat[] = "%s: ";
const char kDumpHeaderFormat[] = "--- %s (%u bytes): ";
const char kDumpRowFormat[] = "%04i: %s [%s]\n";
const char kHexByteFormat[] = "%02x";
// Longer descriptions are left out of the header so that it keeps its width.
constexpr size_t kMaxDumpDescriptionLength = 200;
}  // namespace

// The result points into haystack at the first match, or is null. An empty needle matches at the
// start, so the result is then haystack itself.
const uint8* FindBytes(const uint8* haystack, uint32 haystackSize, const uint8* needle,
                       uint32 needleSize) {
  if (needleSize == 0) return haystack;
  if (needleSize > haystackSize) return nullptr;
  if (needleSize == haystackSize)
    return (std::memcmp(haystack, needle, needleSize) == 0) ? haystack : nullptr;

  // Cannot wrap, since longer needles have returned already. With 10 bytes and a needle of 3 the
  // last start is 7, which the loop must include.
  const uint32 lastStart = haystackSize - needleSize;
  for (uint32 i = 0; i <= lastStart; i++) {
    if (haystack[i] == needle[0] && std::memcmp(&haystack[i], needle, needleSize) == 0)
      return &haystack[i];
  }
  return nullptr;
}

void DumpHexBytes(const void* bytes, uint32 numBytes, const char* optDescription, uint32 numColumns,
                  FILE* optFile) {
  FILE* out = optFile ? optFile : stdout;
  const uint8* b = static_cast<const uint8*>(bytes);

  if (numColumns == 0) {
    if (optDescription) std::fprintf(out, kDumpOneLineDescriptionFormat, optDescription);
    std::fputc('[', out);
    if (b) {
      for (uint32 i = 0; i < numBytes; i++) {
        if (i > 0) std::fputc(' ', out);
        std::fprintf(out, kHexByteFormat, b[i]);
      }
    } else {
      std::fputs(kDumpNullBuffer, out);
    }
    std::fputs("]\n", out);
    return;
  }

  const char* description =
      (optDescription && std::strlen(optDescription) < kMaxDumpDescriptionLength) ? optDescription
                                                                                  : "";
  const int headerLength = std::fprintf(out, kDumpHeaderFormat, description, numBytes);
  // The width of a full row: 4 offset digits, ": ", N characters, " [", 3N - 1 of hexadecimal and
  // "]", together 4N + 8, so 72 for 16 columns. The dashes fill what the header leaves of it.
  const uint64 lineLength = uint64(numColumns) * 4 + 8;
  for (uint64 i = (headerLength > 0) ? uint64(headerLength) : 0; i < lineLength; i++)
    std::fputc('-', out);
  std::fputc('\n', out);

  if (b == nullptr) {
    std::fputs(kDumpNullBuffer, out);
    std::fputc('\n', out);
    return;
  }

  // One row's printable characters, and its hexadecimal bytes ("xx " each, the last space cut).
  char* chars = new (std::nothrow) char[size_t(numColumns) + 1];
  char* hex = new (std::nothrow) char[size_t(numColumns) * 3 + 1];
  if (chars == nullptr || hex == nullptr) {
    ZWARN_OUT_OF_MEMORY;
    delete[] chars;
    delete[] hex;
    return;
  }

  for (uint32 rowStart = 0; rowStart < numBytes; rowStart += numColumns) {
    // A short last row, such as 4 of 20 bytes at 16 columns, pads its characters with blanks so
    // that the bracket stays aligned; its hexadecimal part just ends early.
    const uint32 rowCount = (numBytes - rowStart < numColumns) ? (numBytes - rowStart) : numColumns;
    char* h = hex;
    for (uint32 i = 0; i < numColumns; i++) {
      if (i < rowCount) {
        const uint8 c = b[rowStart + i];
        chars[i] = (c >= 0x20 && c <= 0x7E) ? char(c) : '.';
        if (i > 0) *h++ = ' ';
        // The size 3 counts the terminator, which the next byte's separator overwrites.
        std::snprintf(h, 3, kHexByteFormat, c);
        h += 2;
      } else {
        chars[i] = ' ';
      }
    }
    chars[numColumns] = '\0';
    *h = '\0';
    std::fprintf(out, kDumpRowFormat, int(rowStart), chars, hex);
  }

  delete[] chars;
  delete[] hex;
}

}  // namespace zorbel

// ---- Batches and hexadecimal text -------------------------------------------------------------

namespace zorbel {

namespace {
// The what code of a batch Message and the field that holds its Messages.
constexpr uint32 kBatchMessageWhat = 0x2150633D;  // '!Pc='
const char kBatchMessagesField[] = "!SnKy";
}  // namespace

// A lone Message is stored as it is; a batch is created only when a second one arrives. A newMsg
// that is itself a batch is nested, not merged.
status_t AddToBatchMessage(MessageRef& batchMsg, const MessageRef& newMsg, bool prepend) {
  if (batchMsg() == nullptr) {
    batchMsg = newMsg;
    return kOK;
  }
  if (batchMsg()->What() == kBatchMessageWhat) {
    return prepend ? batchMsg()->PrependMessage(kBatchMessagesField, newMsg)
                   : batchMsg()->AddMessage(kBatchMessagesField, newMsg);
  }

  MessageRef batch = GetMessageFromPool(kBatchMessageWhat);
  if (batch() == nullptr) {
    ZWARN_OUT_OF_MEMORY;
    return kOutOfMemory;
  }
  const MessageRef& first = prepend ? newMsg : batchMsg;
  const MessageRef& second = prepend ? batchMsg : newMsg;
  ZRETURN_ON_ERROR(batch()->AddMessage(kBatchMessagesField, first));
  ZRETURN_ON_ERROR(batch()->AddMessage(kBatchMessagesField, second));
  // Assigned only after both additions succeeded, so a failure leaves the caller's reference as it
  // was.
  batchMsg = batch;
  return kOK;
}

String BytesToHexString(const ByteBuffer& buffer) {
  const uint32 numBytes = buffer.GetNumBytes();
  const uint8* bytes = buffer.GetBuffer();
  String ret;
  if (numBytes == 0 || bytes == nullptr) return ret;
  if (numBytes < 0x40000000) (void)ret.ReserveBuffer(numBytes * 3 + 1);  // no 32-bit overflow
  static const char kDigits[] = "0123456789abcdef";
  for (uint32 i = 0; i < numBytes; i++) {
    if (i > 0) ret += ' ';
    ret += kDigits[bytes[i] >> 4];
    ret += kDigits[bytes[i] & 0x0F];
  }
  return ret;
}

}  // namespace zorbel
