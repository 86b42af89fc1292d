/*
 * Implements a text type that keeps short texts inside the object and longer ones in a heap block,
 * together with a natural-order comparison. The length is stored beside the characters, which also
 * stay NUL-terminated because C functions such as strstr and strcmp read them directly. Growing
 * goes through SetFromChars or ReserveBuffer, and both leave the old text in place when memory
 * runs out. The recorded buffer size decides which allocator a block goes back to, so block and
 * size must change together. Methods that build a new text work out its full size first and
 * reserve it in one step.
 */
#include "util/String.h"

#include "support/HashFunctions.h"
#include "support/SmallCopy.h"
#include "support/ZeroBytes.h"
#include "util/SmallBlockStore.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <strings.h>
#include <utility>

namespace zorbel {

namespace {

const char kIndexOutOfBoundsText[] = "Index Out Of Bounds Exception";
const char kTrueText[] = "true";
const char kFalseText[] = "false";
const char kBoolStringFormat[] = "%s";
// Turns a number into its placeholder: 2 gives %2.
const char kPlaceholderFormat[] = "%%%li";
const char kDefaultDoubleFormat[] = "%f";
// A format that prints a format: 3 digits give %.03f, whose precision reads as 3.
const char kDoublePrecisionFormat[] = "%%.0%uf";

// The largest buffer, closing NUL included, whose size fits the 32-bit size fields. Sizes are
// added up in 64 bits and compared with this before they are narrowed.
constexpr uint64 kMaxBufferBytes = 0xFFFFFFFFull;
// Edit distances of texts up to this many entries per row need no heap.
constexpr uint32 kStackRowEntries = 256;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// The cast matters here and in the two functions below: the C character functions are undefined
// for negative values other than EOF, which a plain char above 127 can be.
bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }
char ToLower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }
char ToUpper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }
int Sign(int v) { return (v > 0) - (v < 0); }

// Prints with a printf format into out, however long the text gets. Null format = empty text.
status_t FormatInto(String& out, const char* format, ...) {
  if (format == nullptr) return out.SetFromChars(nullptr);
  // Texts of up to 63 characters are done after one print. For longer ones the first print only
  // supplies the length, from which an exact block is made for the second.
  char small[64];
  va_list args;
  va_start(args, format);
  va_list again;
  // The first print uses up args, so the second one needs a copy made beforehand.
  va_copy(again, args);
  const int needed = std::vsnprintf(small, sizeof(small), format, args);
  va_end(args);
  status_t ret;
  // A format that cannot be printed gives an empty text, not an error.
  if (needed < 0) {
    ret = out.SetFromChars(nullptr);
  } else if (static_cast<uint32>(needed) < sizeof(small)) {
    ret = out.SetFromChars(small, static_cast<uint32>(needed));
  } else {
    char* big = new (std::nothrow) char[static_cast<size_t>(needed) + 1];
    if (big == nullptr) {
      ZWARN_OUT_OF_MEMORY;
      ret = kOutOfMemory;
    } else {
      std::vsnprintf(big, static_cast<size_t>(needed) + 1, format, again);
      ret = out.SetFromChars(big, static_cast<uint32>(needed));
      delete[] big;
    }
  }
  va_end(again);
  return ret;
}

}  // namespace

// ==== Construction and assignment ================================================================

String::String(const char* chars) : String() { SetFromChars(chars); }

// A constructor has no status to return: when memory runs out, the new String simply stays empty.
String::String(const char* chars, uint32 maxLength) : String() { SetFromChars(chars, maxLength); }

// A failed copy is an empty String. Replace and SubstituteArg detect that by comparing the lengths
// of copy and source.
String::String(const String& other) : String() { SetFromSubstring(other, 0, kNoLimit); }

// Swapping with a fresh String allocates nothing, so it cannot fail, and it leaves other empty.
String::String(String&& other) noexcept : String() { SwapContents(other); }

// A heap block of up to SmallBlockStore::kLargestBytes comes from the store of small blocks (the
// names and texts of the Messages read from the network are made and dropped many times a second);
// a larger one from malloc. The buffer size tells which, so every block goes back where it came from.
namespace {

char* AllocateBlock(uint32 size) {
  return static_cast<char*>(SmallBlockStore::Serves(size) ? SmallBlockStore::Take(size) : std::malloc(size));
}

void ReleaseBlock(char* block, uint32 size) {
  if (SmallBlockStore::Serves(size)) {
    SmallBlockStore::Give(block, size);
  } else {
    std::free(block);
  }
}

// A block of newSize bytes holding the first keep bytes of block (oldSize bytes, given up on
// success); null, with block untouched, when memory ran out.
char* ReallocateBlock(char* block, uint32 oldSize, uint32 newSize, uint32 keep) {
  const bool wasSmall = SmallBlockStore::Serves(oldSize);
  const bool isSmall = SmallBlockStore::Serves(newSize);
  // A block of the store is as large as its class, so growth within the class needs no new one: 18
  // and 30 bytes both live in a 32-byte block. The caller then only records the new size.
  if (wasSmall && isSmall && SmallBlockStore::BlockBytes(oldSize) == SmallBlockStore::BlockBytes(newSize)) return block;
  // Both sizes belong to malloc. realloc leaves the old block valid when it returns null, which
  // keeps the promise made above.
  if (!wasSmall && !isSmall) return static_cast<char*>(std::realloc(block, newSize));
  char* grown = AllocateBlock(newSize);
  if (grown == nullptr) return nullptr;
  std::memcpy(grown, block, std::min(keep, newSize));
  // Given up only once the new block is filled, and with its old size, since that size selects the
  // allocator and the class.
  ReleaseBlock(block, oldSize);
  return grown;
}

}  // namespace

