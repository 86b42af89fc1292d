// The default object of a type: one object per type, built on first use (safely when several
// threads make the first call at once) and read-only afterwards; it lives until the process ends.
//
// Containers assign it to the slots their items leave and pools assign it to the objects returned
// to them, so that strings, references and arrays held there are released at once. A type whose
// default object is not simply its default construction specialises DefaultObjectMaker.
#ifndef ZORBEL_UTIL_DEFAULTOBJECT_H
#define ZORBEL_UTIL_DEFAULTOBJECT_H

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

}  // namespace zorbel

#endif
