// zorbel::QueryFilterFactory: makes a new, default filter for a type code, so that a filter tree
// can be rebuilt from its archive: the composite filters restore their children through
// GetQueryFilterFactory(). ZorbelQueryFilterFactory knows the built-in family 'qfl0' .. 'qflA';
// a process may install a factory of its own (nothing in this system does).
//
//   QueryFilterRef f = GetQueryFilterFactory()->CreateQueryFilter(archive.What());
//   if (f() && f()->SetFromArchive(archive).IsOK()) use(f);
//
// The factories keep no state; any thread may use them.
#ifndef ZORBEL_REGEX_QUERYFILTERFACTORY_H
#define ZORBEL_REGEX_QUERYFILTERFACTORY_H

#include "regex/QueryFilter.h"

namespace zorbel {

/** The text of the failure to rebuild a nested filter from its archive. */
inline constexpr char kCreateQueryFilterFailedText[] = "CreateQueryFilter() failed";
/** A nested archive of an unknown code, one that did not restore, or no memory for the filter. */
inline const status_t kCreateQueryFilterFailed(kCreateQueryFilterFailedText);

/** Archive field of nested filter archives (Message items). */
inline constexpr char kQueryFilterChildField[] = "kid";

class QueryFilterFactory : public RefCountable {
 public:
  ~QueryFilterFactory() override {}
  /** A new filter in its default state for the type code; null when this factory makes none. */
  virtual QueryFilterRef CreateQueryFilter(uint32 typeCode) const = 0;
};

typedef ConstRef<QueryFilterFactory> ConstQueryFilterFactoryRef;

/** The built-in factory: one filter class per code 'qfl0' .. 'qflA' ('qfl?' gives a
 *  MinimumThresholdQueryFilter, which an archived OrQueryFilter becomes). */
class ZorbelQueryFilterFactory : public QueryFilterFactory {
 public:
  /** Null (and nothing logged) for a code outside the family; null after the out-of-memory
   *  report when the filter cannot be allocated. */
  QueryFilterRef CreateQueryFilter(uint32 typeCode) const override;
};

/** The factory to use: the installed one, else the built-in instance (a non-counting reference;
 *  the instance lives for the whole process). */
ConstQueryFilterFactoryRef GetQueryFilterFactory();

/** Installs a process-wide factory (a null reference returns to the built-in one). Not locked:
 *  install before any filter is restored. */
void SetQueryFilterFactory(const ConstQueryFilterFactoryRef& factory);

/** Appends the child's archive as the next "kid" item of the parent's archive; a child that
 *  cannot save itself makes this fail with kBadArgument. */
status_t SaveChildQueryFilter(Message& parentArchive, const QueryFilter& child);

/** Rebuilds a child filter from its archive through GetQueryFilterFactory();
 *  kCreateQueryFilterFailed (and out null) when no filter is made or it does not restore. */
status_t RestoreChildQueryFilter(const Message& childArchive, ConstQueryFilterRef& out);

}  // namespace zorbel

#endif