// Leaves the pointer and the size as they were, so the caller must overwrite them at once, as
// BecomeInlineEmpty and SetFromChars do.
void String::ReleaseHeapBlock() { ReleaseBlock(mChars.heapChars, mBufferSize); }

String& String::operator=(const char* chars) {
  SetFromChars(chars);
  return *this;
}

String& String::operator=(const String& other) {
  SetFromSubstring(other, 0, kNoLimit);
  return *this;
}

String& String::operator=(String&& other) noexcept {
  // Moving a String into itself would otherwise empty it. Dropping our own text before the swap
  // means that other ends up empty and does not receive our old text.
  if (&other != this) {
    BecomeInlineEmpty();
    SwapContents(other);
  }
  return *this;
}

// ==== Buffer ====================================================================================

status_t String::SetNewFromChars(const char* chars, uint32 maxLength) {
  // A byte form holds the characters and their NUL: the NUL is looked for eight bytes at a time.
  uint32 numChars = 0;
  // Whole words are read only while at least eight characters remain under maxLength. A word can
  // reach past the NUL, so maxLength must not exceed the number of bytes readable at chars.
  for (;; numChars += 8) {
    if (maxLength - numChars < 8) {
      while (numChars < maxLength && chars[numChars] != '\0') numChars++;
      break;
    }
    uint64 word;
    // Copied and not read through a cast pointer, because chars may have any alignment.
    std::memcpy(&word, chars + numChars, 8);
    if (const uint64 zeroBytes = FlagZeroBytes(word)) {
      numChars += FirstZeroByte(zeroBytes);
      break;
    }
  }
  if (numChars < kInlineBytes) {
    std::memcpy(mChars.inlineChars, chars, numChars);  // the rest of the new String's bytes are zero
    mLength = numChars;
    return kOK;
  }
  // The first heap block of a String that starts empty is exact (GrownBufferSize).
  const uint64 needed = uint64(numChars) + 1;
  char* block = needed > kMaxBufferBytes ? nullptr : AllocateBlock(uint32(needed));
  if (block == nullptr) {
    ZWARN_OUT_OF_MEMORY;
    return kOutOfMemory;
  }
  CopySmall(block, chars, numChars);
  block[numChars] = '\0';
  mChars.heapChars = block;
  // The size asked for, not the size of the block behind it; the store accepts any size of the
  // same class when the block is given back.
  mBufferSize = uint32(needed);
  mLength = numChars;
  return kOK;
}

// Chooses how large a buffer to allocate for numBytes, the NUL included; 0 means that the result
// would not fit 32 bits. Small sizes get 7 spare bytes, so 20 becomes 27. Middle sizes go to the
// first power of two above 2n - 3: 40 gives 77 and so 128. From 1026 bytes on the page rule
// applies: 3000 gives 4084 and 5000 gives 8180. That rule too yields more than numBytes, as the 12
// is added before rounding down.
uint32 String::GrownBufferSize(uint32 numBytes) const {
  // The first heap block of a String that starts empty is exact: most Strings are set once.
  if (numBytes < 9 || (mLength == 0 && IsInline())) return numBytes;
  if (numBytes < 32) return numBytes + 7;
  const uint64 twice = 2 * uint64(numBytes) - 3;
  uint64 size = 1;
  while (size <= twice) size <<= 1;
  // From about a page on, blocks are 4096k - 12 bytes so that block plus allocator header stays
  // within whole pages.
  if (size >= 4084) size = ((uint64(numBytes) + 12) & ~uint64(4095)) + 4084;
  return size > kMaxBufferBytes ? 0 : static_cast<uint32>(size);
}

void String::BecomeInlineEmpty() {
  if (!IsInline()) ReleaseHeapBlock();
  // Clears all the inline bytes and not just the first, which puts back the zeroed characters of a
  // new String.
  std::memset(mChars.inlineChars, 0, kInlineBytes);
  mBufferSize = kInlineBytes;
  mLength = 0;
}

// Makes room for numBytes, the NUL included, and keeps the text; it does not shrink a buffer. When
// it fails, nothing has changed. When it grows, pointers obtained earlier from GetChars may no
// longer be valid.
status_t String::ReserveBuffer(uint32 numBytes) {
  if (numBytes <= mBufferSize) return kOK;
  const uint32 newSize = GrownBufferSize(numBytes);
  if (newSize == 0) {
    ZWARN_OUT_OF_MEMORY;
    return kOutOfMemory;
  }
  char* block;
  if (IsInline()) {
    block = AllocateBlock(newSize);
    if (block == nullptr) {
      ZWARN_OUT_OF_MEMORY;
      return kOutOfMemory;
    }
    std::memcpy(block, mChars.inlineChars, std::min(mLength + 1, newSize));
  } else {
    // This can be the same block again, when its class in the store already has the room; then
    // only the recorded size changes.
    block = ReallocateBlock(mChars.heapChars, mBufferSize, newSize, mLength + 1);
    if (block == nullptr) {  // the old block is still ours and untouched
      ZWARN_OUT_OF_MEMORY;
      return kOutOfMemory;
    }
  }
  block[std::min(mLength, newSize - 1)] = '\0';
  mChars.heapChars = block;
  mBufferSize = newSize;
  return kOK;
}

