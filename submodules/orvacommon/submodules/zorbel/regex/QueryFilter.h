// zorbel::QueryFilter: a predicate over a Message that archives itself into a Message and is
// rebuilt from one (QueryFilterFactory).
//
// Filters narrow automation subscriptions: a path matcher holds one per path pattern and asks it
// about the Message of each matching node, and the subscription requests carry the filter's
// archive to the connected system. The archive forms are therefore a wire format shared with that
// system: field names, types, order and the conditions under which a field is written are fixed.
//
// Filters are shared through ConstRef and never changed by matching (except the pattern cache of
// a StringQueryFilter). No locks: a filter is built, matched and saved on one thread.
#ifndef ZORBEL_REGEX_QUERYFILTER_H
#define ZORBEL_REGEX_QUERYFILTER_H

#include "message/Message.h"
#include "message/TypeCodes.h"
#include "regex/MessageTreeNode.h"
#include "support/ZorbelSupport.h"
#include "util/RefCount.h"

namespace zorbel {

/** The type codes of the filter family; every archive carries its filter's code as what code. */
enum : uint32 {
  kWhatCodeQueryFilterTypeCode = FourCC("qfl0"),
  kValueExistsQueryFilterTypeCode = FourCC("qfl1"),
  kBoolQueryFilterTypeCode = FourCC("qfl2"),
  kDoubleQueryFilterTypeCode = FourCC("qfl3"),
  kFloatQueryFilterTypeCode = FourCC("qfl4"),
  kInt64QueryFilterTypeCode = FourCC("qfl5"),
  kInt32QueryFilterTypeCode = FourCC("qfl6"),
  kInt16QueryFilterTypeCode = FourCC("qfl7"),
  kInt8QueryFilterTypeCode = FourCC("qfl8"),
  kPointQueryFilterTypeCode = FourCC("qfl9"),
  kRectQueryFilterTypeCode = FourCC("qfl:"),
  kStringQueryFilterTypeCode = FourCC("qfl;"),
  kMessageQueryFilterTypeCode = FourCC("qfl<"),
  kRawDataQueryFilterTypeCode = FourCC("qfl="),
  kMaximumThresholdQueryFilterTypeCode = FourCC("qfl>"),
  kMinimumThresholdQueryFilterTypeCode = FourCC("qfl?"),
  kXorQueryFilterTypeCode = FourCC("qfl@"),
  kChildCountQueryFilterTypeCode = FourCC("qflA"),
  kFirstQueryFilterTypeCode = kWhatCodeQueryFilterTypeCode,
  kLastQueryFilterTypeCode = kChildCountQueryFilterTypeCode,
};

class QueryFilter : public RefCountable {
 public:
  QueryFilter() {}
  ~QueryFilter() override {}

  /** Sets the archive's what code to TypeCode() and adds the filter's fields. When an add fails
   *  its status is returned and the fields added before stay in the archive. */
  virtual status_t SaveToArchive(Message& archive) const;

  /** Restores every field from the archive (fixed defaults for absent optional fields).
   *  kTypeMismatch when the archive is of another filter class. A filter whose restore failed is
   *  to be discarded. */
  virtual status_t SetFromArchive(const Message& archive);

  /** The filter's type code ('qfl0' .. 'qflA'). */
  virtual uint32 TypeCode() const = 0;

  /** Whether the Message passes; optNode is the tree node holding it (may be null). Reads the
   *  Message only, never fails: a failed lookup counts as a missing item. */
  virtual bool Matches(const ConstMessageRef& msg, const MessageTreeNode* optNode) const = 0;

  /** True when code is this filter's TypeCode(). */
  virtual bool AcceptsTypeCode(uint32 code) const { return code == TypeCode(); }
};

typedef Ref<QueryFilter> QueryFilterRef;
typedef ConstRef<QueryFilter> ConstQueryFilterRef;

}  // namespace zorbel

#endif
