// orvacommon::RefCountedControlPointValue: one control point value that can be held by counted
// references. The compaction of address sets keeps each distinct value once in such a holder (in
// a table keyed by references to them), and every address that carries the value points at it.
//
// Made on the heap by its user and deleted with its last reference. Not locked: the value must not
// change while it is shared across threads.
#ifndef ORVACOMMON_CONTROLPOINTS_SETS_REFCOUNTEDCONTROLPOINTVALUE_H
#define ORVACOMMON_CONTROLPOINTS_SETS_REFCOUNTEDCONTROLPOINTVALUE_H

#include "controlpoints/ControlPointValue.h"
#include "util/RefCount.h"

namespace orvacommon {

class RefCountedControlPointValue : public ControlPointValue, public zorbel::RefCountable {
 public:
  /** The unset value. */
  RefCountedControlPointValue() = default;
  /** A copy of value (strings copied, references counted). */
  explicit RefCountedControlPointValue(const ControlPointValue& value) : ControlPointValue(value) {}
  /** Releases the value's payload. */
  ~RefCountedControlPointValue() override;

  /** The holder's value itself. */
  const ControlPointValue& GetValue() const { return *this; }
  /** Replaces the value by a copy of value; the reference count stays. */
  void SetValue(const ControlPointValue& value) { ControlPointValue::operator=(value); }
};

typedef zorbel::Ref<RefCountedControlPointValue> RefCountedControlPointValueRef;
typedef zorbel::ConstRef<RefCountedControlPointValue> ConstRefCountedControlPointValueRef;

}  // namespace orvacommon

#endif
