#include "plugin/ValueTreeStreamCheck.h"

#include <cstdint>
#include <string_view>
#include <unordered_set>

namespace {

// The framework's value markers (juce_Variant.cpp) and the bytes each payload takes.
constexpr std::uint8_t kMarkerInt = 1;
constexpr std::uint8_t kMarkerBoolTrue = 2;
constexpr std::uint8_t kMarkerBoolFalse = 3;
constexpr std::uint8_t kMarkerDouble = 4;
constexpr std::uint8_t kMarkerString = 5;
constexpr std::uint8_t kMarkerInt64 = 6;
constexpr std::uint8_t kMarkerArray = 7;
constexpr std::uint8_t kMarkerBinary = 8;
constexpr std::size_t kIntBytes = 4;
constexpr std::size_t kEightBytes = 8;
constexpr std::uint8_t kCompressedSizeMask = 0x7f;
constexpr std::uint8_t kCompressedNegative = 0x80;
constexpr int kMaxCompressedBytes = 4;

/** True for well-formed UTF-8 in its shortest form, without surrogates, up to U+10FFFF. The
 *  framework keeps a name's bytes as they came but counts them as it would encode the characters
 *  again: for any other text the two differ, and it writes the name without its terminator. */
bool isStrictUtf8(const std::uint8_t* text, std::size_t length) {
  std::size_t i = 0;
  while (i < length) {
    const std::uint8_t lead = text[i];
    std::size_t extra = 0;
    std::uint8_t low = 0x80;   // the range of the first continuation byte
    std::uint8_t high = 0xbf;
    if (lead < 0x80) {
      extra = 0;
    } else if ((lead >= 0xc2) && (lead <= 0xdf)) {
      extra = 1;
    } else if ((lead >= 0xe0) && (lead <= 0xef)) {
      extra = 2;
      if (lead == 0xe0) low = 0xa0;   // not overlong
      if (lead == 0xed) high = 0x9f;  // no surrogates
    } else if ((lead >= 0xf0) && (lead <= 0xf4)) {
      extra = 3;
      if (lead == 0xf0) low = 0x90;   // not overlong
      if (lead == 0xf4) high = 0x8f;  // not past U+10FFFF
    } else {
      return false;
    }
    if (extra > length - i - 1) return false;
    for (std::size_t k = 1; k <= extra; k++) {
      const std::uint8_t b = text[i + k];
      if ((k == 1) ? ((b < low) || (b > high)) : ((b & 0xc0) != 0x80)) return false;
    }
    i += extra + 1;
  }
  return true;
}

/** Reads the bytes as the framework's input stream does; every read says whether it stayed
 *  within them. */
class Cursor {
 public:
  Cursor(const std::uint8_t* data, std::size_t size) : at(data), left(size) {}

  bool atEnd() const { return left == 0; }
  std::size_t remaining() const { return left; }

  bool byte(std::uint8_t& b) {
    if (left == 0) return false;
    b = *at++;
    --left;
    return true;
  }
  bool skip(std::size_t n) {
    if (n > left) return false;
    at += n;
    left -= n;
    return true;
  }
  /** The writer's compressed int: a size byte (bit 7 the sign), then up to four bytes. */
  bool compressedInt(std::int64_t& value) {
    std::uint8_t size = 0;
    if (!byte(size)) return false;
    const int numBytes = size & kCompressedSizeMask;
    if (numBytes > kMaxCompressedBytes) return false;
    std::uint32_t magnitude = 0;
    for (int i = 0; i < numBytes; i++) {
      std::uint8_t b = 0;
      if (!byte(b)) return false;
      magnitude |= std::uint32_t(b) << (8 * i);
    }
    // The reader takes the four bytes as a signed int before it applies the sign.
    const std::int64_t number = std::int32_t(magnitude);
    value = (size & kCompressedNegative) ? -number : number;
    return true;
  }
  /** A non-empty UTF-8 text up to and including its terminator (a type or a name); read gets
   *  its bytes without the terminator. */
  bool name(std::string_view& read) {
    const std::uint8_t* const start = at;
    std::size_t length = 0;
    for (;;) {
      std::uint8_t b = 0;
      if (!byte(b)) return false;
      if (b == 0) break;
      ++length;
    }
    read = std::string_view(reinterpret_cast<const char*>(start), length);
    return (length > 0) && isStrictUtf8(start, length);
  }

 private:
  const std::uint8_t* at;
  std::size_t left;
};

/** A count of items that each start with at least one byte of their own, within what is left of
 *  the items the whole stream may hold (taken from it). */
bool countFits(std::int64_t count, const Cursor& in, std::int64_t& itemsLeft) {
  if ((count < 0) || (std::uint64_t(count) > in.remaining()) || (count > itemsLeft)) return false;
  itemsLeft -= count;
  return true;
}

bool checkValue(Cursor& in, int depth, std::int64_t& itemsLeft) {
  if (depth > ValueTreeStreamCheck::kMaxDepth) return false;
  std::int64_t numBytes = 0;
  if (!in.compressedInt(numBytes)) return false;
  if (numBytes <= 0) return true;  // a void value: nothing follows
  std::uint8_t marker = 0;
  if (!in.byte(marker)) return false;
  const std::uint64_t payload = std::uint64_t(numBytes - 1);
  switch (marker) {
    case kMarkerInt: return in.skip(kIntBytes);
    case kMarkerBoolTrue:
    case kMarkerBoolFalse: return true;
    case kMarkerDouble:
    case kMarkerInt64: return in.skip(kEightBytes);
    case kMarkerArray: {
      std::int64_t count = 0;
      if (!in.compressedInt(count) || !countFits(count, in, itemsLeft)) return false;
      for (std::int64_t i = 0; i < count; i++)
        if (in.atEnd() || !checkValue(in, depth + 1, itemsLeft)) return false;
      return true;
    }
    case kMarkerString:
    case kMarkerBinary:
    default:
      // Strings and binaries are their stated bytes (a binary reserves them before reading);
      // the reader skips a value of a kind it does not know.
      return (payload <= in.remaining()) && in.skip(std::size_t(payload));
  }
}

bool checkTree(Cursor& in, int depth, std::int64_t& itemsLeft) {
  if (depth > ValueTreeStreamCheck::kMaxDepth) return false;
  std::string_view type;
  if (!in.name(type)) return false;
  std::int64_t numProperties = 0;
  if (!in.compressedInt(numProperties) || !countFits(numProperties, in, itemsLeft)) return false;
  // A tree holds each property name once, so a writer never repeats one; the reader compares a
  // repeated name's values, which for two empty binary values compares two null pointers.
  std::unordered_set<std::string_view> names;
  for (std::int64_t i = 0; i < numProperties; i++) {
    std::string_view name;
    if (in.atEnd() || !in.name(name) || !names.insert(name).second) return false;
    if (!checkValue(in, depth + 1, itemsLeft)) return false;
  }
  std::int64_t numChildren = 0;
  if (!in.compressedInt(numChildren) || !countFits(numChildren, in, itemsLeft)) return false;
  for (std::int64_t i = 0; i < numChildren; i++)
    if (in.atEnd() || !checkTree(in, depth + 1, itemsLeft)) return false;
  return true;
}

}  // namespace

bool ValueTreeStreamCheck::isReadable(const void* data, std::size_t size) {
  if ((data == nullptr) || (size == 0)) return false;
  Cursor in(static_cast<const std::uint8_t*>(data), size);
  std::int64_t itemsLeft = kMaxItems;
  return checkTree(in, 0, itemsLeft);
}
