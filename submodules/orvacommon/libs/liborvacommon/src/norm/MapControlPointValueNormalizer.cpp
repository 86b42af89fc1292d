/*
 * Translates values through two hash tables, raw to display for Normalize and display to raw for
 * Denormalize. Both go through Lookup, which tries the exact key, then the fallback normalizer,
 * then the string key with the smallest edit distance. AddMapping fills both tables together, and
 * KeyOf folds string keys to upper case unless the map is case sensitive, so stored keys and
 * probes have to pass through the same folding. The archive holds the two tables separately, as
 * two items of one field, and a restore reads them back by position.
 */
#include "norm/MapControlPointValueNormalizer.h"

#include "controlpoints/sets/ListValueSet.h"

namespace orvacommon {

using zorbel::status_t;
using zorbel::uint32;

namespace {

const char* const kTablesField = "m_v";
const char* const kCaseSensitiveField = "m_cs";

// Item indices of "m_v".
enum : uint32 { kForwardItem = 0, kReverseItem = 1 };

bool HasLowerCaseLetter(const zorbel::String& s) {
  for (const char* c = s.GetChars(); *c; c++)
    if ((*c >= 'a') && (*c <= 'z')) return true;
  // Only 'a' to 'z' count, so accented letters do not make a key look unfolded here.
  return false;
}

uint32 ChecksumOfTable(const MapControlPointValueNormalizer::ValueTable& table) {
  uint32 sum = 0;
  // Plain addition makes the sum independent of the order in which the table is walked, so equal
  // contents give equal sums.
  for (auto it = table.GetIterator(zorbel::ITERATOR_FLAG_UNREGISTERED); it.HasCurrentKey(); it.IterateToNextEntry())
    sum += it.GetKey().CalculateChecksum() + it.GetValue().CalculateChecksum();
  return sum;
}

status_t AddTable(zorbel::Message& archive, const MapControlPointValueNormalizer::ValueTable& table) {
  ListValueSet pairs;
  zorbel::Queue<ControlPointValue>& list = pairs.GetValueList();
  // Each entry takes two places, key then value, so three entries make a list of six. RestoreTable
  // relies on this layout.
  ZRETURN_ON_ERROR(list.EnsureSize(2 * table.GetCount()));
  for (auto it = table.GetIterator(zorbel::ITERATOR_FLAG_UNREGISTERED); it.HasCurrentKey(); it.IterateToNextEntry()) {
    ZRETURN_ON_ERROR(list.AddTail(it.GetKey()));
    ZRETURN_ON_ERROR(list.AddTail(it.GetValue()));
  }
  return IControlPointValueNormalizer::AddValueList(archive, kTablesField, pairs);
}

}  // namespace

MapControlPointValueNormalizer::MapControlPointValueNormalizer(bool caseSensitive) : mCaseSensitive(caseSensitive) {}

MapControlPointValueNormalizer::~MapControlPointValueNormalizer() {
  mFallback.Reset();
  mDisplayToRaw.Clear(true);
  mRawToDisplay.Clear(true);
}

// The caller owns the returned object. If either table cannot be copied the clone is deleted and
// null is returned, so callers do not get one with partial tables.
MapControlPointValueNormalizer* MapControlPointValueNormalizer::Clone() const {
  MapControlPointValueNormalizer* copy = new (std::nothrow) MapControlPointValueNormalizer(mCaseSensitive);
  if (copy == nullptr) {
    ZWARN_OUT_OF_MEMORY;
    return nullptr;
  }
  copy->SetKey(GetKey());
  copy->mFallback = mFallback;
  if (copy->mRawToDisplay.CopyFrom(mRawToDisplay).IsError() || copy->mDisplayToRaw.CopyFrom(mDisplayToRaw).IsError()) {
    ZWARN_OUT_OF_MEMORY;
    delete copy;
    return nullptr;
  }
  return copy;
}

ControlPointValue MapControlPointValueNormalizer::KeyOf(const ControlPointValue& value) const {
  // Other types, such as int32, are their own key in both modes.
  if (mCaseSensitive || (value.GetType() != CPV_TYPE_STRING)) return value;
  return ControlPointValue(value.GetString().ToUpperCase());
}

// Only keys are folded; the stored values keep their spelling. In a case-insensitive map, mapping
// 1 to "Off" stores 1 -> "Off" and "OFF" -> 1, so Normalize shows "Off" and Denormalize accepts
// "off".
status_t MapControlPointValueNormalizer::AddMapping(const ControlPointValue& raw, const ControlPointValue& display) {
  const ControlPointValue forwardKey = KeyOf(raw);
  bool wasPresent = false;
  ControlPointValue previous;
  // Asks for the replaced value as well, because a failure of the second put has to restore an
  // existing entry but remove a new one.
  if (mRawToDisplay.Put(forwardKey, display, previous, &wasPresent).IsError()) return zorbel::kOutOfMemory;
  if (mDisplayToRaw.Put(KeyOf(display), raw).IsError()) {
    // Undo the first half, so that the two tables stay each other's inverse.
    if (wasPresent)
      (void)mRawToDisplay.Put(forwardKey, previous);
    else
      (void)mRawToDisplay.Remove(forwardKey);
    return zorbel::kOutOfMemory;
  }
  return zorbel::kOK;
}

// Compares the probe with each string key and returns the closest, or null if the table has no
// string keys. There is no upper limit on the distance, so even a very different text finds a key.
// The result points into the table and is valid only while the table is unchanged. The probe is
// expected to have been through KeyOf already.
const ControlPointValue* MapControlPointValueNormalizer::FindNearestStringKey(const zorbel::String& probe,
                                                                              const ValueTable& table) const {
  const ControlPointValue* best = nullptr;
  uint32 bestDistance = zorbel::String::kNoLimit;
  for (auto it = table.GetIterator(zorbel::ITERATOR_FLAG_UNREGISTERED); it.HasCurrentKey(); it.IterateToNextEntry()) {
    const ControlPointValue& key = it.GetKey();
    if (key.GetType() != CPV_TYPE_STRING) continue;
    const zorbel::String& text = key.GetString();
    // Keys put through AddMapping are upper case already; only restored ones may need folding.
    const uint32 distance = (!mCaseSensitive && HasLowerCaseLetter(text)) ? probe.EditDistanceTo(text.ToUpperCase())
                                                                          : probe.EditDistanceTo(text);
    // The strict comparison keeps the first of several equally close keys, so ties depend on table
    // order. The null test accepts the first string key whatever its distance.
    if ((best == nullptr) || (distance < bestDistance)) {
      best = &key;
      bestDistance = distance;
    }
  }
  return best;
}

// Finds the value for one direction; the caller has to pass the table that matches the direction,
// since the direction only selects the fallback's method.
ControlPointValue MapControlPointValueNormalizer::Lookup(const ControlPointValue& value, const uint32& flags,
                                                         const ValueTable& table, Direction direction,
                                                         bool fuzzy) const {
  const ControlPointValue probe = KeyOf(value);
  if (const ControlPointValue* found = table.FindValue(probe)) return *found;

  ControlPointValue result;
  if (mFallback()) {
    // The fallback receives the value as given, not the folded probe, so it sees the original
    // spelling.
    result = (direction == Direction::kForward) ? mFallback()->Normalize(value, flags)
                                                : mFallback()->Denormalize(value, flags);
  }
  // Guessing comes last: a value set by the fallback wins over a similar key. Without one, "offf"
  // is folded to "OFFF", is one edit away from "OFF" and takes that entry's value.
  if (fuzzy && (result.GetType() == CPV_TYPE_UNSET) && (probe.GetType() == CPV_TYPE_STRING)) {
    // The repeated lookup passes fuzzy as false, which limits the recursion to one level even if
    // the nearest key is not found exactly.
    if (const ControlPointValue* nearest = FindNearestStringKey(probe.GetString(), table))
      return Lookup(*nearest, flags, table, direction, false);
  }
  return result;
}

ControlPointValue MapControlPointValueNormalizer::Normalize(const ControlPointValue& raw, const uint32& flags) const {
  return Lookup(raw, flags, mRawToDisplay, Direction::kForward, true);
}

ControlPointValue MapControlPointValueNormalizer::Denormalize(const ControlPointValue& value,
                                                              const uint32& flags) const {
  return Lookup(value, flags, mDisplayToRaw, Direction::kReverse, true);
}

status_t MapControlPointValueNormalizer::HandleKeyPress(zorbel::String& editText,
                                                        const zorbel::String& typedKey) const {
  // The tables have no editing rules of their own, so key presses need a fallback; without one the
  // edit text stays unchanged.
  if (mFallback() == nullptr) return zorbel::kBadObject;
  return mFallback()->HandleKeyPress(editText, typedKey);
}

uint32 MapControlPointValueNormalizer::CalculateChecksum() const {
  // The fallback is not part of the sum, so maps that differ only in their fallback have equal
  // checksums.
  return IControlPointValueNormalizer::CalculateChecksum() + ChecksumOfTable(mDisplayToRaw) +
         ChecksumOfTable(mRawToDisplay) + (mCaseSensitive ? 1 : 0);
}

status_t MapControlPointValueNormalizer::GetPresetValues(uint32 maxCount,
                                                         zorbel::Queue<ControlPointValue>& values) const {
  for (auto it = mRawToDisplay.GetIterator(zorbel::ITERATOR_FLAG_UNREGISTERED); it.HasCurrentKey();
       it.IterateToNextEntry()) {
    // Presets are raw values, taken from the forward keys; in a case-insensitive map, strings
    // added by AddMapping appear in upper case.
    ZRETURN_ON_ERROR(values.AddTail(it.GetKey()));
    if (values.GetNumItems() >= maxCount) break;
  }
  return zorbel::kOK;
}

status_t MapControlPointValueNormalizer::SaveToArchive(zorbel::Message& archive) const {
  ZRETURN_ON_ERROR(IControlPointValueNormalizer::SaveToArchive(archive));
  // The forward table has to be added first: both use the same field name, and only the item index
  // (kForwardItem, kReverseItem) tells them apart on restore.
  ZRETURN_ON_ERROR(AddTable(archive, mRawToDisplay));
  ZRETURN_ON_ERROR(AddTable(archive, mDisplayToRaw));
  // Written only when true; a missing flag is read as false.
  return mCaseSensitive ? archive.AddBool(kCaseSensitiveField, true) : zorbel::kOK;
}

namespace {

// Refills the table from item index of "m_v": pairs of key and value in list order, an odd last
// item ignored, a put that fails skipped.
void RestoreTable(const zorbel::Message& archive, uint32 index, MapControlPointValueNormalizer::ValueTable& table) {
  // Emptied before the archive is read, so a missing or unreadable item leaves an empty table and
  // not the old entries.
  table.Clear();
  ListValueSet pairs;
  if (!IControlPointValueNormalizer::FindValueList(archive, kTablesField, index, pairs)) return;
  const zorbel::Queue<ControlPointValue>& list = pairs.GetValueList();
  const uint32 numPairs = list.GetNumItems() / 2;
  if (table.EnsureSize(numPairs).IsError()) return;
  // Keys go in as stored, without KeyOf, which is why FindNearestStringKey may meet lower-case
  // ones. Five items give two pairs, at indices 0/1 and 2/3.
  for (uint32 i = 0; i < numPairs; i++) (void)table.Put(list[2 * i], list[2 * i + 1]);
}

}  // namespace

// Replaces key, tables and case mode, but leaves the current fallback in place, since the archive
// does not carry it. On a type mismatch nothing is changed.
status_t MapControlPointValueNormalizer::SetFromArchive(const zorbel::Message& archive) {
  ZRETURN_ON_ERROR(IControlPointValueNormalizer::SetFromArchive(archive));
  RestoreTable(archive, kForwardItem, mRawToDisplay);
  RestoreTable(archive, kReverseItem, mDisplayToRaw);
  bool caseSensitive = false;
  if (archive.FindBool(kCaseSensitiveField, caseSensitive).IsError()) caseSensitive = false;
  mCaseSensitive = caseSensitive;
  return zorbel::kOK;
}

}  // namespace orvacommon
