/*
 * Refuses both directions of the token and name mapping, leaving the output arguments untouched,
 * and hands out one shared constant instance for callers that want plain numbers.
 */
#include "controlpoints/NullAddressProtocolTranslator.h"

namespace orvacommon {

zorbel::status_t NullAddressProtocolTranslator::TokenToName(zorbel::uint16, zorbel::String&) const {
  return zorbel::kUnimplemented;
}

zorbel::status_t NullAddressProtocolTranslator::NameToToken(const zorbel::String&, zorbel::uint16&) const {
  return zorbel::kUnimplemented;
}

const NullAddressProtocolTranslator& GetNullAddressProtocolTranslator() {
  static const NullAddressProtocolTranslator sNullTranslator;
  return sNullTranslator;
}

}  // namespace orvacommon
