// orvacommon::ControlPointValueSetFactory: turns an archived value set (a Message whose what code
// names the set's kind, its byte form in the raw field "cpvs") back into a pooled set of the class
// of that kind; also hands out blank pooled sets of a kind.
//
//   'cvi1' ListValueSet, 'cvi2' TableValueSet<ControlPointAddress> (never restorable: its restore
//   answers "Unimplemented"), 'cvi3' MultiValueSet, 'cvi4' SingleValueSet, 'cvi5' FilterValueSet,
//   'cvi6' NegateValueSet.
//
// One process-wide instance, built when the library loads. Each kind's pool is made on the first
// request for it and kept until the factory goes; a restored set returns to its pool (reset) when
// its last reference goes. Any thread may call it: the factory's mutex guards only its table of
// pools and their creation (never held while a set restores itself, which may nest), each pool
// guards itself, and a restored set belongs to the caller.
#ifndef ORVACOMMON_CONTROLPOINTS_SETS_CONTROLPOINTVALUESETFACTORY_H
#define ORVACOMMON_CONTROLPOINTS_SETS_CONTROLPOINTVALUESETFACTORY_H

#include "controlpoints/ControlPointValue.h"
#include "message/Message.h"
#include "support/ZorbelSupport.h"
#include "controlpoints/sets/SetPoolTable.h"

namespace orvacommon {

/** The type code of the list value set, the class every value-set payload is read back as. */
constexpr zorbel::uint32 kListValueSetTypeCode = zorbel::FourCC("cvi1");

typedef zorbel::ConstRef<IControlPointValueSet> ConstControlPointValueSetRef;

class ControlPointValueSetFactory {
 public:
  static ControlPointValueSetFactory& GetInstance();

  ControlPointValueSetFactory();
  ControlPointValueSetFactory(const ControlPointValueSetFactory&) = delete;
  ControlPointValueSetFactory& operator=(const ControlPointValueSetFactory&) = delete;

  /** A pooled set of the class that archive's what code names, restored from the archive; null
   *  for an unknown code (logged every time), when memory runs out, or when the set refuses the
   *  archive (the set then goes back to its pool; not logged). */
  ControlPointValueSetRef GetControlPointValueSet(const zorbel::Message& archive);
  /** A blank pooled set of that kind (an empty archive restored: an empty list with -1, -1, a
   *  single set holding an unset value); null as above. */
  ControlPointValueSetRef GetControlPointValueSet(zorbel::uint32 typeCode);

  /** Whether an archive with this what code is a value set of a kind the factory knows, so that
   *  a reader can tell a value set from another archive without a logged refusal. */
  bool IsValueSetTypeCode(zorbel::uint32 typeCode) const { return mPools.HasKind(typeCode); }

  /** Number of kinds whose pool exists. */
  zorbel::uint32 GetNumPools() const;

 private:
  SetPoolTable mPools;  // deleted with the factory, in table order
};

}  // namespace orvacommon

#endif
