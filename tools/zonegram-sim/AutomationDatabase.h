// zonegramsim::AutomationDatabase: the simulated system's automation database, a tree of entries
// addressed by "/"-separated paths, each holding a Message, some of them also an ordered index of
// child names (a trajectory's node keys).
//
// Paths are relative to the database root and name the cue project first
// ("kqproj/default/maps/1/nodes/3"). The tree is flat: an entry exists without its parent, and
// removing an entry removes every entry below it. Each change appends what it did to a change list,
// which the automation service publishes to the subscribers.
//
// Stored Messages are shared with the results that carry them and never changed after storing.
// Lives on the simulator's loop thread; no locks.
#ifndef ZONEGRAMSIM_AUTOMATIONDATABASE_H
#define ZONEGRAMSIM_AUTOMATIONDATABASE_H

#include "message/Message.h"
#include "regex/QueryFilter.h"
#include "util/Hashtable.h"
#include "util/Queue.h"
#include "util/RefCount.h"
#include "util/String.h"

namespace zonegramsim {

/** One thing a database operation did. */
struct DatabaseChange {
  enum Kind : zorbel::uint32 {
    kEntryChanged = 0,  // path, data (new), oldData (null when the entry is new)
    kEntryRemoved,      // path, oldData
    kIndexInserted,     // path of the indexed entry, data (its Message), position, key
    kIndexRemoved,      // the same
  };
  Kind kind = kEntryChanged;
  zorbel::String path;
  zorbel::MessageRef data;
  zorbel::MessageRef oldData;
  zorbel::uint32 position = 0;
  zorbel::String key;
};

typedef zorbel::Queue<DatabaseChange> DatabaseChanges;

class AutomationDatabase {
 public:
  /** Ordered-index insertions name their new child "I" and a number. */
  static constexpr char kIndexedChildPrefix[] = "I";

  struct Entry : public zorbel::RefCountable {
    zorbel::MessageRef data;
    bool hasIndex = false;
    zorbel::Queue<zorbel::String> index;  // child names, in order
  };
  typedef zorbel::Ref<Entry> EntryRef;
  typedef zorbel::Hashtable<zorbel::String, EntryRef> EntryTable;

  AutomationDatabase();

  /** Stores data at path (replacing what was there). */
  zorbel::status_t Put(const zorbel::String& path, const zorbel::MessageRef& data, DatabaseChanges& changes);

  /** Stores data as a new child of indexPath (the entry is made, empty, when absent) and puts the
   *  child's name into the index before beforeKey (empty, or a key not in the index: at the end).
   *  The new child's path goes to optRetPath. */
  zorbel::status_t InsertIndexed(const zorbel::String& indexPath, const zorbel::String& beforeKey,
                                 const zorbel::MessageRef& data, DatabaseChanges& changes,
                                 zorbel::String* optRetPath = nullptr);

  /** Moves the entry's name inside its parent's index before beforeKey (empty: to the end);
   *  kDataNotFound when the parent's index does not hold it. */
  zorbel::status_t MoveIndexed(const zorbel::String& entryPath, const zorbel::String& beforeKey,
                               DatabaseChanges& changes);

  /** Removes every entry whose path matches the path pattern (and whose Message passes the filter,
   *  when one is given) together with the entries below it and their places in their parents'
   *  indexes. Answers how many entries went. */
  zorbel::uint32 Remove(const zorbel::String& pattern, const zorbel::QueryFilter* optFilter, DatabaseChanges& changes);

  /** Gives the entry at path (made, empty, when absent) this ordered index, without changes. */
  zorbel::status_t SetIndex(const zorbel::String& path, const zorbel::Queue<zorbel::String>& keys);

  /** The entry at path; null when there is none. */
  const Entry* Find(const zorbel::String& path) const;
  /** Every entry, in the order of first storage. */
  const EntryTable& GetEntries() const { return mEntries; }

 private:
  EntryRef GetOrMakeEntry(const zorbel::String& path, DatabaseChanges* optChanges);
  void RemoveOne(const zorbel::String& path, DatabaseChanges& changes);
  zorbel::String MakeChildName(const zorbel::String& indexPath);

  EntryTable mEntries;
  zorbel::uint32 mNextChildNumber;
};

/** The parent part of a path ("a/b" of "a/b/c"); empty for a path of one segment. */
zorbel::String ParentPathOf(const zorbel::String& path);
/** The last segment of a path. */
zorbel::String LastSegmentOf(const zorbel::String& path);

}  // namespace zonegramsim

#endif
