// zorbel::NotCopyable: a base that forbids copying and assignment.
//
// Objects that own a handle or are shared by reference (streams, gateways) derive from it, so that
// an accidental copy is a compile error rather than a second owner of the same handle.
#ifndef ZORBEL_SUPPORT_NOTCOPYABLE_H
#define ZORBEL_SUPPORT_NOTCOPYABLE_H

namespace zorbel {

class NotCopyable {
 protected:
  NotCopyable() = default;
  ~NotCopyable() = default;

 public:
  NotCopyable(const NotCopyable&) = delete;
  NotCopyable& operator=(const NotCopyable&) = delete;
};

}  // namespace zorbel

#endif
