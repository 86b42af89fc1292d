// What fields and arrays share of a Message's text form and comparison: indents, four-character
// codes as text, the item lines of raw-data and nested-Message items, and the equality of items
// held by reference.
//
// An item line is: the indent, four spaces, the item's index, ". ", the item text and a newline.
// A nested Message's line ends with its own summary's newline and is followed by the nested
// Message's full text (while the recursion limit allows), three spaces further in.
#ifndef ZORBEL_MESSAGE_MESSAGEITEMS_H
#define ZORBEL_MESSAGE_MESSAGEITEMS_H

#include "support/ZorbelSupport.h"
#include "util/String.h"

namespace zorbel {

class FlatCountable;
class Message;
class RefCountable;

/** Appends count spaces. */
void AppendIndent(uint32 count, String& s);

/** A four-character code as four characters, most significant byte first; bytes outside 32..126
 *  show as '?'. The result is written into out, which holds at least 5 chars. */
const char* CodeToText(uint32 code, char out[5]);

/** Appends the item line of item index with the given item text (without newline). */
void AddItemLine(String& s, uint32 indentLevel, uint32 index, const char* itemText);

/** Appends the item line of a raw-data item: its size and up to ten of its bytes in hex; a
 *  flattenable object that is no byte buffer is flattened to show its bytes. */
void AddFlatItemToString(String& s, uint32 indentLevel, uint32 index, const FlatCountable* item);

/** Appends the item line of a nested Message, then (when maxRecurseLevel is above 0) its text
 *  with one level less and three more spaces of indent. */
void AddMessageItemToString(String& s, uint32 maxRecurseLevel, uint32 indentLevel, uint32 index, const Message* item);

/** Whether two items held by reference are equal: two byte buffers by their bytes, anything else
 *  only when both designate the same object (two nulls are equal). */
bool AreFlatItemsEqual(const RefCountable* a, const RefCountable* b);

}  // namespace zorbel

#endif
