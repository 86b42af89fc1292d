// orvacommon::IControlPointValueNormalizer: reference-counted converter between the raw value of a
// control point and what a user sees or edits (a position from 0.0 to 1.0 for sliders and host
// parameters, or a display text).
//
// Every normalizer class derives from it. Shared instances (function-static objects of the
// normalizer factories) are handed out as non-counting references and only read after they are
// set up, so any thread may convert through them; a holder that wants a private copy calls Clone.
// A normalizer archives itself into a Message whose what code is its type code ('norm' plus a
// class number, NormalizerTypeCodes.h) and is restored into an existing instance of the class
// that wrote it; no factory builds a normalizer from an archive.
//
//   zorbel::uint32 flags = 0;
//   ControlPointValue pos = normalizer->Normalize(ControlPointValue(-6.0f), flags);
//   ControlPointValue raw = normalizer->Denormalize(pos, flags);
#ifndef ORVACOMMON_NORM_ICONTROLPOINTVALUENORMALIZER_H
#define ORVACOMMON_NORM_ICONTROLPOINTVALUENORMALIZER_H

#include <new>

#include "controlpoints/ControlPointValue.h"
#include "message/Message.h"
#include "support/ZorbelSupport.h"
#include "util/Cloneable.h"
#include "util/Queue.h"
#include "util/RefCount.h"
#include "util/String.h"

namespace orvacommon {

class ListValueSet;

class IControlPointValueNormalizer : public zorbel::RefCountable, public zorbel::Cloneable {
 public:
  /** Bit of the flags word: the value is a change relative to a current value, not an absolute
   *  value. No normalizer reads any other bit. */
  static constexpr zorbel::uint32 kRelativeValueFlag = 1;

  /** The key of a normalizer made for no particular value category. */
  static constexpr zorbel::int32 kNoKey = -1;

  IControlPointValueNormalizer() : mKey(kNoKey) {}
  ~IControlPointValueNormalizer() override = default;

  /** Sets the what code to TypeCode() and adds the int32 "_dtk" = key when the key is 0 or more
   *  (a negative key is not archived). Fields already in the archive stay. Subclasses call this
   *  first and append their own fields only when it succeeded. */
  virtual zorbel::status_t SaveToArchive(zorbel::Message& archive) const;

  /** "Type Mismatch" (nothing changed) unless the what code is TypeCode(); otherwise the key is
   *  the first int32 of "_dtk", or -1 when there is none. Subclasses call this first and stop on
   *  its error. */
  virtual zorbel::status_t SetFromArchive(const zorbel::Message& archive);

  /** 'norm' plus the class number. */
  virtual zorbel::uint32 TypeCode() const = 0;

  /** Raw value to what the user sees (a float position, or a string). flags is read only; an
   *  empty value means the raw value cannot be shown. */
  virtual ControlPointValue Normalize(const ControlPointValue& raw, const zorbel::uint32& flags) const = 0;

  /** The inverse of Normalize: a position or text back to a raw value; empty when it cannot be
   *  read. flags is read only. */
  virtual ControlPointValue Denormalize(const ControlPointValue& value, const zorbel::uint32& flags) const = 0;

  /** True when key equals the normalizer's key (so -1 matches a normalizer without key). */
  virtual bool MatchesKey(zorbel::int32 key) const { return key == mKey; }

  /** Lets the normalizer treat a key the user typed into an edit field of its values (append a
   *  decimal point, complete a word). Success: handled, editText may have changed; an error: not
   *  handled. The base answers "Unimplemented" and leaves the text alone. */
  virtual zorbel::status_t HandleKeyPress(zorbel::String& editText, const zorbel::String& typedKey) const;

  /** TypeCode() + key, wrapping at 32 bits; subclasses add their own settings. */
  virtual zorbel::uint32 CalculateChecksum() const;

  /** Appends raw values a user may pick from a list, at most maxCount as each class counts them;
   *  "Out of Memory" when appending fails. The base answers "Unimplemented". */
  virtual zorbel::status_t GetPresetValues(zorbel::uint32 maxCount, zorbel::Queue<ControlPointValue>& values) const;

  /** A heap copy of the whole object (same class, key and fields, count 0, no pool); null after
   *  the out-of-memory report when memory ran out. */
  IControlPointValueNormalizer* Clone() const override = 0;

  zorbel::int32 GetKey() const { return mKey; }
  /** For the factories, while they set up an instance that nobody else holds yet. */
  void SetKey(zorbel::int32 key) { mKey = key; }

  /** The checksum share of a float setting: MurmurHash2 (seed 0) of its four bytes, -0.0 counted
   *  as 0.0 so that equal settings give equal checksums. */
  static zorbel::uint32 ChecksumOfFloat(float f);

  /** Half away from zero: truncate(x + 0.5) for x >= 0, -truncate(0.5 - x) otherwise. */
  static float RoundHalfAwayFromZero(float x);

  // ---- Value lists in archives (the form of "fn_v", "s_cc", "m_v" and their kin) -------------

  /** Adds the list as one item of type 'cvi1' (its flattened bytes) to the field. */
  static zorbel::status_t AddValueList(zorbel::Message& archive, const char* fieldName, const ListValueSet& list);

  /** Reads item index of the field into list: flattened bytes are unflattened, a held value set
   *  of a kind the list accepts is copied. False (list empty) when the item is missing or cannot
   *  be read; archives treat that as "no values", not as an error. */
  static bool FindValueList(const zorbel::Message& archive, const char* fieldName, zorbel::uint32 index,
                            ListValueSet& list);

  /** Item i of the list, or the unset value when the list is shorter. */
  static const ControlPointValue& ValueListItem(const ListValueSet& list, zorbel::uint32 i);

 protected:
  IControlPointValueNormalizer(const IControlPointValueNormalizer&) = default;
  IControlPointValueNormalizer& operator=(const IControlPointValueNormalizer&) = default;

  /** The Clone of every concrete class: a heap copy through T's copy constructor, or null after
   *  the out-of-memory report. */
  template <class T>
  static T* CloneOf(const T& source) {
    T* copy = new (std::nothrow) T(source);
    if (copy == nullptr) ZWARN_OUT_OF_MEMORY;
    return copy;
  }

 private:
  zorbel::int32 mKey;  // the value category the instance serves, or -1
};

typedef zorbel::ConstRef<IControlPointValueNormalizer> ConstControlPointValueNormalizerRef;

}  // namespace orvacommon

#endif
