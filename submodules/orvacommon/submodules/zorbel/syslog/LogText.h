// How a log record's format and arguments become the text of a log line, and the escaping that it
// applies to every text argument.
//
// Log lines carry text from the network: a system's name, an address text, the name of a field in
// a Message that did not read. A carriage return or line feed in such a text would end the line
// and let the sender write lines of its own into a log file that support reads ("... is now
// ONLINE"); other control characters corrupt the padded columns or drive a terminal; and bytes
// that are no UTF-8 make the whole file unreadable to the tools that expect it (an editor that
// refuses it, a search that stops at the first bad byte). So the formatting writes every %s and
// %c argument with its control characters (bytes 0x00 to 0x1F and 0x7F) escaped as "\r", "\n",
// "\t" or "\xHH", and every byte that is not part of a well-formed UTF-8 character as "\xHH":
// a Latin-1 name, a sequence cut short, a lone continuation byte, an overlong form, a surrogate
// (ED A0 .. ED BF) or a code past U+10FFFF. The format's own text (its line ends included) is
// written as it is. Well-formed UTF-8 ("B\xc3\xbchne", CJK, emoji) and backslashes pass unchanged,
// so a text without control characters or bad bytes reads exactly as before.
//
//   FormatLogText(buffer, sizeof(buffer), "System [%s] found\n", args);  // "Stage\r\n" -> "Stage\\r\\n"
//
// The formatting understands the conversions of C99 printf with flags, widths and precisions
// (also as "*"); widths and precisions of %s and %c count the bytes written, escapes included
// (as printf counts bytes), and a precision never cuts an escape or a UTF-8 character apart. %n
// writes nothing. Positional arguments ("%1$s") are not understood: such a conversion is written
// literally. Never allocates. Any thread.
#ifndef ZORBEL_SYSLOG_LOGTEXT_H
#define ZORBEL_SYSLOG_LOGTEXT_H

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "support/ZorbelSupport.h"

namespace zorbel {

class String;

/** Room for the longest escape ("\xHH") and its terminator. */
constexpr uint32 kLogTextEscapeSize = 5;

/** What a log line escapes of a text. */
enum class LogTextEscapes {
  kControlsAndInvalidUtf8,  // a text argument or a name: it stays on its one line
  kInvalidUtf8Only,         // a whole message, whose own line breaks stay
};

/** How many bytes from the start of text (n bytes) a log line writes as they are: whole UTF-8
 *  characters, without control characters unless escapes keeps them. The byte after them, when
 *  there is one, is escaped (EscapeLogTextByte), and the next run starts after it. Plain ASCII
 *  is read eight bytes at a time. */
size_t LogTextPlainRun(const char* text, size_t n, LogTextEscapes escapes);

/** The escape of a byte that a log line does not write as it is, written into buffer: "\r", "\n",
 *  "\t", or "\xHH" (two lower-case hexadecimal digits) for any other. */
const char* EscapeLogTextByte(char c, char (&buffer)[kLogTextEscapeSize]);

/** Hands text (n bytes) to put(const char* piece, size_t length) as a log line writes it, in
 *  pieces: plain runs as they are and escapes, up to limit bytes (SIZE_MAX: all of it), never
 *  cutting a UTF-8 character or an escape apart. Answers the bytes handed over. */
template <class Put>
size_t PutLogText(const char* text, size_t n, LogTextEscapes escapes, size_t limit, Put&& put) {
  char escape[kLogTextEscapeSize];
  size_t shown = 0;
  size_t used = 0;
  while (used < n) {
    size_t run = LogTextPlainRun(text + used, n - used, escapes);
    const bool cut = run > limit - shown;
    if (cut) {
      // Back to the start of the character the limit falls in: a run is whole characters, and
      // only continuation bytes (10xxxxxx) lie inside one.
      run = limit - shown;
      while (run > 0 && (static_cast<unsigned char>(text[used + run]) & 0xC0) == 0x80) run--;
    }
    if (run > 0) put(text + used, run);
    shown += run;
    used += run;
    if (cut || used == n) break;
    const char* e = EscapeLogTextByte(text[used], escape);
    const size_t length = strlen(e);
    if (length > limit - shown) break;
    put(e, length);
    shown += length;
    used++;
  }
  return shown;
}

/** text with its control characters and the bytes that are no UTF-8 escaped as above (empty for
 *  null). */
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