// Exchanges the fields alone, so it cannot fail. A heap block changes owner together with the size
// that says how to release it.
void String::SwapContents(String& other) {
  std::swap(mChars, other.mChars);
  std::swap(mBufferSize, other.mBufferSize);
  std::swap(mLength, other.mLength);
}

// ==== Setting ===================================================================================

status_t String::SetFromChars(const char* chars, uint32 maxLength) {
  // The search for the NUL stops at maxLength, so a part of a longer text can be passed without a
  // terminator of its own.
  const uint32 numChars = chars ? static_cast<uint32>(strnlen(chars, maxLength)) : 0;
  if (numChars == 0) {
    // Keeps a heap block for the next text, whereas SetFromSubstring gives the block up when its
    // result is empty.
    mLength = 0;
    WritableChars()[0] = '\0';
    return kOK;
  }
  const uint64 needed = uint64(numChars) + 1;
  if (needed > mBufferSize) {
    // A source inside our own buffer is never longer than we are, so it never gets here.
    const uint32 newSize = needed > kMaxBufferBytes ? 0 : GrownBufferSize(uint32(needed));
    // Obtained before the old block is released, so that a failure leaves the old text intact.
    // ReserveBuffer is not used, as it would copy characters that are about to be replaced.
    char* block = newSize ? AllocateBlock(newSize) : nullptr;
    if (block == nullptr) {
      ZWARN_OUT_OF_MEMORY;
      return kOutOfMemory;
    }
    std::memcpy(block, chars, numChars);
    if (!IsInline()) ReleaseHeapBlock();
    mChars.heapChars = block;
    mBufferSize = newSize;
  } else {
    // The source may overlap the target: a String can be set from a part of its own text, which
    // memcpy would not allow.
    std::memmove(WritableChars(), chars, numChars);
  }
  WritableChars()[numChars] = '\0';
  mLength = numChars;
  return kOK;
}

// Takes the characters from first up to, but not including, afterLast: 2 and 4 of "abcdef" give
// "cd". An end beyond the text is cut back, so kNoLimit means up to the end, and a range that is
// empty or reversed gives an empty text. The source may be this String.
status_t String::SetFromSubstring(const String& source, uint32 first, uint32 afterLast) {
  const uint32 end = std::min(afterLast, source.mLength);
  if (first >= end) {
    BecomeInlineEmpty();
    return kOK;
  }
  return SetFromChars(source.GetChars() + first, end - first);
}

// ==== Access ====================================================================================

void String::VerifyIndex(uint32 index) const {
  // The position of the closing NUL already counts as out of bounds.
  ZORBEL_ASSERT(index < mLength, kIndexOutOfBoundsText);
}

char String::operator[](uint32 index) const {
  VerifyIndex(index);
  return GetChars()[index];
}

// ==== Appending and building ====================================================================

status_t String::AppendChars(const char* chars, uint32 numChars) {
  if (numChars == 0) return kOK;
  const uint64 needed = uint64(mLength) + numChars + 1;
  if (needed > kMaxBufferBytes) {
    ZWARN_OUT_OF_MEMORY;
    return kOutOfMemory;
  }
  // May move the buffer. So chars may point into our own text only when the room was reserved
  // beforehand, as the += for a String does when it is added to itself.
  ZRETURN_ON_ERROR(ReserveBuffer(static_cast<uint32>(needed)));
  char* dst = WritableChars();
  std::memmove(dst + mLength, chars, numChars);
  mLength += numChars;
  dst[mLength] = '\0';
  return kOK;
}

String& String::operator+=(const String& other) {
  if (&other == this) {
    // Reserve first, then re-read our (possibly moved) characters.
    const uint64 needed = 2 * uint64(mLength) + 1;
    if (needed > kMaxBufferBytes) {
      ZWARN_OUT_OF_MEMORY;
    } else if (ReserveBuffer(static_cast<uint32>(needed)).IsOK()) {
      AppendChars(GetChars(), mLength);
    }
  } else {
    AppendChars(other.GetChars(), other.mLength);
  }
  return *this;
}

String& String::operator+=(const char* chars) {
  if (chars == nullptr || *chars == '\0') return *this;
  // For pointers into different arrays the built-in <= gives no dependable answer; std::less_equal
  // is guaranteed to order any two pointers.
  const std::less_equal<const char*> le;
  const char* mine = GetChars();
  if (le(mine, chars) && le(chars, mine + mLength)) {
    // The source lives in our buffer, which growing may move: append from a copy.
    const String copy(chars);
    // Continues in the overload for Strings. If the copy could not be made it is empty, and
    // nothing is appended.
    return *this += copy;
  }
  AppendChars(chars, static_cast<uint32>(std::strlen(chars)));
  return *this;
}

