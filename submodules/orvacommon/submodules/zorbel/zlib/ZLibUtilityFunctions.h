// Thread codecs and compressed Messages.
//
// A compressed Message carries an inner Message, flattened and compressed into one codec block, as
// item 0 (a raw byte buffer) of its field "_zlib". Such Messages come from the connected system
// (service-discovery replies, deck data); InflateMessage unpacks them with the calling thread's
// own codec, so a thread that unpacks many Messages reuses one codec for its whole life.
#ifndef ZORBEL_ZLIB_ZLIBUTILITYFUNCTIONS_H
#define ZORBEL_ZLIB_ZLIBUTILITYFUNCTIONS_H

#include "message/Message.h"
#include "zlib/ZLibCodec.h"

namespace zorbel {

/** The calling thread's codec of that level (made on first use, freed at unload, never earlier);
 *  null for a level outside 0..9 or when none can be made. */
ZLibCodec* GetThreadLocalZLibCodec(int32 level);

/** The inner Message of a compressed Message (with the outer Message's what code); the Message
 *  itself when it has no "_zlib" item; null for a null Message and when unpacking fails, also when
 *  the inner Message would inflate to more than maxInflatedBytes. */
MessageRef InflateMessage(const MessageRef& msg, uint32 maxInflatedBytes = kDefaultMaxInflatedMessageBytes);

}  // namespace zorbel

#endif
