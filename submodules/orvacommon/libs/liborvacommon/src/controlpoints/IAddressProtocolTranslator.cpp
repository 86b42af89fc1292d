#include "controlpoints/IAddressProtocolTranslator.h"

#include <cstdio>

#include "util/MiscUtilityFunctions.h"

namespace orvacommon {

using zorbel::int16;
using zorbel::int32;
using zorbel::int64;
using zorbel::status_t;
using zorbel::String;
using zorbel::uint16;
using zorbel::uint32;

namespace {

const char kHardSeparator = ',';
const char* const kTokenSeparator = " ";
const char* const kOneBasedZeroText = "0";

bool IsSoftSeparator(char c) { return (c == ' ') || (c == '\t') || (c == '\r') || (c == '\n'); }

// Splits an address text into its items. A run of soft separators counts as one; each hard
// separator ends an item, so a leading one, two in a row or a trailing one make an empty item,
// which the reader then refuses instead of silently shifting the tokens that follow.
class AddressTextItems {
 public:
  explicit AddressTextItems(const char* text) : mNext(text) {}

  /** The next item; false at the end. */
  bool GetNextItem(String& item) {
    while (IsSoftSeparator(*mNext)) mNext++;
    if (*mNext == '\0') {
      if (!mHardSeparatorPending) return false;
      mHardSeparatorPending = false;  // the trailing hard separator closed an empty item
      item.Clear();
      return true;
    }
    if (*mNext == kHardSeparator) {
      mNext++;
      mHardSeparatorPending = true;
      item.Clear();
      return true;
    }
    const char* start = mNext;
    while ((*mNext != '\0') && (*mNext != kHardSeparator) && !IsSoftSeparator(*mNext)) mNext++;
    item.SetFromChars(start, static_cast<uint32>(mNext - start));
    // The separator that ends this item is consumed with it: soft ones, then at most one hard one.
    while (IsSoftSeparator(*mNext)) mNext++;
    mHardSeparatorPending = (*mNext == kHardSeparator);
    if (mHardSeparatorPending) mNext++;
    return true;
  }

 private:
  const char* mNext;
  bool mHardSeparatorPending = false;
};

}  // namespace

String IAddressProtocolTranslator::AddressToString(bool oneBased, const ControlPointAddress& address) const {
  int32 last = -1;
  for (uint32 i = 0; i < ControlPointAddress::kNumTokens; i++)
    if (address.GetToken(i) != 0) last = static_cast<int32>(i);

  String ret;
  String name;
  for (int32 i = 0; i <= last; i++) {
    const uint16 token = address.GetToken(static_cast<uint32>(i));
    if (i > 0) ret += kTokenSeparator;
    if (TokenToName(token, name).IsOK()) {
      ret += name;
    } else if (oneBased && (token == ControlPointAddress::kOneBasedZeroToken)) {
      ret += kOneBasedZeroText;
    } else {
      char buf[16];
      snprintf(buf, sizeof(buf), "%i", static_cast<int>(static_cast<int16>(token)) + (oneBased ? 1 : 0));
      ret += buf;
    }
  }
  return ret;
}

status_t IAddressProtocolTranslator::StringToAddress(bool oneBased, const String& text,
                                                     ControlPointAddress& out) const {
  ControlPointAddress parsed;
  AddressTextItems items(text.GetChars());
  String item;
  for (uint32 i = 0; (i < ControlPointAddress::kNumTokens) && items.GetNextItem(item); i++) {
    uint16 token = 0;
    if (NameToToken(item, token).IsError()) {
      const char first = item.GetChars()[0];  // NUL for the empty item
      if (((first < '0') || (first > '9')) && (first != '-')) return zorbel::kBadArgument;
      const int64 number = zorbel::ParseInt64(item.GetChars());
      if (oneBased && ((number & 0xFFFF) == 0))
        token = ControlPointAddress::kOneBasedZeroToken;
      else
        token = static_cast<uint16>(static_cast<zorbel::uint64>(number) - (oneBased ? 1 : 0));
    }
    parsed.SetToken(i, token);
  }
  out = parsed;
  return zorbel::kOK;
}

const char* IAddressProtocolTranslator::GetKeywordName(uint16 /*token*/, const char* defaultName) const {
  return defaultName;
}

}  // namespace orvacommon
