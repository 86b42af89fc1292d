// Reference counting: the counted base class and the references that hold it.
//
// An object that several owners share, or that crosses threads, derives from RefCountable and is
// held through ConstRef<T> (read-only access) or Ref<T> (mutable access). A reference either
// counts (it holds one count of its object) or only points (its counting flag is clear: it never
// touches the count, for objects whose lifetime other code ensures, such as process-wide empty
// objects). When the last counting reference lets go, the object goes back to the pool that made
// it (its manager) or, when it came from the heap, is deleted through its virtual destructor.
//
//   MessageRef msg(new (std::nothrow) Message, true);  // or from a pool
//   MessageRef other = msg;                             // count 2
//   msg.Reset();                                        // count 1
//
// Counts change atomically, so references to one object may be taken and dropped on any thread;
// one reference variable is used by one thread at a time.
#ifndef ZORBEL_UTIL_REFCOUNT_H
#define ZORBEL_UTIL_REFCOUNT_H

#include <atomic>
#include <type_traits>
#include <utility>

#include "support/ZorbelSupport.h"
#include "util/AbstractObjectManager.h"
#include "util/PointerAndBool.h"

namespace zorbel {

/** Marks the construction of the first reference to an object that nobody else can reach yet. */
struct FirstReferenceTag {};
inline constexpr FirstReferenceTag kFirstReference{};

// ---------------------------------------------------------------------------------------------
/** Base class of every reference-counted object. */
class RefCountable {
 public:
  RefCountable() : mRefCount(0), mManager(nullptr) {}
  /** A copy is a new object: count 0, no manager. */
  RefCountable(const RefCountable&) : mRefCount(0), mManager(nullptr) {}
  /** Assignment copies contents only: the target keeps its own count and manager. */
  RefCountable& operator=(const RefCountable&) { return *this; }
  virtual ~RefCountable() {}

  void IncrementRefCount() const { mRefCount.fetch_add(1, std::memory_order_seq_cst); }

  /** The count of an object that nobody else can reach yet (just taken from its pool, or just
   *  made): its first counting reference sets it to 1 without an atomic operation. */
  void SetFirstRefCount() const { mRefCount.store(1, std::memory_order_relaxed); }

  /** Drops one count; true for the one caller that took the count from 1 to 0. The only holder of
   *  an object sees a count of 1 and takes it to 0 without a read-modify-write: nobody else holds
   *  a count from which to take another, so nobody can change it meanwhile. (The read acquires what
   *  the holders that let go before did with the object.) */
  bool DecrementRefCount() const {
    if (mRefCount.load(std::memory_order_acquire) == 1) {
      mRefCount.store(0, std::memory_order_relaxed);
      return true;
    }
    return mRefCount.fetch_sub(1, std::memory_order_seq_cst) == 1;
  }

  /** Number of counting references now holding the object (a snapshot). */
  uint32 GetRefCount() const { return mRefCount.load(std::memory_order_seq_cst); }

  /** The pool that made this object and will take it back; null for a heap object. */
  AbstractObjectManager* GetManager() const { return mManager; }
  void SetManager(AbstractObjectManager* manager) { mManager = manager; }

  /** Disposes of an object whose count reached 0: back to its manager, or deleted. */
  static void DisposeOfObject(const RefCountable* object) {
    RefCountable* mutableObject = const_cast<RefCountable*>(object);
    AbstractObjectManager* manager = mutableObject->mManager;
    if (manager)
      manager->RecycleObject(mutableObject);
    else
      delete mutableObject;
  }

 private:
  mutable std::atomic<uint32> mRefCount;
  AbstractObjectManager* mManager;
};

// ---------------------------------------------------------------------------------------------
/** A reference with read-only access to its object. A default reference is null and counting. */
template <class T>
class ConstRef {
 public:
  typedef T ItemType;

  ConstRef() : mItem(nullptr, true) {}

