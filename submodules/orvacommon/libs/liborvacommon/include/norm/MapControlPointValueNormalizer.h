// orvacommon::MapControlPointValueNormalizer: converts by an explicit table of pairs, raw value
// to display value and back (type code 'norm' + 4). Enumerations such as transport states,
// colours, brightness levels or filter types are shown and entered as their names.
//
// Two tables in insertion order: raw to display (forward) and display to raw (reverse). Unless
// the normalizer is case-sensitive, string keys are stored and looked up in upper case (the
// stored values keep their case). A text that is no key selects the string key with the smallest
// edit distance (the first of equals in table order), so a mistyped or shortened name still
// picks the nearest entry; there is no threshold. A raw value that is no key gives the unset
// value.
//
// Filled once right after construction and then only read: shared instances may be used from
// any thread.
//
//   MapControlPointValueNormalizer transport(false);
//   transport.AddMapping(ControlPointValue(int32(0)), ControlPointValue("Stop"));
//   transport.AddMapping(ControlPointValue(int32(1)), ControlPointValue("Play"));
//   transport.Denormalize(ControlPointValue("pla"), flags);   // int32 1
#ifndef ORVACOMMON_NORM_MAPCONTROLPOINTVALUENORMALIZER_H
#define ORVACOMMON_NORM_MAPCONTROLPOINTVALUENORMALIZER_H

#include "norm/IControlPointValueNormalizer.h"
#include "norm/NormalizerTypeCodes.h"
#include "util/Hashtable.h"

namespace orvacommon {

class MapControlPointValueNormalizer : public IControlPointValueNormalizer {
 public:
  typedef zorbel::Hashtable<ControlPointValue, ControlPointValue> ValueTable;

  /** Key -1, both tables empty, no fallback. */
  explicit MapControlPointValueNormalizer(bool caseSensitive);
  ~MapControlPointValueNormalizer() override;

  /** Puts raw -> display into the forward table and display -> raw into the reverse table (keys
   *  upper-cased unless case-sensitive; an existing key gets the new value in place). "Out of
   *  Memory" when a table cannot grow; a pair is never left in one table only. */
  zorbel::status_t AddMapping(const ControlPointValue& raw, const ControlPointValue& display);

  /** The base archive, then "m_v" with two value lists of alternating keys and values (item 0 the
   *  forward table, item 1 the reverse table), then "m_cs" = true when case-sensitive. */
  zorbel::status_t SaveToArchive(zorbel::Message& archive) const override;
  /** Refills both tables from "m_v" as archived (no case folding); a missing or unreadable item
   *  leaves its table empty and is no error. Case-sensitive is "m_cs", false when missing. */
  zorbel::status_t SetFromArchive(const zorbel::Message& archive) override;

  zorbel::uint32 TypeCode() const override { return NORMALIZER_TYPE_MAP; }

  /** The display value of a raw value (the fallback's, or for a text the nearest string key's,
   *  when it is no key); unset when nothing matches. */
  ControlPointValue Normalize(const ControlPointValue& raw, const zorbel::uint32& flags) const override;
  /** The raw value of a display value, looked up the same way in the reverse table. */
  ControlPointValue Denormalize(const ControlPointValue& value, const zorbel::uint32& flags) const override;

  /** The fallback's answer; "Bad Object" (text unchanged) without a fallback. */
  zorbel::status_t HandleKeyPress(zorbel::String& editText, const zorbel::String& typedKey) const override;

  /** Type code + key + the checksums of every key and value of both tables + 1 when
   *  case-sensitive. */
  zorbel::uint32 CalculateChecksum() const override;

  /** Appends the raw values in table order, stopping once the queue holds maxCount values (at
   *  least one is appended when the table is not empty). */
  zorbel::status_t GetPresetValues(zorbel::uint32 maxCount, zorbel::Queue<ControlPointValue>& values) const override;

  /** A plain map normalizer with copies of both tables (same order), the same flag, key and
   *  fallback; null after the out-of-memory report when either table cannot be copied whole. */
  MapControlPointValueNormalizer* Clone() const override;

  bool IsCaseSensitive() const { return mCaseSensitive; }
  const ValueTable& GetRawToDisplayTable() const { return mRawToDisplay; }
  const ValueTable& GetDisplayToRawTable() const { return mDisplayToRaw; }

 private:
  enum class Direction { kForward, kReverse };

  /** The key form of a value: upper case for a string unless case-sensitive. */
  ControlPointValue KeyOf(const ControlPointValue& value) const;
  ControlPointValue Lookup(const ControlPointValue& value, const zorbel::uint32& flags, const ValueTable& table,
                           Direction direction, bool fuzzy) const;
  /** The string key nearest to probe (already in key form), or null when the table has none. */
  const ControlPointValue* FindNearestStringKey(const zorbel::String& probe, const ValueTable& table) const;

  ValueTable mRawToDisplay;
  ValueTable mDisplayToRaw;
  // Consulted for values the tables do not hold and for typed keys. Nothing in the system sets
  // one; a clone shares its source's.
  zorbel::ConstRef<IControlPointValueNormalizer> mFallback;
  bool mCaseSensitive;
};

}  // namespace orvacommon

#endif
