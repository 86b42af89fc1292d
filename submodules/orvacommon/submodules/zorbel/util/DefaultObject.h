// The default object of a type: one object per type, built on first use (safely when several
// threads make the first call at once) and read-only afterwards; it lives until the process ends.
//
// Containers assign it to the slots their items leave and pools assign it to the objects returned
// to them, so that strings, references and arrays held there are released at once. A type whose
// default object is not simply its default construction specialises DefaultObjectMaker.
#ifndef ZORBEL_UTIL_DEFAULTOBJECT_H
#define ZORBEL_UTIL_DEFAULTOBJECT_H

#include <type_traits>
#include <utility>

namespace zorbel {

/** Builds the default object of T; specialise for types whose default is not T(). */
template <typename T>
struct DefaultObjectMaker {
  static const T& Get() {
    static const T sDefault{};  // once-only initialisation by the language
    return sDefault;
  }
};

/** The default object of T. */
template <typename T>
inline const T& GetDefaultObject() {
  return DefaultObjectMaker<T>::Get();
}

namespace default_object_detail {
template <class T, class = void>
struct HasResetToDefaultState : std::false_type {};
template <class T>
struct HasResetToDefaultState<T, std::void_t<decltype(std::declval<T&>().ResetToDefaultState())>> : std::true_type {};
}  // namespace default_object_detail

/** Makes item equal to the default object of its type, releasing what it held. A type whose
 *  default state is cheaper to reach than by assigning the default object says so with a
 *  ResetToDefaultState() member, whose result must equal that assignment's. Plain data is left
 *  alone when leaveTrivial is set (a container's vacated slot: it holds nothing). */
template <bool leaveTrivial = false, typename T>
inline void ResetToDefaultObject(T& item) {
  if constexpr (default_object_detail::HasResetToDefaultState<T>::value) {
    item.ResetToDefaultState();
  } else if constexpr (!(leaveTrivial && std::is_trivially_copyable<T>::value)) {
    item = GetDefaultObject<T>();
  }
}

}  // namespace zorbel

#endif
