// orvacommon::IAddressProtocolTranslator: turns address tokens into names and addresses into their
// text form and back.
//
// The text form is shared by every translator and built here on top of the two name lookups that
// each translator supplies: keyword names (or numbers) separated by single spaces. Zero-based text
// goes to logs and archives; one-based text (every index printed plus one) is what operators see.
// Translators hold no mutable state after construction: any thread may use them without locking.
#ifndef ORVACOMMON_CONTROLPOINTS_IADDRESSPROTOCOLTRANSLATOR_H
#define ORVACOMMON_CONTROLPOINTS_IADDRESSPROTOCOLTRANSLATOR_H

#include "controlpoints/ControlPointAddress.h"
#include "support/ZorbelSupport.h"
#include "util/String.h"

namespace orvacommon {

class IAddressProtocolTranslator {
 public:
  IAddressProtocolTranslator() = default;
  virtual ~IAddressProtocolTranslator() = default;

  IAddressProtocolTranslator(const IAddressProtocolTranslator&) = delete;
  IAddressProtocolTranslator& operator=(const IAddressProtocolTranslator&) = delete;

  /** The name of a token; an error when the token has no name. */
  virtual zorbel::status_t TokenToName(zorbel::uint16 token, zorbel::String& name) const = 0;

  /** The token of a name; an error when the name is unknown. */
  virtual zorbel::status_t NameToToken(const zorbel::String& name, zorbel::uint16& token) const = 0;

  /** The text form: the tokens up to the last non-zero one, each as its name or, without one, as
   *  a signed decimal number (plus one when oneBased; the token 0x7FFD one-based prints as "0"),
   *  separated by single spaces. Eight 0 tokens give the empty text. */
  virtual zorbel::String AddressToString(bool oneBased, const ControlPointAddress& address) const;

  /** Reads a text form: items separated by "," (each comma ends an item, so an empty item is
   *  possible) or by runs of spaces, tabs, CRs and LFs; at most eight items are read and the rest
   *  ignored. An item is a name, or starts with a digit or "-" and gives a number (characters
   *  after its digits ignored; one-based, a number whose low 16 bits are 0 stands for 0x7FFD).
   *  Any other item (the empty one too) gives "Bad Argument" and leaves out unchanged. */
  virtual zorbel::status_t StringToAddress(bool oneBased, const zorbel::String& text,
                                           ControlPointAddress& out) const;

  /** The name of a keyword token, else defaultName. The base knows no names. */
  virtual const char* GetKeywordName(zorbel::uint16 token, const char* defaultName) const;
};

}  // namespace orvacommon

#endif