String& String::operator+=(char c) {
  // A NUL would count in the length, yet end the text for every C function that reads it.
  if (c == '\0') return *this;
  // Room for the new character and the NUL after it.
  if (ReserveBuffer(mLength + 2).IsOK()) {
    char* dst = WritableChars();
    dst[mLength++] = c;
    dst[mLength] = '\0';
  }
  return *this;
}

String operator+(const String& a, const String& b) {
  return String::Joined(a.GetChars(), a.Length(), b.GetChars(), b.Length());
}

String operator+(const String& a, const char* b) {
  return String::Joined(a.GetChars(), a.Length(), b, b ? static_cast<uint32>(std::strlen(b)) : 0);
}

String operator+(const char* a, const String& b) {
  return String::Joined(a, a ? static_cast<uint32>(std::strlen(a)) : 0, b.GetChars(), b.Length());
}

// Joins up to three parts with one reservation for the total. A part may be null if its length is
// 0, because AppendChars returns before it looks at the pointer. When memory runs out the result
// is empty.
String String::Joined(const char* a, uint32 al, const char* b, uint32 bl, const char* c,
                      uint32 cl) {
  String result;
  const uint64 total = uint64(al) + bl + cl + 1;
  if (total > kMaxBufferBytes) {
    ZWARN_OUT_OF_MEMORY;
    return result;
  }
  if (result.ReserveBuffer(static_cast<uint32>(total)).IsError()) return result;
  // All the room is there: these cannot fail any more.
  result.AppendChars(a, al);
  result.AppendChars(b, bl);
  result.AppendChars(c, cl);
  return result;
}

// The result is a new object, so an argument that is this String's own text needs no copy.
String String::Repeated(const char* arg, uint32 argLen, uint32 count, bool prepend) const {
  if (argLen == 0 || count == 0) return *this;
  // Two 32-bit factors cannot overflow the 64-bit product. Appending "ab" twice to "x" needs 2 * 2
  // + 1 + 1 = 6 bytes.
  const uint64 total = uint64(argLen) * count + mLength + 1;
  if (total > kMaxBufferBytes) {
    ZWARN_OUT_OF_MEMORY;
    return String();
  }
  String result;
  if (result.ReserveBuffer(static_cast<uint32>(total)).IsError()) return String();
  if (!prepend) result.AppendChars(GetChars(), mLength);
  for (uint32 i = 0; i < count; i++) result.AppendChars(arg, argLen);
  if (prepend) result.AppendChars(GetChars(), mLength);
  return result;
}

String String::WithAppended(const String& str, uint32 count) const {
  return Repeated(str.GetChars(), str.Length(), count, false);
}

String String::WithAppended(const char* str, uint32 count) const {
  return Repeated(str, str ? static_cast<uint32>(std::strlen(str)) : 0, count, false);
}

String String::WithPrepended(const String& str, uint32 count) const {
  return Repeated(str.GetChars(), str.Length(), count, true);
}

String String::WithPrepended(const char* str, uint32 count) const {
  return Repeated(str, str ? static_cast<uint32>(std::strlen(str)) : 0, count, true);
}

String String::WithAppendedWord(const String& word, const char* separator) const {
  return WithAppendedWord(word.GetChars(), separator);
}

String String::WithAppendedWord(const char* word, const char* separator) const {
  if (word == nullptr || *word == '\0') return *this;
  const uint32 wordLen = static_cast<uint32>(std::strlen(word));
  if (separator == nullptr) separator = "";
  const uint32 sepLen = static_cast<uint32>(std::strlen(separator));
  // The separator is added only between two texts, and only if neither side brings it along. With
  // ", " as separator, "a" and "b" give "a, b"; "a, " and "b" give the same, as do "a" and ", b".
  if (HasChars() && sepLen > 0 && std::strncmp(word, separator, sepLen) != 0 &&
      !EndsWith(separator)) {
    return Joined(GetChars(), mLength, separator, sepLen, word, wordLen);
  }
  return Joined(GetChars(), mLength, word, wordLen);
}

String String::Padded(uint32 minLength, bool padOnRight, char padChar) const {
  if (mLength >= minLength) return *this;
  // The repeating methods take a C string, hence the one-character text. A NUL as padChar makes
  // that text empty, and the result is then an unpadded copy.
  const char pad[2] = {padChar, '\0'};
  return padOnRight ? WithAppended(pad, minLength - mLength) : WithPrepended(pad, minLength - mLength);
}

// ==== Removing ==================================================================================

String& String::operator-=(const String& other) {
  if (&other == this || *this == other) {
    SetFromChars(nullptr);
    return *this;
  }
  if (other.mLength == 0 || other.mLength > mLength) return *this;
  char* chars = WritableChars();
  // Searches from the back, so the last occurrence is the one removed: "abcab" minus "ab" leaves
  // "abc". The index is signed and 64 bits wide so that it can drop below 0 and end the loop.
  for (int64 i = int64(mLength) - other.mLength; i >= 0; --i) {
    if (std::memcmp(chars + i, other.GetChars(), other.mLength) == 0) {
      // The extra byte in the count brings the closing NUL along.
      std::memmove(chars + i, chars + i + other.mLength, mLength - i - other.mLength + 1);
      mLength -= other.mLength;
      break;
    }
  }
  return *this;
}

