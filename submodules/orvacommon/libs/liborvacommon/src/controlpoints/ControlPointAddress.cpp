/*
 * Implements the eight-token address as plain array work: a leading run of keywords gives the
 * category, and the remaining tokens are read as indices. Counting that run is the base for both
 * the category test and the list order, which compares indices inside one category and raw tokens
 * otherwise. Text conversion is left entirely to a translator, whereas the binary form is written
 * and read here byte by byte.
 */
#include "controlpoints/ControlPointAddress.h"

#include <cstdio>

#include "controlpoints/CoreAddressProtocolTranslator.h"

namespace orvacommon {

using zorbel::int16;
using zorbel::int32;
using zorbel::uint16;
using zorbel::uint32;
using zorbel::uint8;

namespace {

const char* const kPrintFormat = "CPA %p: %s\n";

// Indices sit after at most this many keywords for the two-index order of the comparator.
constexpr uint32 kMaxKeywordsForIndexOrder = ControlPointAddress::kNumTokens - 2;

// The cast makes 0x8001 count as -32767, which places it before index 3; an unsigned comparison
// would put keywords last.
int CompareSigned(uint16 a, uint16 b) {
  const int16 sa = static_cast<int16>(a);
  const int16 sb = static_cast<int16>(b);
  return (sa < sb) ? -1 : ((sa > sb) ? 1 : 0);
}

}  // namespace

// Each token is sign-extended before adding, so 0x8001 and 3 give 0xFFFF8004. Order has no
// influence: addresses with the same tokens rearranged share a hash and are told apart by
// operator==.
uint32 ControlPointAddress::HashCode() const {
  uint32 sum = 0;
  for (uint16 t : mTokens) sum += static_cast<uint32>(static_cast<int32>(static_cast<int16>(t)));
  return sum;
}

bool ControlPointAddress::operator==(const ControlPointAddress& o) const {
  for (uint32 i = 0; i < kNumTokens; i++)
    if (mTokens[i] != o.mTokens[i]) return false;
  return true;
}

uint32 ControlPointAddress::GetNumKeywords() const {
  uint32 n = 0;
  while (n < kNumTokens && IsKeywordToken(mTokens[n])) n++;
  return n;
}

bool ControlPointAddress::IsSameCategoryAs(const ControlPointAddress& o) const {
  const uint32 n = GetNumKeywords();
  if (o.GetNumKeywords() != n) return false;
  for (uint32 i = 0; i < n; i++)
    if (mTokens[i] != o.mTokens[i]) return false;
  return true;
}

// In Input Level 3, which = 1 yields the 0 of the unused fourth slot, not defaultValue; the
// default appears only from which = 6 on.
uint16 ControlPointAddress::GetIndex(uint8 which, uint16 defaultValue) const {
  uint32 seen = 0;
  for (uint16 t : mTokens) {
    if (IsKeywordToken(t)) continue;
    if (seen == which) return t;
    seen++;
  }
  return defaultValue;
}

void ControlPointAddress::ShiftTokens(int32 numTokens) {
  if (numTokens == 0) return;
  // A separate buffer is needed because a backward shift done in place would overwrite tokens
  // before they are read.
  uint16 shifted[kNumTokens] = {};
  for (int32 i = 0; i < static_cast<int32>(kNumTokens); i++) {
    // Widened so that a shift of any size stays in range.
    const zorbel::int64 from = static_cast<zorbel::int64>(i) + numTokens;
    if (from >= 0 && from < static_cast<zorbel::int64>(kNumTokens)) shifted[i] = mTokens[from];
  }
  for (uint32 i = 0; i < kNumTokens; i++) mTokens[i] = shifted[i];
}

ControlPointAddress ControlPointAddress::WithTokenInserted(uint32 position, uint16 token) const {
  ControlPointAddress ret(*this);
  if (position >= kNumTokens) return ret;
  for (uint32 i = kNumTokens - 1; i > position; i--) ret.mTokens[i] = mTokens[i - 1];
  ret.mTokens[position] = token;
  return ret;
}

ControlPointAddress ControlPointAddress::WithTokenRemoved(uint16 token) const {
  ControlPointAddress ret(*this);
  for (uint32 p = 0; p < kNumTokens; p++) {
    if (mTokens[p] != token) continue;
    // Starts at the match, so earlier tokens stay. For a match in the last slot the loop does
    // nothing and only the zero below applies.
    for (uint32 i = p; i + 1 < kNumTokens; i++) ret.mTokens[i] = mTokens[i + 1];
    ret.mTokens[kNumTokens - 1] = 0;
    break;
  }
  return ret;
}

zorbel::String ControlPointAddress::ToString(bool oneBased, const IAddressProtocolTranslator* translator) const {
  if (translator == nullptr) translator = &GetDefaultAddressProtocolTranslator();
  return translator->AddressToString(oneBased, *this);
}

zorbel::status_t ControlPointAddress::SetFromString(const zorbel::String& text, bool oneBased,
                                                    const IAddressProtocolTranslator* translator) {
  if (translator == nullptr) translator = &GetDefaultAddressProtocolTranslator();
  return translator->StringToAddress(oneBased, text, *this);
}

void ControlPointAddress::PrintToStream(bool oneBased, const IAddressProtocolTranslator* translator) const {
  // The temporary String lives until printf returns, which keeps the GetChars() pointer valid.
  printf(kPrintFormat, static_cast<const void*>(this), ToString(oneBased, translator).GetChars());
}

// Shifts rather than a memory copy keep the layout the same on any host: 0x8001 becomes the bytes
// 01 80. The caller provides room for kFlattenedSize bytes.
void ControlPointAddress::Flatten(uint8* out) const {
  for (uint32 i = 0; i < kNumTokens; i++) {
    out[2 * i] = static_cast<uint8>(mTokens[i] & 0xFF);
    out[2 * i + 1] = static_cast<uint8>(mTokens[i] >> 8);
  }
}

void ControlPointAddress::Unflatten(const uint8* in) {
  for (uint32 i = 0; i < kNumTokens; i++)
    mTokens[i] = static_cast<uint16>(in[2 * i] | (static_cast<uint16>(in[2 * i + 1]) << 8));
}

int CompareControlPointAddresses(const ControlPointAddress& a, const ControlPointAddress& b) {
  const uint32 n = a.GetNumKeywords();
  // At most six keywords keeps n + 1 within the eight slots, and the shared category means n fits
  // b as well.
  if (n <= kMaxKeywordsForIndexOrder && a.IsSameCategoryAs(b)) {
    // The second index weighs more: indices 5, 0 sort before 1, 1. A result of 0 does not imply
    // operator==, since later tokens are not looked at.
    const int second = CompareSigned(a.GetToken(n + 1), b.GetToken(n + 1));
    if (second != 0) return second;
    return CompareSigned(a.GetToken(n), b.GetToken(n));
  }
  for (uint32 i = 0; i < ControlPointAddress::kNumTokens; i++) {
    const int c = CompareSigned(a.GetToken(i), b.GetToken(i));
    if (c != 0) return c;
  }
  return 0;
}

}  // namespace orvacommon
