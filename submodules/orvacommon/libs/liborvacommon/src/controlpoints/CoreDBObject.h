// orvacommon::CoreDBObject: the base of the objects of the connected system's automation database
// (zone maps and their parts, trajectories, cues).
//
// Holds what every database object has: name, comment, icon, permission bits, and for some kinds
// the creation and modification date and user. Defines their archive fields ("o_name", "o_cmt",
// "o_cdate", "o_mdate", "o_cname", "o_mname", "o_per", "o_uc", "o_ic"), the hash, the equality and
// the text forms. Built and read on the message thread; the reference count is atomic.
#ifndef ORVACOMMON_CONTROLPOINTS_COREDBOBJECT_H
#define ORVACOMMON_CONTROLPOINTS_COREDBOBJECT_H

#include "message/Message.h"
#include "support/BitChord.h"
#include "support/ZorbelSupport.h"
#include "util/RefCount.h"
#include "util/String.h"

namespace orvacommon {

/** Tag of the permission bit set. */
struct DBObjectPermissionFlags {};

/** Permission bits are allowances: a set bit allows, a clear bit restricts. */
enum : zorbel::uint32 {
  DB_PERMISSION_READ = 0,     // clear: "NoRead"
  DB_PERMISSION_MODIFY,       // clear: "Locked"
  DB_PERMISSION_ENABLED,      // clear: "Disabled"
  DB_PERMISSION_DELETE,       // clear: "NoDelete"
  DB_PERMISSION_UNLOCK,       // clear: "NoUnlock"
  DB_PERMISSION_VISIBLE,      // clear: "Hidden"
  NUM_DB_PERMISSIONS_NAMED,
  NUM_DB_PERMISSION_BITS = 32
};

typedef zorbel::BitChord<NUM_DB_PERMISSION_BITS, DBObjectPermissionFlags> DBObjectPermissions;

class CoreDBObject : public zorbel::RefCountable {
 public:
  /** Empty strings, no dates, all permission bits set, uc and icon 0. */
  CoreDBObject();
  ~CoreDBObject() override;

  /** Sets the what code to GetTypeCode() and adds the fields (dates and users only with
   *  modification info; the others only when not at their defaults). Add errors are returned. */
  virtual zorbel::status_t SaveToArchive(zorbel::Message& archive) const;
  /** "Type Mismatch" (nothing changed) for a what code other than 0 that IsTypeCode refuses;
   *  otherwise every field from the archive, absent or mistyped ones at their defaults. */
  virtual zorbel::status_t SetFromArchive(const zorbel::Message& archive);
  virtual zorbel::uint32 GetTypeCode() const = 0;
  /** Name, comment, permission bits, uc and icon, plus dates and users with modification info. */
  virtual zorbel::uint32 HashCode() const;
  /** Whether archives of that type code may be read into this object. */
  virtual bool IsTypeCode(zorbel::uint32 typeCode) const;
  /** Whether this kind keeps creation and modification date and user. */
  virtual bool HasModificationInfo() const = 0;
  virtual bool IsEqualTo(const CoreDBObject& other) const;
  /** whichBit 0 to 31; a larger one is a broken invariant. */
  virtual void SetPermissionBit(zorbel::uint32 whichBit);
  virtual void ClearPermissionBit(zorbel::uint32 whichBit);
  /** One line: "<class>: name=[...]" and the fields that are not at their defaults. */
  virtual zorbel::String ToString() const;
  /** Several lines: the name (or "(Unnamed)"), then one "Label:\tvalue" line per set field. */
  virtual zorbel::String GetDescription() const;
  /** ToString and a line feed to standard output. */
  virtual void PrintToStream() const;
  virtual const char* GetClassName() const = 0;

  const zorbel::String& GetName() const { return mName; }
  void SetName(const zorbel::String& name) { mName = name; }
  const zorbel::String& GetComment() const { return mComment; }
  void SetComment(const zorbel::String& comment) { mComment = comment; }
  /** Microseconds since 1970; 0 = none. */
  zorbel::int64 GetCreationDate() const { return mCreationDate; }
  void SetCreationDate(zorbel::int64 date) { mCreationDate = date; }
  zorbel::int64 GetModificationDate() const { return mModificationDate; }
  void SetModificationDate(zorbel::int64 date) { mModificationDate = date; }
  /** User names; empty = none. */
  const zorbel::String& GetCreator() const { return mCreator; }
  void SetCreator(const zorbel::String& user) { mCreator = user; }
  const zorbel::String& GetModifier() const { return mModifier; }
  void SetModifier(const zorbel::String& user) { mModifier = user; }
  const DBObjectPermissions& GetPermissions() const { return mPermissions; }
  bool IsPermissionBitSet(zorbel::uint32 whichBit) const { return mPermissions.IsBitSet(whichBit); }
  /** All 32 permission bits as one word (bit n = permission bit n). */
  zorbel::uint32 GetPermissionWord() const;
  void SetPermissionWord(zorbel::uint32 word);
  zorbel::int32 GetUC() const { return mUC; }
  void SetUC(zorbel::int32 uc) { mUC = uc; }
  zorbel::int32 GetIcon() const { return mIcon; }
  void SetIcon(zorbel::int32 icon) { mIcon = icon; }

 protected:
  CoreDBObject(const CoreDBObject&) = default;
  CoreDBObject& operator=(const CoreDBObject&) = default;

  // How the kinds hash their fields: MurmurHash2 (seed 0) over the field's bytes.
  /** The float's 4 little-endian bytes; +0.0 and -0.0, which compare equal, hash alike. */
  static zorbel::uint32 HashFloatField(float value);
  /** The value's 8 little-endian bytes. */
  static zorbel::uint32 HashInt64Field(zorbel::int64 value);
  /** The text's characters, without terminator. */
  static zorbel::uint32 HashTextField(const zorbel::String& text);

 private:
  /** The names of the clear bits among the named ones, space-separated. */
  zorbel::String GetPermissionText() const;

  zorbel::String mName;
  zorbel::String mComment;
  zorbel::int64 mCreationDate;
  zorbel::int64 mModificationDate;
  zorbel::String mCreator;
  zorbel::String mModifier;
  DBObjectPermissions mPermissions;
  zorbel::int32 mUC;    // archived, hashed and compared like the icon; no meaning of its own here
  zorbel::int32 mIcon;  // shown unsigned
};

/** The text with unmatched square brackets completed: missing "[" put in front, missing "]"
 *  appended, so that it can stand inside "[...]" in a one-line text. */
zorbel::String BalanceSquareBrackets(const zorbel::String& text);

}  // namespace orvacommon

#endif