  /** Points at the object; doRefCount false makes a reference that never touches the count. */
  explicit ConstRef(const T* item, bool doRefCount = true) : mItem(nullptr, true) { SetRef(item, doRefCount); }

  /** The first counting reference to an object that nobody else can reach yet (item may be null):
   *  an object just taken from its pool, whose count is then 0. */
  ConstRef(const T* item, FirstReferenceTag) : mItem(nullptr, true) {
    if (item == nullptr) return;
    PointerAndBool<T>::CheckAlignment(item);
    AsCountable(item)->SetFirstRefCount();
    mItem.SetPointerAndBool(const_cast<T*>(item), true);
  }

  /** A copy: the same object and flag, with one more count when it counts. */
  ConstRef(const ConstRef& other) : mItem(other.mItem) {
    const T* item = GetItemPointer();
    if (item && IsRefCounting()) AsCountable(item)->IncrementRefCount();
  }

  /** From a reference to a derived type. */
  template <class U, typename = std::enable_if_t<std::is_convertible<const U*, const T*>::value>>
  ConstRef(const ConstRef<U>& other) : mItem(nullptr, true) {
    SetRef(other.GetItemPointer(), other.IsRefCounting());
  }

  /** Takes over the other's object and flag; the other becomes a default (null, counting) one. */
  ConstRef(ConstRef&& other) noexcept : mItem(nullptr, true) { SwapContents(other); }

  /** The same from a reference to a derived type: no count changes hands. */
  template <class U, typename = std::enable_if_t<std::is_convertible<const U*, const T*>::value>>
  ConstRef(ConstRef<U>&& other) noexcept : mItem(nullptr, true) {
    const T* item = other.GetItemPointer();
    mItem.SetPointerAndBool(const_cast<T*>(item), other.IsRefCounting());
    other.mItem.SetPointerAndBool(nullptr, true);
  }

  ~ConstRef() { Reset(); }

  ConstRef& operator=(const ConstRef& other) {
    SetRef(other.GetItemPointer(), other.IsRefCounting());
    return *this;
  }

  /** Exchanges with the other reference, so that no count changes (the queues move items so). */
  ConstRef& operator=(ConstRef&& other) noexcept {
    SwapContents(other);
    return *this;
  }

  /** Points this reference at item (see the class comment for doRefCount).
   *  A different object is counted before the old one is let go, so an object reachable only
   *  through the old one stays alive. The same object with doRefCount now false lets the object
   *  go and leaves the reference null: keeping a non-counting pointer to an object whose count
   *  this reference just dropped could leave it dangling. */
  void SetRef(const T* item, bool doRefCount = true) {
    const T* old = GetItemPointer();
    const bool oldCounting = IsRefCounting();
    if (item != old) {
      PointerAndBool<T>::CheckAlignment(item);
      if (doRefCount && item) AsCountable(item)->IncrementRefCount();
      mItem.SetPointerAndBool(const_cast<T*>(item), doRefCount);
      if (old && oldCounting) LetGo(old);
    } else if (doRefCount != oldCounting) {
      if (doRefCount) {
        mItem.SetBool(true);
        if (item) AsCountable(item)->IncrementRefCount();
      } else {
        Reset();
        mItem.SetBool(false);
      }
    }
  }

  /** Lets go of the object; the reference becomes null and keeps its counting flag. */
  void Reset() {
    const T* old = GetItemPointer();
    if (old == nullptr) return;
    const bool counting = IsRefCounting();
    mItem.SetPointerAndBool(nullptr, counting);
    if (counting) LetGo(old);
  }

  /** Makes the reference a null non-counting one without touching the count, for an owner that
   *  takes over the count by other means. */
  void Neutralize() { mItem.SetPointerAndBool(nullptr, false); }

  void SwapContents(ConstRef& other) noexcept { mItem.SwapContents(other.mItem); }

  /** The object, or null. */
  const T* GetItemPointer() const { return mItem.GetPointer(); }
  const T* operator()() const { return GetItemPointer(); }
  const T* operator->() const { return GetItemPointer(); }
  const T& operator*() const { return *GetItemPointer(); }

