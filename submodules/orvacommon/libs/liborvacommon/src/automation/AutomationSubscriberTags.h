// Subscriber ids and tagged texts of the automation gateways. A reply that must find its way back
// to one subscriber (a ping, a one-shot read, a server message) carries the subscriber's id: the
// 16 letters 'A' to 'P' of UInt64ToLetterString of its address. A tagged text is an id, ":" and
// the caller's own text; every gateway layer adds its own id on the way up and checks and strips
// it on the way down, so that "R:B:S:mytag" reaches subscriber S as "mytag".
//
// An id read from the wire is only a key: FindSubscriberById answers a subscriber only when the
// table of registered ones holds that very pointer, so nothing is ever called through a pointer
// that came from the server. Pure functions; any thread may call them.
#ifndef ORVACOMMON_AUTOMATION_AUTOMATIONSUBSCRIBERTAGS_H
#define ORVACOMMON_AUTOMATION_AUTOMATIONSUBSCRIBERTAGS_H

#include <cstdint>

#include "support/ZorbelSupport.h"
#include "util/Hashtable.h"
#include "util/String.h"

namespace orvacommon {

class IAutomationSubscriber;

/** The letters of an id, and the character that ends it in a tagged text. */
constexpr zorbel::uint32 kSubscriberIdLength = 16;
constexpr char kTaggedTextSeparator = ':';

/** The 16-letter id of the subscriber (of null: sixteen 'A'). */
zorbel::String GetSubscriberId(const IAutomationSubscriber* subscriber);

/** The subscriber's id, ":" and text. */
zorbel::String MakeTaggedText(const IAutomationSubscriber* subscriber, const zorbel::String& text);

/** Reads a whole text as an id: true, with the number, when it is exactly 16 letters 'A' to 'P'. */
bool ParseSubscriberId(const zorbel::String& text, zorbel::uint64& retId);

/** Reads a tagged text: true when the part before its first ":" is an id (ParseSubscriberId);
 *  retRest is then the text after that ":". A text without ":" is not tagged. */
bool ParseTaggedText(const zorbel::String& text, zorbel::uint64& retId, zorbel::String& retRest);

/** Whether text is tagged with this subscriber's id; retRest as ParseTaggedText. */
bool IsTaggedFor(const zorbel::String& text, const IAutomationSubscriber* subscriber, zorbel::String& retRest);

/** The registered subscriber whose id is id: the table's own key when it holds one, else null. */
template <class V>
IAutomationSubscriber* FindSubscriberById(const zorbel::Hashtable<IAutomationSubscriber*, V>& table,
                                          zorbel::uint64 id) {
  // The number only serves as a key to compare with the registered pointers.
  IAutomationSubscriber* const key = reinterpret_cast<IAutomationSubscriber*>(static_cast<std::uintptr_t>(id));
  IAutomationSubscriber* const* stored = table.FindKey(key);
  return stored ? *stored : nullptr;
}

}  // namespace orvacommon

#endif