String String::WithoutSuffix(char c, uint32 maxToRemove) const {
  String result(*this);
  while (result.EndsWith(c)) {
    result.WritableChars()[--result.mLength] = '\0';
    if (--maxToRemove == 0) break;  // 0 wraps around: no limit
  }
  return result;
}

// ==== Comparing =================================================================================

bool String::operator==(const String& other) const {
  return &other == this ||
         (mLength == other.mLength && std::memcmp(GetChars(), other.GetChars(), mLength) == 0);
}

bool String::operator==(const char* chars) const {
  // A null pointer compares like the empty text.
  return std::strcmp(GetChars(), chars ? chars : "") == 0;
}

int String::CompareTo(const String& other) const {
  return std::strcmp(GetChars(), other.GetChars());
}

bool String::EqualsIgnoreCase(const String& other) const {
  return &other == this ||
         (mLength == other.mLength && strcasecmp(GetChars(), other.GetChars()) == 0);
}

bool String::EndsWith(char c) const { return mLength > 0 && GetChars()[mLength - 1] == c; }

bool String::EndsWith(const String& suffix) const {
  return suffix.mLength <= mLength &&
         std::memcmp(GetChars() + mLength - suffix.mLength, suffix.GetChars(), suffix.mLength) == 0;
}

bool String::EndsWith(const char* suffix) const {
  const size_t len = suffix ? std::strlen(suffix) : 0;
  // The length test has to come first: with a longer suffix the start address would lie before the
  // text. A null suffix matches like an empty one.
  return len <= mLength && std::memcmp(GetChars() + mLength - len, suffix ? suffix : "", len) == 0;
}

bool String::StartsWith(char c) const { return mLength > 0 && GetChars()[0] == c; }

bool String::StartsWith(const String& prefix) const {
  return prefix.mLength <= mLength && std::memcmp(GetChars(), prefix.GetChars(), prefix.mLength) == 0;
}

bool String::StartsWith(const char* prefix) const {
  return prefix == nullptr || std::strncmp(GetChars(), prefix, std::strlen(prefix)) == 0;
}

// ==== Searching and counting ====================================================================

int32 String::IndexOf(char c, uint32 fromIndex) const {
  if (fromIndex >= mLength || c == '\0') return -1;
  const char* chars = GetChars();
  const void* hit = std::memchr(chars + fromIndex, c, mLength - fromIndex);
  return hit ? int32(static_cast<const char*>(hit) - chars) : -1;
}

int32 String::IndexOf(const String& needle, uint32 fromIndex) const {
  return IndexOf(needle.GetChars(), fromIndex);
}

int32 String::IndexOf(const char* needle, uint32 fromIndex) const {
  // From the end of the text on nothing is found, not even an empty needle; at an earlier
  // fromIndex an empty needle is found right there.
  if (fromIndex >= mLength) return -1;
  const char* chars = GetChars();
  const char* hit = std::strstr(chars + fromIndex, needle ? needle : "");
  return hit ? int32(hit - chars) : -1;
}

int32 String::LastIndexOf(char c) const {
  if (c == '\0') return -1;
  const char* chars = GetChars();
  // Counts one above the position under test, since an unsigned index could not go below 0 to end
  // the loop.
  for (uint32 i = mLength; i > 0; --i) {
    if (chars[i - 1] == c) return int32(i - 1);
  }
  return -1;
}

int32 String::IndexOfIgnoreCase(const String& needle, uint32 fromIndex) const {
  return IndexOfIgnoreCase(needle.GetChars(), fromIndex);
}

int32 String::IndexOfIgnoreCase(const char* needle, uint32 fromIndex) const {
  if (fromIndex >= mLength) return -1;
  if (needle == nullptr) needle = "";
  const size_t needleLen = std::strlen(needle);
  // The subtraction cannot wrap, because fromIndex was just shown to lie inside the text.
  if (needleLen > mLength - fromIndex) return -1;
  const char* chars = GetChars();
  for (uint32 i = fromIndex; i + needleLen <= mLength; i++) {
    if (strncasecmp(chars + i, needle, needleLen) == 0) return int32(i);
  }
  return -1;
}

int32 String::IndexOfIgnoreCase(char c, uint32 fromIndex) const {
  if (fromIndex >= mLength) return -1;
  const char lower = ToLower(c);
  const char upper = ToUpper(c);
  // A character without two cases needs no double comparison and takes the faster memchr search.
  if (lower == upper) return IndexOf(c, fromIndex);
  const char* chars = GetChars();
  for (uint32 i = fromIndex; i < mLength; i++) {
    if (chars[i] == lower || chars[i] == upper) return int32(i);
  }
  return -1;
}

uint32 String::CountOccurrences(const String& needle, uint32 fromIndex) const {
  // An empty needle would match at the same place again and again, as the step below would be 0.
  if (needle.IsEmpty() || fromIndex >= mLength) return 0;
  const char* chars = GetChars();
  const char* end = chars + mLength;
  uint32 count = 0;
  for (const char* p = std::strstr(chars + fromIndex, needle.GetChars()); p != nullptr;) {
    count++;
    // Steps over the whole match, so matches do not overlap: "aa" occurs twice in "aaaa". Replace
    // advances the same way and sizes its buffer by this count, so the two must stay in step.
    p += needle.mLength;
    if (p >= end) break;
    p = std::strstr(p, needle.GetChars());
  }
  return count;
}

