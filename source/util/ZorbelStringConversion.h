// How text from outside the plug-in becomes the framework's text, and the forms in which it is
// shown and logged: the one owner of both. Outside text is whatever the plug-in did not make
// itself: the names and string values a system sends (system, model, map, trajectory and channel
// names), the texts of a saved state that a host hands back, the host's own texts.
//
// Such text need not be UTF-8, and the framework trusts its strings to be: a juce::String keeps
// the bytes it is given but sizes, compares and cuts them by decoding, so an overlong form (C0 80
// reads as the end), a surrogate or a cut sequence makes it read or write past its own buffer.
// So outside text is made well-formed (toJuceString) before any string operation works on it,
// also a juce::String that a framework reader filled with bytes as they came: of such a string
// only the bytes are read until it is replaced. Well-formed UTF-8 comes through unchanged, its
// control characters too; each byte that is not part of a well-formed character becomes a mark
// "‹XX›", its two upper-case hexadecimal digits between single guillemets, so that two names that
// differ in such bytes stay two names. Where a peer must get its bytes back (a system's name in a
// lookup by name) the caller keeps them beside the text.
//
// shownText is how the editor shows outside text: also its control characters become marks,
// "‹CR›", "‹LF›", "‹TAB›" and "‹XX›" for the others (0x01 to 0x1F and 0x7F), so that it stays on
// its one line and a name holding CR LF does not read as one holding the characters "\r\n".
// Text without control characters or bad bytes is shown exactly as it is, backslashes included;
// two different names are shown alike only when one of them holds a mark of this form among its
// own characters.
//
//   shownText(toJuceString(zorbel::String("Stage\r\nHall")));   // "Stage‹CR›‹LF›Hall"
//   shownText(toJuceString(zorbel::String("Stage\\r\\nHall")));  // "Stage\r\nHall", as it is
//   toJuceString(zorbel::String("B\xfc" "hne"));                  // "B‹FC›hne"
//
// escapeControlCharacters is the form of a log line (zorbel's log text escaping, "\r", "\n",
// "\xHH"), for the plug-in's own log lines.
//
// Pure functions; any thread.
#ifndef UTIL_ZORBELSTRINGCONVERSION_H
#define UTIL_ZORBELSTRINGCONVERSION_H

#include <juce_core/juce_core.h>

#include <cstddef>

#include "util/String.h"

/** True when the n bytes are well-formed UTF-8: whole characters in their shortest form, no
 *  surrogates, nothing past U+10FFFF (control characters allowed). */
bool isWellFormedUtf8(const char* text, std::size_t n);

/** The text up to its first NUL byte (within its n bytes, where given), well-formed: bad bytes
 *  as marks. */
juce::String toJuceString(const zorbel::String& text);
juce::String toJuceString(const char* text);
juce::String toJuceString(const char* text, std::size_t n);

/** The UTF-8 bytes of text. */
zorbel::String toZorbelString(const juce::String& text);

/** text as the editor shows it: control characters and bad bytes as marks, all else unchanged. */
juce::String shownText(const juce::String& text);

/** text with its control characters and bad bytes escaped as a log line writes them
 *  (zorbel::EscapeControlCharacters); other text comes back unchanged. */
juce::String escapeControlCharacters(const juce::String& text);

#endif
