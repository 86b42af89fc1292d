// orvacommon::ControlPointAddress: the name of one control point, eight 16-bit tokens.
//
// Leading keyword tokens (0x8000 + keyword number, see ControlPointKeywords.h) form the category
// path (Input Level, MatrixRow Position); the tokens after them are zero-based indices (channel,
// row, band numbers). Token kinds:
//   - 0: an unused slot when it belongs to the trailing run of zeros, else index 0;
//   - 0x0001 .. 0x7FFF: a zero-based index;
//   - 0x8000 .. 0x80D2: a keyword (0x80D2 has no name, see IsKeywordToken);
//   - 0x80D3 .. 0xFFFF: neither keyword nor index; counted as non-keywords, printed as negative
//     numbers.
// A plain value type: copied, compared and hashed by value, no locking; any thread may hold one.
// Wherever it is flattened it takes 16 bytes, the eight tokens in order, each little-endian.
//
//   ControlPointAddress a(CPK_Input, CPK_Level, 3);
//   a.ToString();        // "Input Level 3"
//   a.ToString(true);    // "Input Level 4", as operators see it
#ifndef ORVACOMMON_CONTROLPOINTS_CONTROLPOINTADDRESS_H
#define ORVACOMMON_CONTROLPOINTS_CONTROLPOINTADDRESS_H

#include "controlpoints/ControlPointKeywords.h"
#include "support/ZorbelSupport.h"
#include "util/String.h"

namespace orvacommon {

class IAddressProtocolTranslator;

class ControlPointAddress {
 public:
  static constexpr zorbel::uint32 kNumTokens = 8;
  /** Bytes of the flattened form. */
  static constexpr zorbel::uint32 kFlattenedSize = 2 * kNumTokens;
  /** The token that the one-based text "0" stands for (in zero-based text simply 32765). */
  static constexpr zorbel::uint16 kOneBasedZeroToken = 0x7FFD;

  /** All eight tokens 0. */
  constexpr ControlPointAddress() : mTokens{} {}
  /** The given tokens in order; the rest are 0. */
  constexpr explicit ControlPointAddress(zorbel::uint16 t0, zorbel::uint16 t1 = 0, zorbel::uint16 t2 = 0,
                                         zorbel::uint16 t3 = 0, zorbel::uint16 t4 = 0, zorbel::uint16 t5 = 0,
                                         zorbel::uint16 t6 = 0, zorbel::uint16 t7 = 0)
      : mTokens{t0, t1, t2, t3, t4, t5, t6, t7} {}

  /** Token at position which (0 to 7); 0 for a position beyond the address. */
  zorbel::uint16 GetToken(zorbel::uint32 which) const { return (which < kNumTokens) ? mTokens[which] : 0; }
  /** Sets the token at position which (0 to 7); a position beyond the address changes nothing. */
  void SetToken(zorbel::uint32 which, zorbel::uint16 token) {
    if (which < kNumTokens) mTokens[which] = token;
  }

  /** Sum of the eight tokens read as signed 16-bit numbers, in 32-bit arithmetic. */
  zorbel::uint32 HashCode() const;

  bool operator==(const ControlPointAddress& o) const;
  bool operator!=(const ControlPointAddress& o) const { return !(*this == o); }

  /** Number of leading tokens that pass the keyword test, 0 to 8. */
  zorbel::uint32 GetNumKeywords() const;

  /** Both have the same number n of leading keywords and the same first n tokens (two addresses
   *  without leading keywords are of the same category). */
  bool IsSameCategoryAs(const ControlPointAddress& o) const;

  /** The which-th non-keyword token (counted from 0, keyword tokens anywhere skipped, 0 tokens
   *  counted, so the slot after the last index reads as 0); defaultValue when there are fewer. */
  zorbel::uint16 GetIndex(zorbel::uint8 which, zorbel::uint16 defaultValue = 0) const;

  /** numTokens > 0: drops the first numTokens tokens and moves the rest to the front (8 or more
   *  clears the address); numTokens < 0: moves every token -numTokens places back, dropping those
   *  that fall off; the freed slots become 0. */
  void ShiftTokens(zorbel::int32 numTokens);

  /** A copy with token inserted at position (0 to 7), later tokens one place back and the last
   *  dropped; a position of 8 or more gives a plain copy. */
  ControlPointAddress WithTokenInserted(zorbel::uint32 position, zorbel::uint16 token) const;

  /** A copy without the first token equal to token, later tokens one place forward and the last
   *  slot 0; a plain copy when no token is equal. */
  ControlPointAddress WithTokenRemoved(zorbel::uint16 token) const;

  /** The text form through the translator (null = the default translator). */
  zorbel::String ToString(bool oneBased = false, const IAddressProtocolTranslator* translator = nullptr) const;

  /** Reads the text form through the translator (null = the default translator). On failure
   *  ("Bad Argument") the address is unchanged. */
  zorbel::status_t SetFromString(const zorbel::String& text, bool oneBased = false,
                                 const IAddressProtocolTranslator* translator = nullptr);

  /** Prints "CPA %p: %s\n" (this object's memory address, the text form) to standard output. */
  void PrintToStream(bool oneBased = false, const IAddressProtocolTranslator* translator = nullptr) const;

  /** Writes the 16-byte little-endian form to out. */
  void Flatten(zorbel::uint8* out) const;
  /** Reads the 16-byte little-endian form from in (which holds at least kFlattenedSize bytes). */
  void Unflatten(const zorbel::uint8* in);

 private:
  zorbel::uint16 mTokens[kNumTokens];
};

/** The sort order of address lists: -1, 0 or 1.
 *
 *  Two addresses of one category with at most six leading keywords (room for two indices) order by
 *  their second index, then their first, and are equal when both indices are, whatever follows.
 *  All other pairs order token by token as signed 16-bit numbers, so keywords sort before index
 *  tokens and 0 before the indices 1 and up. */
int CompareControlPointAddresses(const ControlPointAddress& a, const ControlPointAddress& b);

}  // namespace orvacommon

#endif
