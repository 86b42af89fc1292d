// orvacommon::NullAddressProtocolTranslator: a translator that knows no names, so every token
// prints as its number (keywords as negative numbers: 0x8000 is "-32768").
//
// Archives that must not depend on the keyword table (geometry mappings) store their addresses in
// this purely numeric text. One process-wide instance, made on first use; stateless, so any
// thread may use it.
#ifndef ORVACOMMON_CONTROLPOINTS_NULLADDRESSPROTOCOLTRANSLATOR_H
#define ORVACOMMON_CONTROLPOINTS_NULLADDRESSPROTOCOLTRANSLATOR_H

#include "controlpoints/IAddressProtocolTranslator.h"

namespace orvacommon {

class NullAddressProtocolTranslator : public IAddressProtocolTranslator {
 public:
  /** Always "Unimplemented". */
  zorbel::status_t TokenToName(zorbel::uint16 token, zorbel::String& name) const override;
  /** Always "Unimplemented". */
  zorbel::status_t NameToToken(const zorbel::String& name, zorbel::uint16& token) const override;
};

/** The process-wide null translator (built on first use, thread-safely; lives until unload). */
const NullAddressProtocolTranslator& GetNullAddressProtocolTranslator();

}  // namespace orvacommon

#endif
