#include "controlpoints/CoreAddressProtocolTranslator.h"

namespace orvacommon {

using zorbel::int16;
using zorbel::status_t;
using zorbel::String;
using zorbel::uint16;
using zorbel::uint32;

namespace {

// Keyword number of a named keyword token, or kNumControlPointKeywords for any other token.
uint32 KeywordNumberOf(uint16 token) {
  const uint32 k = static_cast<uint32>(token) - kFirstKeywordToken;  // wraps for tokens below
  return (k < kNumControlPointKeywords) ? k : kNumControlPointKeywords;
}

// Builds the default translator while the library loads, so that its table is complete before any
// thread starts; the function-local static keeps other files' static initialisers safe as well.
const CoreAddressProtocolTranslator& gDefaultTranslatorAtLoad = GetDefaultAddressProtocolTranslator();

}  // namespace

CoreAddressProtocolTranslator::CoreAddressProtocolTranslator() {
  // A failed Put only leaves a name unknown (it then reads as "Bad Argument"); nothing to report.
  (void)mNameToToken.EnsureSize(kNumControlPointKeywords);
  for (uint32 k = 0; k < kNumControlPointKeywords; k++) {
    const int16 token = static_cast<int16>(kFirstKeywordToken + k);
    (void)mNameToToken.Put(String(GetControlPointKeywordName(k)).ToLowerCase(), token);
  }
}

CoreAddressProtocolTranslator::~CoreAddressProtocolTranslator() { mNameToToken.Clear(true); }

status_t CoreAddressProtocolTranslator::TokenToName(uint16 token, String& name) const {
  const uint32 k = KeywordNumberOf(token);
  if (k == kNumControlPointKeywords) return zorbel::kBadArgument;
  return name.SetFromChars(GetControlPointKeywordName(k));
}

status_t CoreAddressProtocolTranslator::NameToToken(const String& name, uint16& token) const {
  const int16* found = mNameToToken.FindValue(name.ToLowerCase());
  if (found == nullptr) return zorbel::kDataNotFound;
  token = static_cast<uint16>(*found);
  return zorbel::kOK;
}

const char* CoreAddressProtocolTranslator::GetKeywordName(uint16 token, const char* defaultName) const {
  const uint32 k = KeywordNumberOf(token);
  return (k == kNumControlPointKeywords) ? defaultName : GetControlPointKeywordName(k);
}

const CoreAddressProtocolTranslator& GetDefaultAddressProtocolTranslator() {
  static const CoreAddressProtocolTranslator sDefaultTranslator;
  return sDefaultTranslator;
}

}  // namespace orvacommon