uint32 String::CountOccurrences(char c, uint32 fromIndex) const {
  uint32 count = 0;
  const char* chars = GetChars();
  for (uint32 i = fromIndex; i < mLength; i++) count += (chars[i] == c);
  return count;
}

String String::Substring(uint32 first, uint32 afterLast) const {
  String result;
  result.SetFromSubstring(*this, first, afterLast);
  return result;
}

// ==== Replacing =================================================================================

int32 String::Replace(const String& replaceMe, const String& withMe, uint32 maxReplaceCount,
                      uint32 fromIndex) {
  // The result is the number of replacements, or -1 when memory ran out, in which case the text is
  // unchanged.
  if (maxReplaceCount == 0 || fromIndex >= mLength || replaceMe.IsEmpty()) return 0;
  if (&replaceMe == &withMe || replaceMe == withMe) {
    // Nothing would change, but the matches are still reported as replaced.
    return int32(std::min(maxReplaceCount, CountOccurrences(replaceMe, fromIndex)));
  }
  // The text to look for is this String itself, so it matches once, at 0, and nowhere from a later
  // index. The general loop must not see this case: it would overwrite the characters it is
  // searching for.
  if (&replaceMe == this) {
    if (fromIndex != 0) return 0;
    return SetFromSubstring(withMe, 0, kNoLimit).IsOK() ? 1 : -1;
  }
  if (&withMe == this) {
    // The loop below writes into our characters while it still reads withMe, so withMe must not be
    // this String.
    const String copy(*this);
    if (copy.mLength != mLength) return -1;  // the copy could not be made
    return Replace(replaceMe, copy, maxReplaceCount, fromIndex);
  }

  const uint32 replaceLen = replaceMe.mLength;
  const uint32 withLen = withMe.mLength;
  const char* replaceChars = replaceMe.GetChars();
  const char* withChars = withMe.GetChars();
  char* src = WritableChars();
  char* dst = src;  // shrinking or same-length replacement works in our own buffer
  String grown;
  // A longer replacement written in place would overrun characters not read yet, so it goes to a
  // second buffer of the exact size. Replacing at most 2 of the "a" in "banana" with "oo" needs 6
  // + 2 * 1 + 1 = 9 bytes.
  if (withLen > replaceLen) {
    const uint32 count = std::min(CountOccurrences(replaceMe, fromIndex), maxReplaceCount);
    if (count == 0) return 0;
    const uint64 needed = uint64(mLength) + uint64(count) * (withLen - replaceLen) + 1;
    if (needed > kMaxBufferBytes) {
      ZWARN_OUT_OF_MEMORY;
      return -1;
    }
    if (grown.ReserveBuffer(static_cast<uint32>(needed)).IsError()) return -1;
    dst = grown.WritableChars();
    std::memcpy(dst, src, fromIndex);
  }

  uint32 readPos = fromIndex;
  // readPos runs through the old text and writePos through the new one. In place, writePos cannot
  // overtake readPos, since the replacement is no longer than what it replaces.
  uint32 writePos = fromIndex;
  uint32 count = 0;
  // Each pass moves the text before the match, then writes the replacement. For "a--b--c" with
  // "--" replaced by "+", the first match at 1 leaves writePos 2 and readPos 3, the second at 4
  // leaves 4 and 6, and the tail "c" completes "a+b+c" with length 4 + (7 - 6) = 5.
  while (count < maxReplaceCount) {
    const char* hit = std::strstr(src + readPos, replaceChars);
    if (hit == nullptr) break;
    const uint32 hitPos = uint32(hit - src);
    // Nothing to move while no replacement has shifted the text yet.
    if (dst != src || writePos != readPos) std::memmove(dst + writePos, src + readPos, hitPos - readPos);
    writePos += hitPos - readPos;
    std::memcpy(dst + writePos, withChars, withLen);
    writePos += withLen;
    readPos = hitPos + replaceLen;
    count++;
  }
  if (count == 0) return 0;
  // Moves the rest of the text with its NUL, which also terminates the result.
  std::memmove(dst + writePos, src + readPos, mLength - readPos + 1);
  const uint32 newLength = writePos + (mLength - readPos);
  if (dst != src) {
    // The characters were written straight into the buffer of grown, so its length has to be set
    // before the swap. The old buffer then goes away with grown.
    grown.mLength = newLength;
    SwapContents(grown);
  } else {
    mLength = newLength;
  }
  return int32(count);
}

uint32 String::Replace(char replaceMe, char withMe, uint32 maxReplaceCount, uint32 fromIndex) {
  // A NUL written into the text would cut it short while the length still counted it.
  if (replaceMe == withMe || withMe == '\0' || fromIndex >= mLength) return 0;
  char* chars = WritableChars();
  uint32 count = 0;
  for (uint32 i = fromIndex; i < mLength && count < maxReplaceCount; i++) {
    if (chars[i] == replaceMe) {
      chars[i] = withMe;
      count++;
    }
  }
  return count;
}

String String::WithReplacements(const String& replaceMe, const String& withMe,
                                uint32 maxReplaceCount, uint32 fromIndex) const {
  String result(*this);
  if (result.Replace(replaceMe, withMe, maxReplaceCount, fromIndex) < 0) return String();
  return result;
}