  /** True when this reference holds (or would hold) a count of its object. */
  bool IsRefCounting() const { return mItem.GetBool(); }
  bool IsNull() const { return GetItemPointer() == nullptr; }
  bool IsValid() const { return GetItemPointer() != nullptr; }
  explicit operator bool() const { return IsValid(); }

  /** Equal when both point at the same object; the counting flags are not compared. */
  template <class U>
  bool operator==(const ConstRef<U>& other) const {
    return static_cast<const void*>(GetItemPointer()) == static_cast<const void*>(other.GetItemPointer());
  }
  template <class U>
  bool operator!=(const ConstRef<U>& other) const {
    return !(*this == other);
  }

  /** Points at the other reference's object when it is a T (checked at run time); otherwise
   *  answers kTypeMismatch and leaves this reference as it was. A null other makes this null. */
  status_t SetFromRefCountableRef(const ConstRef<RefCountable>& other) {
    const RefCountable* object = other.GetItemPointer();
    if (object == nullptr) {
      Reset();
      return kOK;
    }
    const T* typed = dynamic_cast<const T*>(object);
    if (typed == nullptr) return kTypeMismatch;
    SetRef(typed, other.IsRefCounting());
    return kOK;
  }

 private:
  static const RefCountable* AsCountable(const T* item) { return item; }

  static void LetGo(const T* item) {
    const RefCountable* countable = AsCountable(item);
    if (countable->DecrementRefCount()) RefCountable::DisposeOfObject(countable);
  }

  template <class U>
  friend class ConstRef;

  PointerAndBool<T> mItem;  // the object and the counting flag
};

// ---------------------------------------------------------------------------------------------
/** A reference with mutable access to its object; converts to a ConstRef of the same type. */
template <class T>
class Ref : public ConstRef<T> {
 public:
  Ref() {}
  explicit Ref(T* item, bool doRefCount = true) : ConstRef<T>(item, doRefCount) {}
  Ref(T* item, FirstReferenceTag tag) : ConstRef<T>(item, tag) {}
  Ref(const Ref& other) : ConstRef<T>(other) {}
  Ref(Ref&& other) noexcept : ConstRef<T>(std::move(other)) {}

  /** From a reference to a derived type. */
  template <class U, typename = std::enable_if_t<std::is_convertible<U*, T*>::value>>
  Ref(const Ref<U>& other) : ConstRef<T>(other.GetItemPointer(), other.IsRefCounting()) {}
  /** Takes over a reference to a derived type: no count changes hands. */
  template <class U, typename = std::enable_if_t<std::is_convertible<U*, T*>::value>>
  Ref(Ref<U>&& other) noexcept : ConstRef<T>(static_cast<ConstRef<U>&&>(other)) {}

  Ref& operator=(const Ref& other) {
    ConstRef<T>::operator=(other);
    return *this;
  }
  Ref& operator=(Ref&& other) noexcept {
    ConstRef<T>::operator=(std::move(other));
    return *this;
  }

  void SetRef(T* item, bool doRefCount = true) { ConstRef<T>::SetRef(item, doRefCount); }

  T* GetItemPointer() const { return const_cast<T*>(ConstRef<T>::GetItemPointer()); }
  T* operator()() const { return GetItemPointer(); }
  T* operator->() const { return GetItemPointer(); }
  T& operator*() const { return *GetItemPointer(); }

  void SwapContents(Ref& other) noexcept { ConstRef<T>::SwapContents(other); }

  /** As ConstRef's, from a mutable reference. */
  status_t SetFromRefCountableRef(const Ref<RefCountable>& other) {
    return ConstRef<T>::SetFromRefCountableRef(other);
  }
};

typedef Ref<RefCountable> RefCountableRef;
typedef ConstRef<RefCountable> ConstRefCountableRef;

}  // namespace zorbel

#endif
