/*
 * Keeps four tables keyed by control point address and converts them to and from an archive, a
 * checksum and a text. Single mappings are range sets stored by value; double mappings,
 * value-range descriptions and double value-range mappings are held through references. The Put
 * methods and SetFromArchive fill the tables, and both refuse null references, so that the saving,
 * checksum and printing loops can dereference entries unchecked. In the archive each table is a
 * nested Message whose field names are addresses in numeric text, and the double kinds nest one
 * more Message of numbered from/to pairs. Saving stops at the first failing entry, while reading
 * skips what it cannot use.
 */
#include "controlpoints/CoreGeometry.h"

#include <cstdarg>
#include <cstdio>
#include <new>

#include "controlpoints/ControlPointKeywords.h"
#include "controlpoints/NullAddressProtocolTranslator.h"
#include "message/TypeCodes.h"
#include "support/HashFunctions.h"
#include "util/DefaultObject.h"
#include "util/HashtableIterator.h"

namespace orvacommon {

using zorbel::ConstMessageRef;
using zorbel::Message;
using zorbel::MessageRef;
using zorbel::status_t;
using zorbel::String;
using zorbel::uint32;
using zorbel::uint64;
using zorbel::uint8;

namespace {

// Archive field names.
const char* const kSingleField = "single";
const char* const kDoubleField = "double";
const char* const kSingleVRField = "singlevr";
const char* const kDoubleVRField = "doublevr";
const char* const kProblematicField = "c_p";
const char* const kSerialNumberField = "c_sn";
// Entry n of a double mapping is split over two fields, "f0" with "t0", "f1" with "t1" and so on;
// ReadPairs relies on the numbers having no gap.
const char* const kPairFromFormat = "f%u";
const char* const kPairToFormat = "t%u";

// Text form.
const char* const kBeginFormat = "Begin CoreGeometry #%llu%s\n";
const char* const kProblematicText = " (PROBLEMATIC!)";
const char* const kSingleHeaderFormat = "Single mappings (%u):\n";
const char* const kDoubleHeaderFormat = "Double mappings (%u):\n";
const char* const kSingleVRHeaderFormat = "Single value-range mappings (%u):\n";
const char* const kDoubleVRHeaderFormat = "Double value-range mappings (%u):\n";
const char* const kMappingArrow = " -> ";
const char* const kDoubleLineStart = "%1 -> ";
const char* const kValueRangeLineStart = "  %1 -> ";
const char* const kLineEnd = "\n";
const char* const kEnd = "End CoreGeometry";
constexpr uint32 kNoRecursionLimit = 0xFFFFFFFF;

// Keywords whose double mappings the brief text leaves out.
const zorbel::uint16 kBriefHiddenKeywords[] = {CPK_Parametric, CPK_Dynamics, CPK_Delay};

// Shorthand for walking an address-keyed table; the hash functor is part of the iterator's type
// and has to be named along with key and value.
template <class V>
using AddressIterator = zorbel::HashtableIterator<ControlPointAddress, V, ControlPointAddressBytesHashFunctor>;

// The attribute lets the compiler check the arguments against the format, which a variadic
// function otherwise cannot do.
String FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
String FormatText(const char* format, ...) {
  // Longer results are cut to 127 characters. The longest use here, the begin line with a 20-digit
  // serial number and the problematic mark, takes 56.
  char buf[128];
  va_list args;
  va_start(args, format);
  vsnprintf(buf, sizeof(buf), format, args);
  va_end(args);
  return String(buf);
}

String PairFieldName(const char* format, uint32 n) { return FormatText(format, static_cast<unsigned>(n)); }

// Field names of the archive: the numeric, zero-based text, which reads back without keyword names.
String ArchiveAddressText(const ControlPointAddress& a) { return a.ToString(false, &GetNullAddressProtocolTranslator()); }

// Must use the same flag and translator as ArchiveAddressText, or saved addresses would not read
// back as the same address. Callers skip the field when this returns false.
bool ParseArchiveAddressText(const String& text, ControlPointAddress& out) {
  return out.SetFromString(text, false, &GetNullAddressProtocolTranslator()).IsOK();
}

// One matching token in any position is enough to hide the address.
bool HoldsBriefHiddenKeyword(const ControlPointAddress& a) {
  for (uint32 i = 0; i < ControlPointAddress::kNumTokens; i++) {
    for (zorbel::uint16 k : kBriefHiddenKeywords) {
      if (a.GetToken(i) == k) return true;
    }
  }
  return false;
}

// Can return a null reference when memory runs out, so each caller tests the result before using
// it.
MessageRef NewArchiveMessage() {
  MessageRef m = zorbel::GetMessageFromPool(0);
  if (m() == nullptr) ZWARN_OUT_OF_MEMORY;
  return m;
}

// The table's Messages go into archives as they are (shared, not copied); the archive is only
// flattened, so the Message is not changed through the mutable reference AddMessage wants.
MessageRef SharedMessage(const ConstMessageRef& m) {
  // Carries over whether the original reference counts, so the new one takes a share in the
  // Message's lifetime only if the original did.
  return MessageRef(const_cast<Message*>(m()), m.IsRefCounting());
}

// Writes a pair Message: "f<n>" the from set, then "t<n>" through writeTo, per entry in order.
template <class V, class WriteTo>
status_t SavePairs(const zorbel::Hashtable<IndexRangeSet, V>& table, Message& pairs, WriteTo writeTo) {
  // Advances in step with the iterator, which numbers the entries from 0 without gaps.
  uint32 n = 0;
  for (zorbel::HashtableIterator<IndexRangeSet, V> it(table, zorbel::ITERATOR_FLAG_UNREGISTERED); it.HasCurrentKey();
       it.IterateToNextEntry(), n++) {
    // An error ends the save at once; the pairs written before it stay in the Message.
    ZRETURN_ON_ERROR(it.GetKey().SaveToArchive(PairFieldName(kPairFromFormat, n), pairs));
    ZRETURN_ON_ERROR(writeTo(PairFieldName(kPairToFormat, n), it.GetValue(), pairs));
  }
  return zorbel::kOK;
}

// Reads the "f<n>"/"t<n>" pairs of a pair Message into table, stopping at the first n for which
// either name is missing; readTo reads "t<n>" and answers false to skip the pair.
template <class V, class ReadTo>
void ReadPairs(const Message& pairs, zorbel::Hashtable<IndexRangeSet, V>& table, ReadTo readTo) {
  for (uint32 n = 0;; n++) {
    const String fromName = PairFieldName(kPairFromFormat, n);
    const String toName = PairFieldName(kPairToFormat, n);
    // With f0, t0, f2 and t2 present, reading ends at n = 1 and the last pair is not reached. This
    // is also the loop's only exit.
    if ((pairs.LookupField(fromName) == nullptr) || (pairs.LookupField(toName) == nullptr)) return;
    IndexRangeSet from;
    V to;
    // An unreadable pair is passed over but its number still counts, so the pairs after it are
    // read. The from set is tried first, and readTo is not called if that fails.
    if (from.SetFromArchive(fromName, pairs).IsError() || !readTo(toName, pairs, to)) continue;
    (void)table.Put(from, to);  // a table that cannot grow loses the pair, like an unreadable one
  }
}

template <class Table, class V>
status_t PutNonNull(Table& table, const ControlPointAddress& address, const V& ref) {
  // Keeps null references out of the tables. CalculateChecksum, Print and SaveToArchive
  // dereference the stored values without a test and depend on this.
  if (ref() == nullptr) return zorbel::kBadArgument;
  return table.Put(address, ref);
}

}  // namespace

// Hashes the flattened form instead of the object's memory, so padding or internal layout cannot
// make equal addresses hash differently.
uint32 ControlPointAddressBytesHashFunctor::Hash(const ControlPointAddress& a) {
  uint8 bytes[ControlPointAddress::kFlattenedSize];
  a.Flatten(bytes);
  return zorbel::MurmurHash2(bytes, sizeof(bytes), 0);
}

IWildcardLookup::~IWildcardLookup() = default;

// Serial number 0 and a clear problematic flag are also the values for which SaveToArchive writes
// no field.
CoreGeometry::CoreGeometry() : mSerialNumber(0), mProblematic(false) {}

CoreGeometry::~CoreGeometry() { ClearMappings(); }

// Empties the tables only; the serial number and the problematic flag keep their values.
void CoreGeometry::ClearMappings() {
  mSingle.Clear();
  mDouble.Clear();
  mSingleVR.Clear();
  mDoubleVR.Clear();
}

// ---- Lookups -----------------------------------------------------------------------------------

ConstIndexRangeSetRef CoreGeometry::GetSingleMapping(const ControlPointAddress& address) const {
  // The returned reference does not keep the set alive, so it must not be used after its entry is
  // replaced, the mappings are cleared or the geometry is destroyed. An unknown address gives an
  // empty reference.
  const IndexRangeSet* set = mSingle.FindValue(address);
  // The set lives inside the table: the reference must not count (nor free) it.
  return set ? ConstIndexRangeSetRef(set, false) : ConstIndexRangeSetRef();
}

ConstDoubleMappingRef CoreGeometry::GetDoubleMapping(const ControlPointAddress& address) const {
  // Copies the stored reference, so unlike a single mapping the result does not point into the
  // table itself.
  const ConstDoubleMappingRef* mapping = mDouble.FindValue(address);
  return mapping ? *mapping : zorbel::GetDefaultObject<ConstDoubleMappingRef>();
}

// ---- Building ----------------------------------------------------------------------------------

status_t CoreGeometry::PutSingleMapping(const ControlPointAddress& address, const IndexRangeSet& set) {
  // Stores the set by value, so there is no null case to refuse, and an empty set is a valid
  // entry.
  return mSingle.Put(address, set);
}

status_t CoreGeometry::PutDoubleMapping(const ControlPointAddress& address, const ConstDoubleMappingRef& mapping) {
  return PutNonNull(mDouble, address, mapping);
}

status_t CoreGeometry::PutSingleValueRangeMapping(const ControlPointAddress& address,
                                                  const ConstMessageRef& description) {
  return PutNonNull(mSingleVR, address, description);
}

status_t CoreGeometry::PutDoubleValueRangeMapping(const ControlPointAddress& address,
                                                  const ConstDoubleValueRangeMappingRef& mapping) {
  return PutNonNull(mDoubleVR, address, mapping);
}

// ---- Archive -----------------------------------------------------------------------------------

status_t CoreGeometry::SaveToArchive(Message& archive) const {
  const MessageRef single = NewArchiveMessage();
  const MessageRef dbl = NewArchiveMessage();
  const MessageRef singleVR = NewArchiveMessage();
  const MessageRef doubleVR = NewArchiveMessage();
  // All four sections are checked before the first one is added, so running out of memory here
  // leaves the archive untouched. Sections of empty tables are written too.
  if ((single() == nullptr) || (dbl() == nullptr) || (singleVR() == nullptr) || (doubleVR() == nullptr))
    return zorbel::kOutOfMemory;

  // The sections are added first and filled afterwards: the archive shares them.
  ZRETURN_ON_ERROR(archive.AddMessage(kSingleField, single));
  ZRETURN_ON_ERROR(archive.AddMessage(kDoubleField, dbl));
  ZRETURN_ON_ERROR(archive.AddMessage(kSingleVRField, singleVR));
  ZRETURN_ON_ERROR(archive.AddMessage(kDoubleVRField, doubleVR));

  for (AddressIterator<IndexRangeSet> it(mSingle, zorbel::ITERATOR_FLAG_UNREGISTERED); it.HasCurrentKey();
       it.IterateToNextEntry()) {
    // The address text serves as the field name, and the range set is written under it straight
    // into the section.
    ZRETURN_ON_ERROR(it.GetValue().SaveToArchive(ArchiveAddressText(it.GetKey()), *single()));
  }

  for (AddressIterator<ConstDoubleMappingRef> it(mDouble, zorbel::ITERATOR_FLAG_UNREGISTERED); it.HasCurrentKey();
       it.IterateToNextEntry()) {
    const MessageRef pairs = NewArchiveMessage();
    if (pairs() == nullptr) return zorbel::kOutOfMemory;
    // Added to the section while still empty, then filled through the same shared Message. The
    // second call operator in the next statement turns the stored reference into a pointer.
    ZRETURN_ON_ERROR(dbl()->AddMessage(ArchiveAddressText(it.GetKey()), pairs));
    ZRETURN_ON_ERROR(SavePairs(it.GetValue()()->GetTable(), *pairs(),
                               [](const String& name, const IndexRangeSet& to, Message& m) {
                                 return to.SaveToArchive(name, m);
                               }));
  }

  for (AddressIterator<ConstMessageRef> it(mSingleVR, zorbel::ITERATOR_FLAG_UNREGISTERED); it.HasCurrentKey();
       it.IterateToNextEntry()) {
    // The stored description goes in as it is, without a copy, so it must not be changed while the
    // archive is in use.
    ZRETURN_ON_ERROR(singleVR()->AddMessage(ArchiveAddressText(it.GetKey()), SharedMessage(it.GetValue())));
  }

  for (AddressIterator<ConstDoubleValueRangeMappingRef> it(mDoubleVR, zorbel::ITERATOR_FLAG_UNREGISTERED);
       it.HasCurrentKey(); it.IterateToNextEntry()) {
    const MessageRef pairs = NewArchiveMessage();
    if (pairs() == nullptr) return zorbel::kOutOfMemory;
    ZRETURN_ON_ERROR(doubleVR()->AddMessage(ArchiveAddressText(it.GetKey()), pairs));
    ZRETURN_ON_ERROR(SavePairs(it.GetValue()()->GetTable(), *pairs(),
                               [](const String& name, const ConstMessageRef& to, Message& m) {
                                 return m.AddMessage(name, SharedMessage(to));  // a null one: kBadArgument
                               }));
  }

  // Both fields are attempted before either result is examined; if both fail, the error of the
  // serial number is the one returned.
  const status_t problematic = mProblematic ? archive.AddBool(kProblematicField, true) : zorbel::kOK;
  const status_t serial =
      (mSerialNumber != 0) ? archive.AddInt64(kSerialNumberField, static_cast<zorbel::int64>(mSerialNumber))
                           : zorbel::kOK;
  if (serial.IsError()) return serial;
  return problematic;
}

status_t CoreGeometry::SetFromArchive(const Message& archive) {
  zorbel::int64 serial = 0;
  // A failed find counts as 0, matching the field that saving leaves out. The number travels as a
  // signed int64 with unchanged bits: the largest uint64 is archived as -1 and the cast below
  // restores it.
  if (archive.FindFixedSizeItem(kSerialNumberField, 0, zorbel::kInt64TypeCode, &serial, sizeof(serial)).IsError())
    serial = 0;
  mSerialNumber = static_cast<uint64>(serial);
  bool problematic = false;
  if (archive.FindFixedSizeItem(kProblematicField, 0, zorbel::kBoolTypeCode, &problematic, sizeof(problematic))
          .IsError())
    problematic = false;
  mProblematic = problematic;

  // Without this, addresses that the archive does not mention would keep their earlier mappings. A
  // missing section therefore leaves its table empty.
  ClearMappings();

  MessageRef section;
  if (archive.FindMessage(kSingleField, 0, section).IsOK()) {
    // Any field type: one that holds no int32 items reads as an empty range set.
    for (zorbel::MessageFieldIterator it = section()->GetFieldIterator(zorbel::kAnyTypeCode); it.HasData(); it++) {
      ControlPointAddress address;
      IndexRangeSet set;
      // A field whose name is not an address is skipped, and the rest of the section is still
      // read.
      if (!ParseArchiveAddressText(it.GetFieldName(), address)) continue;
      if (set.SetFromArchive(it.GetFieldName(), *section()).IsError()) continue;
      (void)mSingle.Put(address, set);
    }
  }

  if (archive.FindMessage(kDoubleField, 0, section).IsOK()) {
    for (zorbel::MessageFieldIterator it = section()->GetFieldIterator(zorbel::kMessageTypeCode); it.HasData();
         it++) {
      ControlPointAddress address;
      MessageRef pairs;
      if (!ParseArchiveAddressText(it.GetFieldName(), address)) continue;
      if (section()->FindMessage(it.GetFieldName(), 0, pairs).IsError()) continue;
      // The nothrow form gives null instead of an exception, so a shortage of memory loses this
      // one mapping and reading goes on.
      DoubleMapping* mapping = new (std::nothrow) DoubleMapping();
      if (mapping == nullptr) {
        ZWARN_OUT_OF_MEMORY;
        continue;
      }
      // Takes ownership before the pairs are read, so the mapping is released if Put fails. The
      // table is filled through the plain pointer, since the reference gives const access only.
      const ConstDoubleMappingRef ref(mapping);
      ReadPairs(*pairs(), mapping->GetTable(), [](const String& name, const Message& m, IndexRangeSet& to) {
        return to.SetFromArchive(name, m).IsOK();
      });
      (void)mDouble.Put(address, ref);
    }
  }

  if (archive.FindMessage(kSingleVRField, 0, section).IsOK()) {
    for (zorbel::MessageFieldIterator it = section()->GetFieldIterator(zorbel::kAnyTypeCode); it.HasData(); it++) {
      ControlPointAddress address;
      MessageRef description;
      if (!ParseArchiveAddressText(it.GetFieldName(), address)) continue;
      // This Put does not go through PutNonNull, so the null test is made here. As the iterator
      // visits fields of any type, a field without a Message is dropped here as well.
      if (section()->FindMessage(it.GetFieldName(), 0, description).IsError() || (description() == nullptr)) continue;
      (void)mSingleVR.Put(address, description);
    }
  }

  if (archive.FindMessage(kDoubleVRField, 0, section).IsOK()) {
    for (zorbel::MessageFieldIterator it = section()->GetFieldIterator(zorbel::kMessageTypeCode); it.HasData();
         it++) {
      ControlPointAddress address;
      MessageRef pairs;
      if (!ParseArchiveAddressText(it.GetFieldName(), address)) continue;
      if (section()->FindMessage(it.GetFieldName(), 0, pairs).IsError()) continue;
      DoubleValueRangeMapping* mapping = new (std::nothrow) DoubleValueRangeMapping();
      if (mapping == nullptr) {
        ZWARN_OUT_OF_MEMORY;
        continue;
      }
      // Owned by the reference from here on, as with the double mappings above.
      const ConstDoubleValueRangeMappingRef ref(mapping);
      ReadPairs(*pairs(), mapping->GetTable(), [](const String& name, const Message& m, ConstMessageRef& to) {
        // FindMessage fills a reference to a mutable Message, so the result is received in a local
        // and then assigned to the const one. Answering false makes ReadPairs skip the pair.
        MessageRef description;
        if (m.FindMessage(name, 0, description).IsError() || (description() == nullptr)) return false;
        to = description;
        return true;
      });
      (void)mDoubleVR.Put(address, ref);
    }
  }
  return zorbel::kOK;
}

// ---- Checksum and text -------------------------------------------------------------------------

uint32 CoreGeometry::CalculateChecksum() const {
  uint8 serialBytes[8];
  // Takes the bytes by shifting, lowest first, so the checksum is the same on machines of either
  // byte order: 258 gives 2, 1 and then six zeros.
  for (int i = 0; i < 8; i++) serialBytes[i] = static_cast<uint8>(mSerialNumber >> (8 * i));
  uint32 sum = zorbel::MurmurHash2(serialBytes, sizeof(serialBytes), 0) + (mProblematic ? 1 : 0);

  // Each entry adds the hash of its address and that of its value. Addition with wraparound makes
  // the result independent of the order in which the tables are walked, and an empty table adds
  // nothing.
  for (AddressIterator<IndexRangeSet> it(mSingle, zorbel::ITERATOR_FLAG_UNREGISTERED); it.HasCurrentKey();
       it.IterateToNextEntry())
    sum += it.GetKey().HashCode() + it.GetValue().CalculateChecksum();
  for (AddressIterator<ConstDoubleMappingRef> it(mDouble, zorbel::ITERATOR_FLAG_UNREGISTERED); it.HasCurrentKey();
       it.IterateToNextEntry())
    sum += it.GetKey().HashCode() + it.GetValue()()->HashCode();
  for (AddressIterator<ConstMessageRef> it(mSingleVR, zorbel::ITERATOR_FLAG_UNREGISTERED); it.HasCurrentKey();
       it.IterateToNextEntry())
    sum += it.GetKey().HashCode() + it.GetValue()()->CalculateChecksum(false);
  for (AddressIterator<ConstDoubleValueRangeMappingRef> it(mDoubleVR, zorbel::ITERATOR_FLAG_UNREGISTERED);
       it.HasCurrentKey(); it.IterateToNextEntry())
    sum += it.GetKey().HashCode() + it.GetValue()()->HashCode();
  return sum;
}

// The brief form drops the section headings, both value-range tables and the double mappings with
// hidden keywords; single mappings appear in both forms.
String CoreGeometry::Print(bool brief) const {
  String ret = FormatText(kBeginFormat, static_cast<unsigned long long>(mSerialNumber),
                          mProblematic ? kProblematicText : "");

  if (!brief) ret += FormatText(kSingleHeaderFormat, static_cast<unsigned>(mSingle.GetCount()));
  for (AddressIterator<IndexRangeSet> it(mSingle, zorbel::ITERATOR_FLAG_UNREGISTERED); it.HasCurrentKey();
       it.IterateToNextEntry()) {
    ret += it.GetKey().ToString(false);
    ret += kMappingArrow;
    ret += it.GetValue().ToString(true, true);
    ret += kLineEnd;
  }

  if (!brief) ret += FormatText(kDoubleHeaderFormat, static_cast<unsigned>(mDouble.GetCount()));
  for (AddressIterator<ConstDoubleMappingRef> it(mDouble, zorbel::ITERATOR_FLAG_UNREGISTERED); it.HasCurrentKey();
       it.IterateToNextEntry()) {
    // The heading with the count is printed only in the full form, where nothing is skipped, so
    // the count matches the lines below it.
    if (brief && HoldsBriefHiddenKeyword(it.GetKey())) continue;
    // The address is substituted before the mapping text is appended, so a "%1" inside that text
    // would stay as it is.
    ret += String(kDoubleLineStart).SubstituteArg(it.GetKey().ToString(false));
    ret += it.GetValue()()->ToString(true);
    ret += kLineEnd;
  }

  if (!brief) {
    ret += FormatText(kSingleVRHeaderFormat, static_cast<unsigned>(mSingleVR.GetCount()));
    for (AddressIterator<ConstMessageRef> it(mSingleVR, zorbel::ITERATOR_FLAG_UNREGISTERED); it.HasCurrentKey();
         it.IterateToNextEntry()) {
      ret += String(kValueRangeLineStart).SubstituteArg(it.GetKey().ToString(false));
      ret += it.GetValue()()->ToString(kNoRecursionLimit, 0);
      ret += kLineEnd;
    }
    ret += FormatText(kDoubleVRHeaderFormat, static_cast<unsigned>(mDoubleVR.GetCount()));
    for (AddressIterator<ConstDoubleValueRangeMappingRef> it(mDoubleVR, zorbel::ITERATOR_FLAG_UNREGISTERED);
         it.HasCurrentKey(); it.IterateToNextEntry()) {
      ret += String(kValueRangeLineStart).SubstituteArg(it.GetKey().ToString(false));
      ret += it.GetValue()()->ToString();
      ret += kLineEnd;
    }
  }

  // The text ends without a line feed.
  ret += kEnd;
  return ret;
}

}  // namespace orvacommon