// ==== Transforming ==============================================================================

String String::Trimmed() const {
  const char* chars = GetChars();
  uint32 first = 0;
  while (first < mLength && IsBlank(chars[first])) first++;
  // Stops at first, so a text of nothing but blanks gives an empty range.
  uint32 afterLast = mLength;
  while (afterLast > first && IsBlank(chars[afterLast - 1])) afterLast--;
  return Substring(first, afterLast);
}

String String::ToLowerCase() const {
  String result(*this);
  char* chars = result.WritableChars();
  for (uint32 i = 0; i < result.mLength; i++) chars[i] = ToLower(chars[i]);
  return result;
}

String String::ToUpperCase() const {
  String result(*this);
  char* chars = result.WritableChars();
  for (uint32 i = 0; i < result.mLength; i++) chars[i] = ToUpper(chars[i]);
  return result;
}

// ==== Placeholder substitution ==================================================================

String String::SubstituteArg(const String& value) const {
  const char* chars = GetChars();
  long lowest = -1;
  uint32 i = 0;
  while (i + 1 < mLength) {
    if (chars[i] == '%' && IsDigit(chars[i + 1])) {
      char* afterDigits = nullptr;
      const long number = std::strtol(chars + i + 1, &afterDigits, 10);
      // Only the lowest number is filled in, so that chained calls supply the arguments in order:
      // "%2 of %1" first becomes "%2 of a" with "a", and the next call fills %2. The numbers need
      // not start at 1.
      if (lowest < 0 || number < lowest) lowest = number;
      i = uint32(afterDigits - chars);
    } else {
      i++;
    }
  }
  // Without a placeholder the value is dropped and the text comes back as it is.
  if (lowest < 0) return *this;

  char placeholderText[32];
  std::snprintf(placeholderText, sizeof(placeholderText), kPlaceholderFormat, lowest);
  const String placeholder(placeholderText);
  String result(*this);
  if (result.mLength != mLength) return String();  // the copy could not be made
  // Fills every place that has this number. Replace does not search the inserted value, but a
  // later chained call does, so a placeholder inside a value can be filled then.
  if (result.Replace(placeholder, value, kNoLimit, 0) < 0) return String();
  return result;
}

String String::SubstituteArg(const char* value) const {
  String text;
  if (text.SetFromChars(value).IsError()) return String();
  return SubstituteArg(text);
}

// The value passes through a variable argument list, so format has to suit T exactly. The
// overloads below therefore widen the narrow types to int or unsigned int before they come here.
template <typename T>
String String::SubstituteFormatted(const char* format, T value) const {
  String text;
  if (FormatInto(text, format, value).IsError()) return String();
  return SubstituteArg(text);
}

String String::SubstituteArg(bool value, const char* format) const {
  // A number must not be printed with %s. Such a format only selects the words: the argument
  // becomes plain "true" or "false", and other text in the format is not used. Other formats print
  // 1 or 0.
  if (format != nullptr && std::strstr(format, kBoolStringFormat) != nullptr) {
    return SubstituteArg(value ? kTrueText : kFalseText);
  }
  return SubstituteFormatted(format, value ? 1 : 0);
}

String String::SubstituteArg(uint8 value, const char* format) const {
  return SubstituteFormatted(format, static_cast<unsigned int>(value));
}

String String::SubstituteArg(int16 value, const char* format) const {
  return SubstituteFormatted(format, static_cast<int>(value));
}

String String::SubstituteArg(uint16 value, const char* format) const {
  return SubstituteFormatted(format, static_cast<unsigned int>(value));
}

String String::SubstituteArg(int32 value, const char* format) const {
  return SubstituteFormatted(format, value);
}

String String::SubstituteArg(uint32 value, const char* format) const {
  return SubstituteFormatted(format, value);
}

String String::SubstituteArg(int64 value, const char* format) const {
  return SubstituteFormatted(format, value);
}

String String::SubstituteArg(uint64 value, const char* format) const {
  return SubstituteFormatted(format, value);
}

String String::SubstituteArg(double value, uint32 minDigits, uint32 maxDigits) const {
  String format(kDefaultDoubleFormat);
  if (maxDigits != kNoLimit && FormatInto(format, kDoublePrecisionFormat, maxDigits).IsError()) {
    return String();
  }
  String text;
  if (FormatInto(text, format.GetChars(), value).IsError()) return String();

  // Zeros are dropped only behind a decimal point; without this test 100 printed with no decimals
  // would shrink to 1.
  if (text.IndexOf('.') >= 0) text = text.WithoutSuffix('0');
  if (minDigits > 0) {
    if (text.IndexOf('.') < 0) text += '.';
    // For 2.5 with minDigits 2, "2.500000" has become "2.5": length 3, point at 1, so one digit
    // follows and one zero is added, giving "2.50". minDigits wins over a smaller maxDigits in
    // this way.
    const uint32 digitsAfterPoint = text.Length() - 1 - uint32(text.LastIndexOf('.'));
    if (digitsAfterPoint < minDigits) text = text.WithAppended("0", minDigits - digitsAfterPoint);
  } else if (text.EndsWith('.')) {
    // Removes the point left behind by the dropped zeros: "3.000000" became "3." and now becomes
    // "3".
    text = text.WithoutSuffix('.', 1);
  }
  return SubstituteArg(text);
}

