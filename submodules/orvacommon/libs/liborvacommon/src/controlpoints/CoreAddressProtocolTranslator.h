// orvacommon::CoreAddressProtocolTranslator: the translator that knows the 210 keyword names.
//
// One process-wide instance, the default translator, is built when the library loads and serves
// every caller that names no translator; it lives until unload. Its name table is filled in the
// constructor and only read afterwards, so any thread may use it without locking.
#ifndef ORVACOMMON_CONTROLPOINTS_COREADDRESSPROTOCOLTRANSLATOR_H
#define ORVACOMMON_CONTROLPOINTS_COREADDRESSPROTOCOLTRANSLATOR_H

#include "controlpoints/IAddressProtocolTranslator.h"
#include "util/Hashtable.h"

namespace orvacommon {

class CoreAddressProtocolTranslator : public IAddressProtocolTranslator {
 public:
  CoreAddressProtocolTranslator();
  ~CoreAddressProtocolTranslator() override;

  /** The name as spelled in the keyword table for tokens 0x8000 .. 0x80D1, else "Bad Argument". */
  zorbel::status_t TokenToName(zorbel::uint16 token, zorbel::String& name) const override;

  /** The token of a keyword name in any case, else "Data not Found". */
  zorbel::status_t NameToToken(const zorbel::String& name, zorbel::uint16& token) const override;

  /** The table's name for tokens 0x8000 .. 0x80D1, else defaultName. */
  const char* GetKeywordName(zorbel::uint16 token, const char* defaultName) const override;

 private:
  // Lower-cased keyword name -> token (0x8000 + keyword number).
  zorbel::Hashtable<zorbel::String, zorbel::int16> mNameToToken;
};

/** The default translator. Safe to call from static initialisers of other files too. */
const CoreAddressProtocolTranslator& GetDefaultAddressProtocolTranslator();

}  // namespace orvacommon

#endif
