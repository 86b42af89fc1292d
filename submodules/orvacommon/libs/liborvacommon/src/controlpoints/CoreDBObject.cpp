/*
 * Implements the state that all database objects share and carries it between the object, an
 * archive Message, a hash and readable text. SaveToArchive writes the fields and SetFromArchive
 * reads them back, with a field missing from the archive read as its default. Permissions are held
 * as single bits but are archived and hashed as one 32-bit word, through GetPermissionWord and
 * SetPermissionWord. HasModificationInfo decides whether dates and users take part in saving,
 * reading, hashing and comparing, so a new field has to be handled alike in those four places.
 */
#include "controlpoints/CoreDBObject.h"

#include <cstdio>
#include <ctime>

#include "support/ByteOrder.h"
#include "support/HashFunctions.h"

namespace orvacommon {

using zorbel::int32;
using zorbel::int64;
using zorbel::status_t;
using zorbel::String;
using zorbel::uint32;

namespace {

// These names are the archive format: saving and reading share them, and after a rename the field
// in an existing archive would read as absent.
const char* const kNameField = "o_name";
const char* const kCommentField = "o_cmt";
const char* const kCreationDateField = "o_cdate";
const char* const kModificationDateField = "o_mdate";
const char* const kCreatorField = "o_cname";
const char* const kModifierField = "o_mname";
const char* const kPermissionsField = "o_per";
const char* const kUCField = "o_uc";
const char* const kIconField = "o_ic";

// Indexed by permission bit number, so the order must follow the DB_PERMISSION values: a clear bit
// 1 (MODIFY) gives "Locked".
const char* const kClearPermissionNames[NUM_DB_PERMISSIONS_NAMED] = {"NoRead",   "Locked",   "Disabled",
                                                                      "NoDelete", "NoUnlock", "Hidden"};
constexpr uint32 kAllPermissions = 0xFFFFFFFF;
const char* const kUnnamed = "(Unnamed)";
const char* const kDateFormat = "%02i/%02i/%02i %02i:%02i:%02i";
const char* const kNeverText = "(never)";
// Distinct from 0, which means no date: GetDescription leaves out a date of 0 but prints this one
// as "(never)".
constexpr int64 kNeverDate = -1;  // all 64 bits set

// The local date and time of microseconds since 1970, year first.
String FormatLocalDate(int64 micros) {
  if (micros == kNeverDate) return kNeverText;
  // Floor division, so that instants before 1970 land in the right second.
  const int64 seconds = (micros >= 0) ? (micros / 1000000) : -((-(micros + 1)) / 1000000) - 1;
  // For example, -1500000 microseconds give -(1499999 / 1000000) - 1 = -2 seconds, where plain
  // division would give -1. Adding 1 before negating also keeps the smallest int64 from
  // overflowing.
  const time_t t = static_cast<time_t>(seconds);
  struct tm parts;
  // Fails when the year does not fit into struct tm; the date text is then empty.
  if (localtime_r(&t, &parts) == nullptr) return String();
  char buf[64];
  snprintf(buf, sizeof(buf), kDateFormat, parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour,
           parts.tm_min, parts.tm_sec);
  return buf;
}

String DateText(int64 date, const String& user) {
  String ret = FormatLocalDate(date);
  if (user.HasChars()) ret += String(" by ") + user;
  return ret;
}

String FindStringOr(const zorbel::Message& archive, const char* name, uint32 index, const String& dflt) {
  String ret;
  return archive.FindString(name, index, ret).IsOK() ? ret : dflt;
}

int64 FindInt64Or(const zorbel::Message& archive, const char* name, uint32 index, int64 dflt) {
  int64 ret = 0;
  return archive.FindInt64(name, index, ret).IsOK() ? ret : dflt;
}

int32 FindInt32Or(const zorbel::Message& archive, const char* name, int32 dflt) {
  int32 ret = 0;
  return archive.FindInt32(name, 0, ret).IsOK() ? ret : dflt;
}

}  // namespace

CoreDBObject::CoreDBObject() : mCreationDate(0), mModificationDate(0), mUC(0), mIcon(0) {
  SetPermissionWord(kAllPermissions);
}

CoreDBObject::~CoreDBObject() = default;

uint32 CoreDBObject::GetPermissionWord() const {
  uint32 word = 0;
  // Byte i holds bits 8*i to 8*i+7. The widening to uint32 comes before the shift, because a byte
  // promoted to int could be shifted into the sign bit when i is 3. With only bit 1 clear, byte 0
  // is 0xFD and the word 0xFFFFFFFD.
  for (uint32 i = 0; i < DBObjectPermissions::kNumBytes; i++) word |= uint32(mPermissions.GetByte(i)) << (8 * i);
  return word;
}

void CoreDBObject::SetPermissionWord(uint32 word) {
  // Each bit is either set or cleared, so nothing of the earlier permissions survives.
  for (uint32 bit = 0; bit < NUM_DB_PERMISSION_BITS; bit++) {
    if (word & (uint32(1) << bit)) mPermissions.SetBit(bit);
    else mPermissions.ClearBit(bit);
  }
}

void CoreDBObject::SetPermissionBit(uint32 whichBit) { mPermissions.SetBit(whichBit); }
void CoreDBObject::ClearPermissionBit(uint32 whichBit) { mPermissions.ClearBit(whichBit); }

// The default accepts just the object's own type; a kind that can also read archives of related
// types overrides this.
bool CoreDBObject::IsTypeCode(uint32 typeCode) const { return typeCode == GetTypeCode(); }

status_t CoreDBObject::SaveToArchive(zorbel::Message& archive) const {
  archive.SetWhat(GetTypeCode());
  if (HasModificationInfo()) {
    ZRETURN_ON_ERROR(archive.AddInt64(kModificationDateField, mModificationDate));
    ZRETURN_ON_ERROR(archive.AddInt64(kCreationDateField, mCreationDate));
    ZRETURN_ON_ERROR(archive.AddString(kCreatorField, mCreator));
    ZRETURN_ON_ERROR(archive.AddString(kModifierField, mModifier));
  }
  const uint32 perms = GetPermissionWord();
  // The word is stored as a signed int32 with the same bits: 0xFFFFFFFD is archived as -3, and
  // SetFromArchive casts it back.
  if (perms != kAllPermissions) ZRETURN_ON_ERROR(archive.AddInt32(kPermissionsField, static_cast<int32>(perms)));
  if (mIcon != 0) ZRETURN_ON_ERROR(archive.AddInt32(kIconField, mIcon));
  if (mUC != 0) ZRETURN_ON_ERROR(archive.AddInt32(kUCField, mUC));
  if (mComment.HasChars()) ZRETURN_ON_ERROR(archive.AddString(kCommentField, mComment));
  if (mName.HasChars()) ZRETURN_ON_ERROR(archive.AddString(kNameField, mName));
  return zorbel::kOK;
}

status_t CoreDBObject::SetFromArchive(const zorbel::Message& archive) {
  const uint32 what = archive.What();
  // Tested before the first assignment, so that a refused archive leaves the object as it was.
  if ((what != 0) && !IsTypeCode(what)) return zorbel::kTypeMismatch;

  const String empty;
  mName = FindStringOr(archive, kNameField, 0, empty);
  mComment = FindStringOr(archive, kCommentField, 0, empty);
  mIcon = FindInt32Or(archive, kIconField, 0);
  SetPermissionWord(static_cast<uint32>(FindInt32Or(archive, kPermissionsField, static_cast<int32>(kAllPermissions))));
  mUC = FindInt32Or(archive, kUCField, 0);
  if (HasModificationInfo()) {
    // Older archives carry both dates in "o_cdate" and both users in "o_cname".
    mCreationDate = FindInt64Or(archive, kCreationDateField, 0, 0);
    mCreator = FindStringOr(archive, kCreatorField, 0, empty);
    // Tries "o_mdate" first, then the second value of "o_cdate", then 0. An archive with "o_cdate"
    // = {100, 200} and no "o_mdate" gives creation 100 and modification 200.
    mModificationDate = FindInt64Or(archive, kModificationDateField, 0, FindInt64Or(archive, kCreationDateField, 1, 0));
    mModifier = FindStringOr(archive, kModifierField, 0, FindStringOr(archive, kCreatorField, 1, empty));
  } else {
    // The setters accept dates and users for any kind, so leftovers are removed here.
    mCreationDate = mModificationDate = 0;
    mCreator.Clear();
    mModifier.Clear();
  }
  return zorbel::kOK;
}

uint32 CoreDBObject::HashFloatField(float value) { return zorbel::MurmurHash2OfFloat(value); }

uint32 CoreDBObject::HashInt64Field(int64 value) { return zorbel::MurmurHash2OfInt64(value); }

uint32 CoreDBObject::HashTextField(const String& text) { return zorbel::MurmurHash2(text.GetChars(), text.Length(), 0); }

// Adds up the field hashes with uint32 wraparound. The sum does not depend on order, so two
// objects with name and comment exchanged hash alike; IsEqualTo tells them apart.
uint32 CoreDBObject::HashCode() const {
  uint32 ret = HashTextField(mName) + HashTextField(mComment) + GetPermissionWord() + static_cast<uint32>(mUC) +
               static_cast<uint32>(mIcon);
  if (HasModificationInfo())
    ret += HashInt64Field(mCreationDate) + HashInt64Field(mModificationDate) + HashTextField(mCreator) +
           HashTextField(mModifier);
  return ret;
}

bool CoreDBObject::IsEqualTo(const CoreDBObject& other) const {
  // With equal type codes established, asking only this object for HasModificationInfo below is
  // enough, provided a type code determines the answer.
  if (GetTypeCode() != other.GetTypeCode()) return false;
  if (&other == this) return true;
  if ((mName != other.mName) || (mComment != other.mComment) || (mIcon != other.mIcon) || (mUC != other.mUC) ||
      (mPermissions != other.mPermissions))
    return false;
  if (HasModificationInfo())
    return (mCreationDate == other.mCreationDate) && (mModificationDate == other.mModificationDate) &&
           (mCreator == other.mCreator) && (mModifier == other.mModifier);
  return true;
}

String CoreDBObject::GetPermissionText() const {
  String ret;
  // Bits 6 to 31 have no name, so clearing one of them adds no word here.
  for (uint32 bit = 0; bit < NUM_DB_PERMISSIONS_NAMED; bit++)
    if (!mPermissions.IsBitSet(bit)) ret = ret.WithAppendedWord(kClearPermissionNames[bit], " ");
  return ret;
}

String CoreDBObject::ToString() const {
  String ret = String("%1: name=[%2]").SubstituteArg(GetClassName()).SubstituteArg(BalanceSquareBrackets(mName));
  if (mComment.HasChars()) ret += String(" comment=[%1]").SubstituteArg(BalanceSquareBrackets(mComment));
  if (mIcon != 0) ret += String(" icon=[%1]").SubstituteArg(static_cast<uint32>(mIcon), "%u");
  if (GetPermissionWord() != kAllPermissions) ret += String(" perms=[%1]").SubstituteArg(GetPermissionText());
  return ret;
}

String CoreDBObject::GetDescription() const {
  String ret = mName.HasChars() ? mName : String(kUnnamed);
  ret += "\n";
  if (mName.HasChars()) ret += String("Name:\t%1\n").SubstituteArg(mName);
  if (mComment.HasChars()) ret += String("Comment:\t%1\n").SubstituteArg(mComment);
  if (mIcon != 0) ret += String("Icon:\t%1\n").SubstituteArg(static_cast<uint32>(mIcon), "%u");
  // A user is shown only along with its date: with a creation date of 0 the creator does not
  // appear.
  if (mCreationDate != 0) ret += String("Created:\t%1\n").SubstituteArg(DateText(mCreationDate, mCreator));
  if (mModificationDate != 0) ret += String("Modified:\t%1\n").SubstituteArg(DateText(mModificationDate, mModifier));
  if (GetPermissionWord() != kAllPermissions) ret += String("Flags:\t%1\n").SubstituteArg(GetPermissionText());
  return ret;
}

void CoreDBObject::PrintToStream() const { printf("%s\n", ToString().GetChars()); }

String BalanceSquareBrackets(const String& text) {
  int32 depth = 0;
  int32 lowest = 0;
  // Depth counts the brackets open so far, and lowest is its minimum, minus the number of "["
  // missing in front. "a]b[" ends at depth 0 but has lowest -1, which is why both are tested
  // below.
  for (uint32 i = 0; i < text.Length(); i++) {
    const char c = text.GetChars()[i];
    if (c == '[') depth++;
    if (c == ']') {
      depth--;
      if (depth < lowest) lowest = depth;
    }
  }
  if ((lowest == 0) && (depth == 0)) return text;
  String ret = text;
  if (lowest < 0) {
    ret = ret.WithPrepended("[", static_cast<uint32>(-lowest));
    // The brackets put in front raise the depth of the whole text. For "a]b[" it goes from 0 to 1,
    // so one "]" follows and the result is "[a]b[]".
    depth -= lowest;
  }
  if (depth > 0) ret = ret.WithAppended("]", static_cast<uint32>(depth));
  return ret;
}

}  // namespace orvacommon