// ==== Distance and hashing ======================================================================

uint32 String::EditDistanceTo(const String& other, uint32 maxResult) const {
  // One row, sized by the shorter text.
  const String& rowText = (other.mLength < mLength) ? other : *this;
  const String& colText = (&rowText == this) ? other : *this;
  const uint32 rowLen = rowText.mLength;
  const uint32 entries = rowLen + 1;

  uint32 stackRow[kStackRowEntries];
  uint32* row = stackRow;
  if (entries > kStackRowEntries) {
    row = new (std::nothrow) uint32[entries];
    if (row == nullptr) {
      ZWARN_OUT_OF_MEMORY;
      // The distance is unknown here, so the answer is the largest one the caller allows.
      return maxResult;
    }
  }
  // The row for an empty second text: getting rid of the first j characters takes j edits.
  for (uint32 j = 0; j < entries; j++) row[j] = j;

  const char* a = rowText.GetChars();
  const char* b = colText.GetChars();
  for (uint32 i = 1; i <= colText.mLength; i++) {
    // The value up and to the left, saved because the row is overwritten as the loop moves along
    // it.
    uint32 diagonal = row[0];
    row[0] = i;
    for (uint32 j = 1; j <= rowLen; j++) {
      const uint32 above = row[j];
      const uint32 substitute = diagonal + (a[j - 1] != b[i - 1] ? 1 : 0);
      // The cheapest of three ways to get here: one more character on either side, or a pair of
      // characters, which is free when they are equal. "cat" and "cut" differ in one pair, so
      // their distance is 1.
      row[j] = std::min(std::min(above + 1, row[j - 1] + 1), substitute);
      diagonal = above;
    }
  }
  const uint32 distance = row[rowLen];
  if (row != stackRow) delete[] row;
  return std::min(distance, maxResult);
}

// Hashes the same length and bytes that operator== compares, so equal Strings have equal codes.
// This must stay so if either one changes.
uint32 String::HashCode() const { return MurmurHash2(GetChars(), mLength, 0); }

// ==== Natural order =============================================================================

namespace {

// Digit runs that start with a zero compare like fractions: left-aligned, first difference wins.
int CompareDigitsLeftAligned(const char* a, const char* b) {
  for (;; a++, b++) {
    const bool da = IsDigit(*a);
    const bool db = IsDigit(*b);
    if (!da && !db) return 0;
    // When one run ends and all digits so far were equal, the shorter run comes first: 05 before
    // 051. Between 007 and 01 the second digit already decides.
    if (!da) return -1;
    if (!db) return 1;
    if (int8(*a) < int8(*b)) return -1;
    if (int8(*a) > int8(*b)) return 1;
  }
}

// Other digit runs compare as integers: the longer run is larger, else the first difference.
int CompareDigitsRightAligned(const char* a, const char* b) {
  // Remembers the first difference, which counts only if both runs turn out equally long. For 129
  // and 131 it becomes -1 at the second digit and decides. For 99 and 100 it is 1 at first, but
  // the run of 99 ends earlier, so 99 comes first.
  int bias = 0;
  for (;; a++, b++) {
    const bool da = IsDigit(*a);
    const bool db = IsDigit(*b);
    if (!da && !db) return bias;
    if (!da) return -1;
    if (!db) return 1;
    if (bias == 0) {
      if (int8(*a) < int8(*b)) bias = -1;
      else if (int8(*a) > int8(*b)) bias = 1;
    }
  }
}

}  // namespace

// Walks both texts side by side, passing over white space and comparing digit runs as a whole, so
// that "file9" sorts before "file10". A null text counts as empty.
int NaturalCompareChars(const char* a, const char* b, bool ignoreCase) {
  if (a == nullptr) a = "";
  if (b == nullptr) b = "";
  size_t ai = 0;
  size_t bi = 0;
  while (true) {
    while (std::isspace(static_cast<unsigned char>(a[ai]))) ai++;
    while (std::isspace(static_cast<unsigned char>(b[bi]))) bi++;
    char ca = a[ai];
    char cb = b[bi];

    if (IsDigit(ca) && IsDigit(cb)) {
      const int result = (ca == '0' || cb == '0') ? CompareDigitsLeftAligned(a + ai, b + bi)
                                                  : CompareDigitsRightAligned(a + ai, b + bi);
      // A result of 0 means identical runs; the loop then passes over them one digit at a time
      // like other characters.
      if (result != 0) return result;
    }
    // Texts that differ only in white space, or in case with ignoreCase, get a fixed order here,
    // so 0 is returned only for identical texts.
    if (ca == '\0' && cb == '\0') return Sign(std::strcmp(a, b));  // equal by nature: bytes decide
    if (ignoreCase) {
      ca = ToUpper(ca);
      cb = ToUpper(cb);
    }
    // Compared as signed values, so bytes above 127 sort before plain ASCII characters, the other
    // way round from strcmp.
    if (int8(ca) < int8(cb)) return -1;
    if (int8(ca) > int8(cb)) return 1;
    ai++;
    bi++;
  }
}

int NaturalCompare(const char* a, const char* b) { return NaturalCompareChars(a, b, false); }

}  // namespace zorbel
