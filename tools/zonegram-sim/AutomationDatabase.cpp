/*
 * Stores Messages in one flat hash table keyed by path and keeps an ordered list of child names on
 * the entries that have an index. Parent links are not stored; they are worked out from the path
 * text when an index has to change. Put touches just an entry's Message, while the indexed
 * operations and the removals also edit the parent's name list. What they did is appended through
 * Note in the order it happened, so index positions in a change list make sense only when read one
 * after another.
 */
#include "AutomationDatabase.h"

#include <new>

#include "regex/PathMatcher.h"
#include "support/Void.h"

namespace zonegramsim {

using zorbel::MessageRef;
using zorbel::status_t;
using zorbel::String;
using zorbel::int32;
using zorbel::uint32;

namespace {

// A failed append only warns: the database change stands, and it is missing from the list that
// gets published.
void Note(DatabaseChanges& changes, DatabaseChange::Kind kind, const String& path, const MessageRef& data,
          const MessageRef& oldData, uint32 position = 0, const String& key = String()) {
  DatabaseChange c;
  c.kind = kind;
  c.path = path;
  c.data = data;
  c.oldData = oldData;
  c.position = position;
  c.key = key;
  if (changes.AddTail(c).IsError()) ZWARN_OUT_OF_MEMORY;
}

// The queue has no insertion in the middle: append, then walk the item down to its place.
status_t InsertAt(zorbel::Queue<String>& q, uint32 position, const String& item) {
  ZRETURN_ON_ERROR(q.AddTail(item));
  // Swapping the new item down keeps the order of the others. Inserting x at 1 into [a, b, c]
  // gives [a, b, c, x], then [a, b, x, c], then [a, x, b, c]. A position equal to the old length
  // means no swaps.
  for (uint32 i = q.GetNumItems() - 1; i > position; i--) q[i].SwapContents(q[i - 1]);
  return zorbel::kOK;
}

// An empty or unknown key gives the index length, which InsertAt takes as "at the end".
uint32 PositionBefore(const zorbel::Queue<String>& index, const String& beforeKey) {
  const int32 at = beforeKey.HasChars() ? index.IndexOf(beforeKey) : -1;
  return (at >= 0) ? static_cast<uint32>(at) : index.GetNumItems();
}

MessageRef EmptyEntryData() {
  MessageRef empty = zorbel::GetMessageFromPool();
  if (empty() == nullptr) ZWARN_OUT_OF_MEMORY;
  return empty;
}

}  // namespace

String ParentPathOf(const String& path) {
  const int32 slash = path.LastIndexOf('/');
  // A slash at position 0 counts as no parent, so repeated calls shorten the path until it is
  // empty. Remove relies on that to end its walk: "a/b/c", "a/b", "a", then empty.
  return (slash > 0) ? path.Substring(0, static_cast<uint32>(slash)) : String();
}

String LastSegmentOf(const String& path) {
  const int32 slash = path.LastIndexOf('/');
  return (slash >= 0) ? path.Substring(static_cast<uint32>(slash) + 1) : path;
}

AutomationDatabase::AutomationDatabase() : mNextChildNumber(1) {}

const AutomationDatabase::Entry* AutomationDatabase::Find(const String& path) const {
  const EntryRef* found = mEntries.FindValue(path);
  return found ? (*found)() : nullptr;
}

// Answers a null reference when memory runs out, so callers must test it. With a null optChanges
// the new entry goes unrecorded; an entry that already exists is not recorded in either case.
AutomationDatabase::EntryRef AutomationDatabase::GetOrMakeEntry(const String& path, DatabaseChanges* optChanges) {
  const EntryRef* found = mEntries.FindValue(path);
  if (found) return *found;
  EntryRef entry(new (std::nothrow) Entry);
  if (entry() == nullptr) {
    ZWARN_OUT_OF_MEMORY;
    return entry;
  }
  entry()->data = EmptyEntryData();
  if ((entry()->data() == nullptr) || mEntries.Put(path, entry).IsError()) return EntryRef();
  if (optChanges) Note(*optChanges, DatabaseChange::kEntryChanged, path, entry()->data, MessageRef());
  return entry;
}

status_t AutomationDatabase::Put(const String& path, const MessageRef& data, DatabaseChanges& changes) {
  if ((data() == nullptr) || path.IsEmpty()) return zorbel::kBadArgument;
  const EntryRef* found = mEntries.FindValue(path);
  if (found) {
    // Noted before the assignment, while the entry still holds the old Message. Its index and
    // hasIndex are left as they are.
    Note(changes, DatabaseChange::kEntryChanged, path, data, (*found)()->data);
    (*found)()->data = data;
    return zorbel::kOK;
  }
  EntryRef entry(new (std::nothrow) Entry);
  ZRETURN_OUT_OF_MEMORY_ON_NULL(entry());
  entry()->data = data;
  ZRETURN_ON_ERROR(mEntries.Put(path, entry));
  Note(changes, DatabaseChange::kEntryChanged, path, data, MessageRef());
  return zorbel::kOK;
}

// The counter is shared by the whole database, so numbers within one index may have gaps: I1 under
// one parent, I2 under another. The lookup skips names that already exist as entries, such as
// those stored through Put.
String AutomationDatabase::MakeChildName(const String& indexPath) {
  while (true) {
    char name[24];
    snprintf(name, sizeof(name), "%s%u", kIndexedChildPrefix, mNextChildNumber++);
    if (!mEntries.ContainsKey(indexPath + "/" + name)) return String(name);
  }
}

status_t AutomationDatabase::InsertIndexed(const String& indexPath, const String& beforeKey,
                                           const MessageRef& data, DatabaseChanges& changes,
                                           String* optRetPath) {
  if ((data() == nullptr) || indexPath.IsEmpty()) return zorbel::kBadArgument;
  // Held as a reference of its own, not a pointer into the table, because the Put below adds to
  // that table.
  EntryRef parent = GetOrMakeEntry(indexPath, &changes);
  ZRETURN_OUT_OF_MEMORY_ON_NULL(parent());
  const String name = MakeChildName(indexPath);
  const String childPath = indexPath + "/" + name;
  ZRETURN_ON_ERROR(Put(childPath, data, changes));
  const uint32 position = PositionBefore(parent()->index, beforeKey);
  ZRETURN_ON_ERROR(InsertAt(parent()->index, position, name));
  parent()->hasIndex = true;
  // Carries the parent's Message, not the child's, because subscribers are matched against the
  // indexed entry.
  Note(changes, DatabaseChange::kIndexInserted, indexPath, parent()->data, MessageRef(), position, name);
  if (optRetPath) *optRetPath = childPath;
  return zorbel::kOK;
}

status_t AutomationDatabase::MoveIndexed(const String& entryPath, const String& beforeKey, DatabaseChanges& changes) {
  const String parentPath = ParentPathOf(entryPath), name = LastSegmentOf(entryPath);
  const EntryRef* parent = mEntries.FindValue(parentPath);
  if (parent == nullptr) return zorbel::kDataNotFound;
  zorbel::Queue<String>& index = (*parent)()->index;
  const int32 from = index.IndexOf(name);
  if (from < 0) return zorbel::kDataNotFound;
  (void)index.RemoveItemAt(static_cast<uint32>(from));
  Note(changes, DatabaseChange::kIndexRemoved, parentPath, (*parent)()->data, MessageRef(), uint32(from), name);
  // Looked up after the removal, so the position fits the shortened index. Moving a before c in
  // [a, b, c] leaves [b, c], finds position 1 and gives [b, a, c], noted as a removal at 0 and an
  // insertion at 1.
  const uint32 to = PositionBefore(index, beforeKey);
  ZRETURN_ON_ERROR(InsertAt(index, to, name));
  Note(changes, DatabaseChange::kIndexInserted, parentPath, (*parent)()->data, MessageRef(), to, name);
  return zorbel::kOK;
}

uint32 AutomationDatabase::Remove(const String& pattern, const zorbel::QueryFilter* optFilter,
                                  DatabaseChanges& changes) {
  zorbel::PathMatcher matcher;
  if (matcher.AddPathPattern(pattern, zorbel::ConstQueryFilterRef(optFilter, false)).IsError()) return 0;
  // Matches are collected before anything is removed, so a failure up to here leaves the database
  // unchanged.
  zorbel::Hashtable<String, zorbel::Void> matched;
  for (auto it = mEntries.GetIterator(); it.HasCurrentKey(); it.IterateToNextEntry())
    if (matcher.MatchesPath(it.GetKey().GetChars(), it.GetValue()()->data()) && matched.Put(it.GetKey(), zorbel::Void()).IsError())
      return 0;
  if (matched.IsEmpty()) return 0;
  // An entry goes when it or one of its ancestors matched: one walk up per entry, not one scan of
  // the table per match.
  zorbel::Queue<String> doomed;
  for (auto it = mEntries.GetIterator(); it.HasCurrentKey(); it.IterateToNextEntry())
    for (String p = it.GetKey(); p.HasChars(); p = ParentPathOf(p))
      if (matched.ContainsKey(p)) {
        if (doomed.AddTail(it.GetKey()).IsError()) ZWARN_OUT_OF_MEMORY;
        // One matching ancestor is enough; stopping here lists the entry once, which keeps the
        // returned count right.
        break;
      }
  for (uint32 i = 0; i < doomed.GetNumItems(); i++) RemoveOne(doomed[i], changes);
  return doomed.GetNumItems();
}

void AutomationDatabase::RemoveOne(const String& path, DatabaseChanges& changes) {
  EntryRef entry;
  if (mEntries.Remove(path, &entry).IsError()) return;  // gone with an ancestor already
  Note(changes, DatabaseChange::kEntryRemoved, path, MessageRef(), entry()->data);
  // The parent may have been removed earlier in the same run; then its index went with it and no
  // index change is noted.
  const String parentPath = ParentPathOf(path);
  const EntryRef* parent = mEntries.FindValue(parentPath);
  if (parent == nullptr) return;
  const String name = LastSegmentOf(path);
  const int32 at = (*parent)()->index.IndexOf(name);
  if (at < 0) return;
  (void)(*parent)()->index.RemoveItemAt(static_cast<uint32>(at));
  Note(changes, DatabaseChange::kIndexRemoved, parentPath, (*parent)()->data, MessageRef(), uint32(at), name);
}

// The keys are taken as given, without checking that child entries exist. An empty list still
// marks the entry as indexed.
status_t AutomationDatabase::SetIndex(const String& path, const zorbel::Queue<String>& keys) {
  EntryRef entry = GetOrMakeEntry(path, nullptr);
  ZRETURN_OUT_OF_MEMORY_ON_NULL(entry());
  entry()->index = keys;
  entry()->hasIndex = true;
  return zorbel::kOK;
}

}  // namespace zonegramsim
