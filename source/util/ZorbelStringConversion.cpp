#include "util/ZorbelStringConversion.h"

#include <cstring>
#include <string>

#include "syslog/LogText.h"

namespace {

// A mark: the two single guillemets around the name or the hexadecimal digits of one byte.
constexpr char kMarkOpen[] = "\xe2\x80\xb9";   // U+2039
constexpr char kMarkClose[] = "\xe2\x80\xba";  // U+203A
constexpr char kCarriageReturnMark[] = "CR";
constexpr char kLineFeedMark[] = "LF";
constexpr char kTabMark[] = "TAB";
constexpr char kHexDigits[] = "0123456789ABCDEF";

void appendMark(std::string& out, unsigned char byte) {
  out += kMarkOpen;
  switch (byte) {
    case '\r': out += kCarriageReturnMark; break;
    case '\n': out += kLineFeedMark; break;
    case '\t': out += kTabMark; break;
    default:
      out += kHexDigits[byte >> 4];
      out += kHexDigits[byte & 0x0F];
      break;
  }
  out += kMarkClose;
}

/** The n bytes with every byte that escapes names (bad bytes, and control characters unless it
 *  keeps them) as a mark; the runs between them as they are, found as a log line finds them. */
juce::String marked(const char* text, std::size_t n, zorbel::LogTextEscapes escapes) {
  if (n == 0) return {};
  if (zorbel::LogTextPlainRun(text, n, escapes) == n) return juce::String::fromUTF8(text, int(n));
  std::string out;
  out.reserve(n + n / 2);
  std::size_t used = 0;
  while (used < n) {
    const std::size_t run = zorbel::LogTextPlainRun(text + used, n - used, escapes);
    out.append(text + used, run);
    used += run;
    if (used == n) break;
    appendMark(out, static_cast<unsigned char>(text[used]));
    used++;
  }
  return juce::String::fromUTF8(out.data(), int(out.size()));
}

}  // namespace

bool isWellFormedUtf8(const char* text, std::size_t n) {
  return zorbel::LogTextPlainRun(text, n, zorbel::LogTextEscapes::kInvalidUtf8Only) == n;
}

juce::String toJuceString(const char* text, std::size_t n) {
  if (text == nullptr) return {};
  return marked(text, strnlen(text, n), zorbel::LogTextEscapes::kInvalidUtf8Only);
}

juce::String toJuceString(const char* text) {
  return (text == nullptr) ? juce::String() : toJuceString(text, strlen(text));
}

juce::String toJuceString(const zorbel::String& text) { return toJuceString(text.GetChars(), text.Length()); }

zorbel::String toZorbelString(const juce::String& text) { return zorbel::String(text.toRawUTF8()); }

juce::String shownText(const juce::String& text) {
  const char* bytes = text.toRawUTF8();
  return marked(bytes, strlen(bytes), zorbel::LogTextEscapes::kControlsAndInvalidUtf8);
}

juce::String escapeControlCharacters(const juce::String& text) {
  return toJuceString(zorbel::EscapeControlCharacters(text.toRawUTF8()));
}
