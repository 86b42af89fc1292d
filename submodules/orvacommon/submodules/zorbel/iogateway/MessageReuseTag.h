// zorbel::MessageReuseTag: a cached frame that lets a Message sent through several gateways be
// framed once.
//
// A Message may carry one as item 0 of its tag field "_mrutag"; the first MessageIOGateway to frame
// that Message stores its frame here, and every later gateway sends the same bytes (whatever its
// own encoding). Tags are never flattened, so the tag stays inside the process. Every reuse tag of
// the process shares one lock (GetMessageReuseTagMutex), held only while a cached frame is looked
// up or made and stored.
#ifndef ZORBEL_IOGATEWAY_MESSAGEREUSETAG_H
#define ZORBEL_IOGATEWAY_MESSAGEREUSETAG_H

#include "system/Mutex.h"
#include "util/ByteBuffer.h"
#include "util/RefCount.h"

namespace zorbel {

class MessageReuseTag : public RefCountable {
 public:
  MessageReuseTag() = default;

  /** The cached frame; null until a gateway framed the Message. Read and written under
   *  GetMessageReuseTagMutex. */
  ByteBufferRef mFrame;
};

typedef Ref<MessageReuseTag> MessageReuseTagRef;

/** The one recursive lock of all reuse tags, made (enabled) when the library is loaded. */
const Mutex& GetMessageReuseTagMutex();

}  // namespace zorbel

#endif
