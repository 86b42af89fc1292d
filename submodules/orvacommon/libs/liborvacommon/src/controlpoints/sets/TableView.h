// orvacommon::TableView<Table, Viewed>: what a table set presents: a zorbel::Hashtable of its own
// and a pointer to the table it views, which is its own one or a builder's (Viewed is Table or
// const Table). A copy holds the other's viewed entries in its own table and views that; assigning
// an empty view also frees the own table's storage, which is how a pooled set is reset.
//
// Belongs to its set; the viewed table of a builder must outlive it. Takes no lock.
#ifndef ORVACOMMON_CONTROLPOINTS_SETS_TABLEVIEW_H
#define ORVACOMMON_CONTROLPOINTS_SETS_TABLEVIEW_H

namespace orvacommon {

template <class Table, class Viewed = Table>
class TableView {
 public:
  /** Views its own, empty table. */
  TableView() : mViewed(&mOwn) {}
  /** Views table (null: its own). */
  explicit TableView(Viewed* table) : mViewed(table ? table : &mOwn) {}
  TableView(const TableView& other) : mViewed(&mOwn) { (void)mOwn.CopyFrom(*other.mViewed); }
  TableView& operator=(const TableView& other) {
    if (&other == this) return *this;
    if (other.mViewed->IsEmpty())
      mOwn.Clear(true);
    else if (other.mViewed != &mOwn) {  // other views this own table: it holds the entries already
      // CopyFrom adds to what a table holds: without the clear, entries the copy held before and
      // other lacks would stay.
      mOwn.Clear();
      (void)mOwn.CopyFrom(*other.mViewed);
    }
    mViewed = &mOwn;
    return *this;
  }

  /** Views table from now on (null: its own). */
  void Set(Viewed* table) { mViewed = table ? table : &mOwn; }
  /** Never null. */
  Viewed* Get() const { return mViewed; }
  Viewed* operator->() const { return mViewed; }

 private:
  Table mOwn;
  Viewed* mViewed;  // never null: mOwn or the builder's table
};

}  // namespace orvacommon

#endif
