// orvacommon::ControlPointAddressInfo: the static facts of one kind of control point address.
//
// Before the system has reported any value, callers need to know a few things about an address
// kind (Input Level, MatrixRow Position, System Pulse): its value category (which picks the
// normalizers and the default), the value to show until a real one arrives, how many tokens a
// complete address of the kind has, whether the value comes over the multicast metering streams,
// and whether a synthetic callback record produces it locally.
//
// The records of the address facts table (GetControlPointAddressInfo) are process-wide constants,
// built on first use and never changed: any thread may read them, and callers hold them by
// reference only. A default-constructed record holds the facts of an unlisted address; the archive
// reader fills such a record and may give it a default value of its own, which it then owns.
//
// The facts travel as a control point value: a Message holding the record's archive (fields
// "i_win" .. "i_vals", no what code of its own), which a record on the stack reads back and shows
// with ToString. Such a record lives on one thread.
//
//   zorbel::Message archive;
//   GetControlPointAddressInfo(ControlPointAddress(CPK_Input, CPK_Level, 3)).SaveToArchive(archive);
//   ControlPointAddressInfo copy;
//   copy.SetFromArchive(archive);   // the default value is now copy's own
//   copy.ToString();                // "(WinType=... ValueCat=12 NumTokens=3 ... MinVal=[...] ...)"
#ifndef ORVACOMMON_CORE_CONTROLPOINTADDRESSINFO_H
#define ORVACOMMON_CORE_CONTROLPOINTADDRESSINFO_H

#include "controlpoints/ControlPointKeywords.h"
#include "message/Message.h"
#include "support/BitChord.h"
#include "support/ZorbelSupport.h"
#include "util/String.h"

namespace orvacommon {

class ControlPointValue;

/** Tag of the flag set of address facts; the bits have no names of their own (see below). */
struct CPFlags {};

/** Number of flag bits of an address kind. */
constexpr zorbel::uint32 NUM_CP_FLAGS = 19;

/** The flag set of an address kind: bits 0 to 18, stored as one word. */
typedef zorbel::BitChord<NUM_CP_FLAGS, CPFlags> CPFlagBits;

/** The flag bits that code reads. The others (0, 2 to 5, 10, 11, 13, 15, 16, 18) only describe
 *  the kind and travel in the archive and text forms. */
enum : zorbel::uint32 {
  /** The value arrives over the multicast metering streams (meters, GPIO inputs, the time code). */
  CP_FLAG_MULTICAST_METERED = 1,
  /** The kind has a Master form (mutes, solos, isolates, bypasses, holds). */
  CP_FLAG_HAS_MASTER_FORM = 6,
  /** The Master form keeps one index token of the address (deck isolate and hold). */
  CP_FLAG_MASTER_KEEPS_INDEX = 12,
};

class ControlPointAddressInfo {
 public:
  /** The facts of an unlisted address: WinType 0, setP 3, synP 38, no flags, no isolate category,
   *  IsolateIdx, NumTokens and ValueCat 0, the process-wide unset value as default. */
  ControlPointAddressInfo();

  /** Copies each argument into its field; the default value is borrowed, not owned. Note the
   *  order: valueCat comes before numTokens. */
  ControlPointAddressInfo(zorbel::uint32 winType, zorbel::uint32 setP, zorbel::uint32 synP, const CPFlagBits& flags,
                          zorbel::uint16 isolateCat0, zorbel::uint16 isolateCat1, zorbel::uint8 isolateIdx,
                          zorbel::int32 valueCat, zorbel::uint8 numTokens, const ControlPointValue* defaultValue);

  /** Frees the default value when this record owns it. */
  ~ControlPointAddressInfo();

  // A record that owns its default value must not be duplicated, and table records are only ever
  // handed out by reference.
  ControlPointAddressInfo(const ControlPointAddressInfo&) = delete;
  ControlPointAddressInfo& operator=(const ControlPointAddressInfo&) = delete;

