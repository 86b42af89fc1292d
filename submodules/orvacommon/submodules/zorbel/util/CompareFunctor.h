// The default three-way comparison used to sort containers: negative when a orders before b, 0
// when they are equivalent, positive when a orders after b. Any callable taking
// (const T & a, const T & b, void * cookie) and answering an int may be used in its place; the
// cookie is whatever the caller passed to the sort.
#ifndef ZORBEL_UTIL_COMPAREFUNCTOR_H
#define ZORBEL_UTIL_COMPAREFUNCTOR_H

namespace zorbel {

template <typename T>
struct CompareFunctor {
  int operator()(const T& a, const T& b, void* /*cookie*/) const {
    return (a < b) ? -1 : ((b < a) ? 1 : 0);
  }
};

}  // namespace zorbel

#endif
