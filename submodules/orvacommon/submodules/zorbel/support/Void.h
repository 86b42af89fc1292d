// zorbel::Void: an empty value type.
//
// The value type of tables that are used as sets (only the keys matter) and the tag of an untagged
// BitChord. All Voids are equal; copying one costs nothing.
#ifndef ZORBEL_SUPPORT_VOID_H
#define ZORBEL_SUPPORT_VOID_H

namespace zorbel {

class Void {
 public:
  constexpr Void() = default;
  constexpr bool operator==(const Void&) const { return true; }
  constexpr bool operator!=(const Void&) const { return false; }
  constexpr bool operator<(const Void&) const { return false; }
};

}  // namespace zorbel

#endif
