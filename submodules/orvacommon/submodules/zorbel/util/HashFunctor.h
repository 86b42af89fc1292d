// The key-hash rules of zorbel::Hashtable.
//
// HashFunctor<K> gives a table its two questions about keys: the 32-bit hash of a key and whether
// two keys are equal. The rule is picked by the key type:
//   - a type with a member `uint32 HashCode() const` uses it (control point values, and any type
//     that defines its own hash);
//   - a type with a free `uint32 HashCodeOf(const K &)` found by argument-dependent lookup uses
//     that (endpoints);
//   - integers, enums, pointers and plain fixed-size records hash their bytes with MurmurHash2,
//     seed 0 (so a pointer key hashes its address, not what it points at);
//   - references (ConstRef, Ref) hash the address of the object they refer to.
// Equality is the type's operator==.
//
// DereferencingHashFunctor<T> serves tables keyed by a pointer that should behave like the object
// it points at (the sessions of a server are keyed by a pointer to each session's ID string, hashed
// and compared by the text): pass it as the table's third template argument.
//
// Pure functions; any thread may call them.
#ifndef ZORBEL_UTIL_HASHFUNCTOR_H
#define ZORBEL_UTIL_HASHFUNCTOR_H

#include <type_traits>

#include "support/ZorbelSupport.h"
#include "support/HashFunctions.h"

namespace zorbel {

namespace hash_functor_detail {

inline uint32 HashBytes(const void* data, uint32 numBytes) {
  return MurmurHash2(data, numBytes, 0);
}

template <class K, class = void>
struct HasHashCodeMember : std::false_type {};
template <class K>
struct HasHashCodeMember<K, std::void_t<decltype(uint32(std::declval<const K&>().HashCode()))>>
    : std::true_type {};

template <class K, class = void>
struct HasHashCodeOf : std::false_type {};
template <class K>
struct HasHashCodeOf<K, std::void_t<decltype(uint32(HashCodeOf(std::declval<const K&>())))>>
    : std::true_type {};

// Records are hashed as their bytes only when those bytes are the whole value: padding or floating
// point members would make equal keys hash differently.
template <class K>
constexpr bool kHashAsBytes =
    std::is_integral<K>::value || std::is_enum<K>::value || std::is_pointer<K>::value ||
    (std::is_trivially_copyable<K>::value && std::has_unique_object_representations<K>::value);

}  // namespace hash_functor_detail

template <class K>
struct HashFunctor {
  static uint32 Hash(const K& key) {
    if constexpr (hash_functor_detail::HasHashCodeMember<K>::value) {
      return uint32(key.HashCode());
    } else if constexpr (hash_functor_detail::HasHashCodeOf<K>::value) {
      return uint32(HashCodeOf(key));
    } else {
      static_assert(hash_functor_detail::kHashAsBytes<K>,
                    "this key type needs a HashCode() member, a HashCodeOf() function or a "
                    "HashFunctor specialisation");
      return hash_functor_detail::HashBytes(&key, uint32(sizeof(K)));
    }
  }
  static bool AreKeysEqual(const K& a, const K& b) { return a == b; }
};

template <class T>
class ConstRef;
template <class T>
class Ref;

/** References are keyed by the object they refer to: the hash of its address, whether or not the
 *  reference counts. */
template <class T>
struct HashFunctor<ConstRef<T>> {
  static uint32 Hash(const ConstRef<T>& key) {
    const void* object = key.GetItemPointer();
    return hash_functor_detail::HashBytes(&object, uint32(sizeof(object)));
  }
  static bool AreKeysEqual(const ConstRef<T>& a, const ConstRef<T>& b) { return a == b; }
};
template <class T>
struct HashFunctor<Ref<T>> {
  static uint32 Hash(const Ref<T>& key) { return HashFunctor<ConstRef<T>>::Hash(key); }
  static bool AreKeysEqual(const Ref<T>& a, const Ref<T>& b) { return a == b; }
};

/** Rule for pointer keys that stand for the object they point at: hashes and compares the
 *  pointed-to objects with HashFunctor<T>. A null key hashes to 0 and equals only null. */
template <class T>
struct DereferencingHashFunctor {
  static uint32 Hash(const T* key) { return key ? HashFunctor<T>::Hash(*key) : 0; }
  static bool AreKeysEqual(const T* a, const T* b) {
    if (a == b) return true;
    return a && b && HashFunctor<T>::AreKeysEqual(*a, *b);
  }
};

}  // namespace zorbel

#endif
