/*
 * Converts addresses to text and back, leaving the names of tokens to the virtual TokenToName and
 * NameToToken. Both directions try the name first and fall back to a number, with a special token
 * standing for a one-based "0".
 */
#include "controlpoints/IAddressProtocolTranslator.h"

#include <cstdio>

#include "util/MiscUtilityFunctions.h"
#include "util/StringTokenizer.h"

namespace orvacommon {

using zorbel::int16;
using zorbel::int32;
using zorbel::int64;
using zorbel::status_t;
using zorbel::String;
using zorbel::uint16;
using zorbel::uint32;

namespace {

const char* const kHardSeparators = ",";
const char* const kSoftSeparators = " \t\r\n";
const char* const kTokenSeparator = " ";
const char* const kOneBasedZeroText = "0";

}  // namespace

String IAddressProtocolTranslator::AddressToString(bool oneBased, const ControlPointAddress& address) const {
  // Finds the last non-zero token, so that trailing zeros are dropped but inner ones are kept.
  // Tokens 3, 0, 5 followed by zeros give "3 0 5", or "4 1 6" one-based, when none has a name. It
  // stays -1 for an all-zero address, and the loop below does not run.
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
      // The token is printed as signed: 0xFFFE gives "-2", or "-1" one-based. The number has at
      // most six characters, so the buffer suffices.
      snprintf(buf, sizeof(buf), "%i", static_cast<int>(static_cast<int16>(token)) + (oneBased ? 1 : 0));
      ret += buf;
    }
  }
  return ret;
}

status_t IAddressProtocolTranslator::StringToAddress(bool oneBased, const String& text,
                                                     ControlPointAddress& out) const {
  // Every hard separator ends an item, so a leading one, two in a row or one at the very end make
  // an empty item, which is refused below rather than silently shifting the tokens that follow.
  ControlPointAddress parsed;
  zorbel::StringTokenizer items(text.GetChars(), kHardSeparators, kSoftSeparators);
  const char* next = nullptr;
  for (uint32 i = 0; (i < ControlPointAddress::kNumTokens) && ((next = items.NextToken()) != nullptr); i++) {
    const String item(next);
    uint16 token = 0;
    if (NameToToken(item, token).IsError()) {
      const char first = item.GetChars()[0];  // NUL for the empty item
      if (((first < '0') || (first > '9')) && (first != '-')) return zorbel::kBadArgument;
      const int64 number = zorbel::ParseInt64(item.GetChars());
      // Subtracting one from such a number would wrap to 0xFFFF, so "0" and "65536" take the
      // special token instead. Other one-based numbers lose one: "5" gives 4 and "-1" gives
      // 0xFFFE.
      if (oneBased && ((number & 0xFFFF) == 0))
        token = ControlPointAddress::kOneBasedZeroToken;
      else
        token = static_cast<uint16>(static_cast<zorbel::uint64>(number) - (oneBased ? 1 : 0));
    }
    parsed.SetToken(i, token);
  }
  // Assigned only once the items read have all been accepted, so an error midway leaves the
  // caller's address untouched.
  out = parsed;
  return zorbel::kOK;
}

const char* IAddressProtocolTranslator::GetKeywordName(uint16 /*token*/, const char* defaultName) const {
  return defaultName;
}

}  // namespace orvacommon
