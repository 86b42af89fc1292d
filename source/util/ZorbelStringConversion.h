// Conversions between the libraries' byte strings (zorbel::String) and the framework's text
// (juce::String), for names that come from the network: system, model, map, trajectory and channel
// names. Shown in a log line or in the editor, such a name has its control characters escaped.
//
// Text from the network need not be valid UTF-8. Bytes that do not read as UTF-8 are taken one by
// one as Latin-1 characters, so that every name converts, nothing is read past its terminator and
// the framework's UTF-8 checks never see bad input. Any thread.
#ifndef UTIL_ZORBELSTRINGCONVERSION_H
#define UTIL_ZORBELSTRINGCONVERSION_H

#include <juce_core/juce_core.h>

#include "util/String.h"

/** The text up to the first NUL byte, read as UTF-8, or as Latin-1 when it is no valid UTF-8. */
juce::String toJuceString(const zorbel::String& text);
juce::String toJuceString(const char* text);

/** The UTF-8 bytes of text. */
zorbel::String toZorbelString(const juce::String& text);

/** text with its control characters escaped ("\r", "\n", "\x07": zorbel::EscapeControlCharacters),
 *  the form in which log lines and the editor show network text, so that it stays on its one line
 *  and cannot start a line of its own; so are the bytes of an overlong form or a surrogate, which
 *  the framework's UTF-8 check lets into a juce::String. Other text comes back unchanged. */
juce::String escapeControlCharacters(const juce::String& text);

#endif
