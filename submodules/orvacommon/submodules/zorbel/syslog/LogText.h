// How a log record's format and arguments become the text of a log line, and the escaping of
// control characters that it applies to every text argument.
//
// Log lines carry text from the network: a system's name, an address text, the name of a field in
// a Message that did not read. A carriage return or line feed in such a text would end the line
// and let the sender write lines of its own into a log file that support reads ("... is now
// ONLINE"); other control characters corrupt the padded columns or drive a terminal. So the
// formatting writes every %s and %c argument with its control characters (bytes 0x00 to 0x1F and
// 0x7F) escaped as "\r", "\n", "\t" or "\xHH", and the format's own text (its line ends included)
// as it is. Other bytes, backslashes and UTF-8 sequences among them, pass unchanged, so a text
// without control characters reads exactly as before.
//
//   FormatLogText(buffer, sizeof(buffer), "System [%s] found\n", args);  // "Stage\r\n" -> "Stage\\r\\n"
//
// The formatting understands the conversions of C99 printf with flags, widths and precisions
// (also as "*"); widths and precisions of %s and %c count the escaped characters, and a precision
// never cuts an escape apart. %n writes nothing. Positional arguments ("%1$s") are not
// understood: such a conversion is written literally. Never allocates. Any thread.
#ifndef ZORBEL_SYSLOG_LOGTEXT_H
#define ZORBEL_SYSLOG_LOGTEXT_H

#include <cstdarg>
#include <cstdio>

#include "support/ZorbelSupport.h"

namespace zorbel {

class String;

/** Room for the longest escape ("\xHH") and its terminator. */
constexpr uint32 kControlCharacterEscapeSize = 5;

/** The escape of a control character, written into buffer: "\r", "\n", "\t" or "\xHH" (two
 *  lower-case hexadecimal digits); null for any other byte. */
const char* EscapeControlCharacter(char c, char (&buffer)[kControlCharacterEscapeSize]);

/** text with its control characters escaped as above (empty for null). */
String EscapeControlCharacters(const char* text);
String EscapeControlCharacters(const String& text);

/** Formats like vsnprintf (size bytes, terminator included; a cut text still ends in a
 *  terminator) with the text arguments escaped: answers the length the whole text has, which is
 *  size or more when it was cut, negative on a format error. The caller's args stay as they were
 *  (the formatting reads a copy). */
int FormatLogText(char* buffer, size_t size, const char* format, va_list args);

/** The same written to file; answers like vfprintf. */
int WriteLogText(FILE* file, const char* format, va_list args);

}  // namespace zorbel

#endif