  /** The default value; the process-wide unset value while the record has none. */
  const ControlPointValue& GetDefaultValue() const;

  /** False only after a default of null was set (an archive without values was read); table
   *  records always have one. */
  bool HasDefaultValue() const { return DefaultVal != nullptr; }

  /** Frees the current default value when the record owns it, then keeps value (may be null) and
   *  whether the record now owns it (value allocated with new). For the archive reader; table
   *  records never own theirs. Setting the current value again only changes the owns flag. */
  void SetDefaultValue(const ControlPointValue* value, bool owns);

  /** True when this record frees its default value on destruction. */
  bool OwnsDefaultValue() const { return OwnsDefault; }

  /** Appends "i_win", "i_setp", "i_synp", "i_vc", "i_flag" (int32), "i_icat" (two int16), "i_iidx",
   *  "i_nt" (int8) and "i_vals": one byte buffer in the value list form holding the default value
   *  (the unset value when there is none) and, when the value category has a normalizer, its raw
   *  values at positions 0.0 and 1.0. The what code is left alone. Answers the first failing
   *  append, "Out of Memory" when no buffer is had, or "Logic Error" when the list does not fill
   *  the buffer exactly; a value that cannot be flattened gives its own error. */
  zorbel::status_t SaveToArchive(zorbel::Message& archive) const;

  /** Reads every field of SaveToArchive back, whatever the what code; a missing or mistyped field
   *  reads as 0, the flag word keeps its low 19 bits. The first value of "i_vals" becomes a copy
   *  that this record owns; without a readable value the record has no default (null). Always
   *  succeeds (an allocation failure is reported and leaves the default null). */
  zorbel::status_t SetFromArchive(const zorbel::Message& archive);

  /** Not implemented: logs a warning with the text and answers "Unimplemented"; nothing changes. */
  zorbel::status_t SetFromString(const zorbel::String& text);

  /** "(WinType=%u ValueCat=%i NumTokens=%u Flags=[b2 b1 b0] IsolateCat=<keyword> IsolateIdx=%u
   *  DefaultVal=[<value or None>] MinVal=[..] MaxVal=[..] setP=%i synP=%i)"; MinVal and MaxVal
   *  only when the value category has a normalizer. The isolate text names the first IsolateCat
   *  token only. */
  zorbel::String ToString() const;

  /** The flags as one word: bits 0 to 18, the rest 0. */
  zorbel::uint32 GetFlagsWord() const;

  /** True when the kind has no value category: the answer for an address that the table does not
   *  know. */
  bool IsUnlisted() const { return ValueCat == 0 && NumTokens == 0; }

  // Fields, read directly by their users.

  /** Four-character code 'qnw0' + k (k 0 to 41, first character in the top byte) grouping kinds by
   *  the object they belong to; 0 for an unlisted address. */
  zorbel::uint32 WinType;
  /** 1 for values the system computes, measures or keeps in its database, 2 for the multitrack
   *  deck's track, channel and dropout values, 0 for the rest; 3 for an unlisted address. */
  zorbel::uint32 setP;
  /** The synthetic callback-record kind (1 to 37) that produces the value locally; 0 for none. */
  zorbel::uint32 synP;
  CPFlagBits Flags;
  /** Keyword tokens of the object the address belongs to; CPK_Unknown in a slot means none. */
  zorbel::uint16 IsolateCat[2];
  /** Position of the index token that numbers that object; 0 when there is none. */
  zorbel::uint8 IsolateIdx;
  /** Tokens of a complete address of this kind, keywords and indices; 0 when unknown. */
  zorbel::uint8 NumTokens;
  /** Value category, 0 to 118; 0 when unknown. */
  zorbel::int32 ValueCat;

 private:
  const ControlPointValue* DefaultVal;  // null only after SetDefaultValue(nullptr, ...)
  bool OwnsDefault;                     // DefaultVal was allocated for this record alone
};

}  // namespace orvacommon

#endif
