/*
 * Turns a subscriber's address into sixteen letters and reads such ids back, so that a reply can
 * name whom it is for. Both parsers let a text through only after IsIdAt has accepted its id part,
 * and IsTaggedFor adds the comparison with one particular address.
 */
#include "automation/AutomationSubscriberTags.h"

#include "util/CoreUtilityFunctions.h"

namespace orvacommon {

using zorbel::String;

String GetSubscriberId(const IAutomationSubscriber* subscriber) {
  return UInt64ToLetterString(static_cast<zorbel::uint64>(reinterpret_cast<std::uintptr_t>(subscriber)));
}

String MakeTaggedText(const IAutomationSubscriber* subscriber, const String& text) {
  String tagged = GetSubscriberId(subscriber);
  tagged += kTaggedTextSeparator;
  tagged += text;
  return tagged;
}

namespace {

// The length is compared first, so the loop reads exactly sixteen characters. For "A:x" the colon
// is at 1, and the length 1 is refused at once.
bool IsIdAt(const char* chars, zorbel::uint32 length) {
  if (length != kSubscriberIdLength) return false;
  for (zorbel::uint32 i = 0; i < length; i++)
    if ((chars[i] < 'A') || (chars[i] > 'P')) return false;
  return true;
}

}  // namespace

bool ParseSubscriberId(const String& text, zorbel::uint64& retId) {
  if (!IsIdAt(text.GetChars(), text.Length())) return false;
  retId = LetterStringToUInt64(text);
  return true;
}

bool ParseTaggedText(const String& text, zorbel::uint64& retId, String& retRest) {
  const zorbel::int32 colon = text.IndexOf(kTaggedTextSeparator);
  if ((colon < 0) || !IsIdAt(text.GetChars(), zorbel::uint32(colon))) return false;
  retId = LetterStringToUInt64(text);
  retRest = text.Substring(zorbel::uint32(colon) + 1);
  return true;
}

bool IsTaggedFor(const String& text, const IAutomationSubscriber* subscriber, String& retRest) {
  zorbel::uint64 id = 0;
  String rest;
  if (!ParseTaggedText(text, id, rest)) return false;
  if (id != static_cast<zorbel::uint64>(reinterpret_cast<std::uintptr_t>(subscriber))) return false;
  // Handed over only on a match, so for another subscriber's tag retRest keeps what it held.
  retRest.SwapContents(rest);
  return true;
}

}  // namespace orvacommon
