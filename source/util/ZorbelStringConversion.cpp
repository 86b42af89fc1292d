#include "util/ZorbelStringConversion.h"

#include <limits>

#include "syslog/LogText.h"

juce::String toJuceString(const char* text) {
  if (text == nullptr) return {};
  if (juce::CharPointer_UTF8::isValidString(text, std::numeric_limits<int>::max()))
    return juce::String(juce::CharPointer_UTF8(text));
  juce::String latin1;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; p++)
    latin1 += juce::String::charToString(static_cast<juce::juce_wchar>(*p));
  return latin1;
}

juce::String toJuceString(const zorbel::String& text) { return toJuceString(text.GetChars()); }

zorbel::String toZorbelString(const juce::String& text) { return zorbel::String(text.toRawUTF8()); }

juce::String escapeControlCharacters(const juce::String& text) {
  return toJuceString(zorbel::EscapeControlCharacters(text.toRawUTF8()));
}
