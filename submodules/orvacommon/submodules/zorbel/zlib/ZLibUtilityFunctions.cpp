#include "zlib/ZLibUtilityFunctions.h"

#include <new>

#include "system/ThreadLocalStorage.h"

namespace zorbel {

namespace {

constexpr char kCompressedMessageField[] = "_zlib";
constexpr int32 kNumLevels = 10;
// The level of the codec that unpacks compressed Messages; inflating does not depend on it.
constexpr int32 kInflateMessageLevel = 6;

// One registry per level; each deletes the codecs it handed out when it is destroyed at unload, so
// a codec outlives the thread that used it. Made on first use, so that a static initialiser
// elsewhere finds them, and at load at the latest.
ThreadLocalStorage<ZLibCodec>* GetThreadCodecRegistries() {
  static ThreadLocalStorage<ZLibCodec> sRegistries[kNumLevels];
  return sRegistries;
}

[[maybe_unused]] ThreadLocalStorage<ZLibCodec>* const gThreadCodecRegistriesAtLoad = GetThreadCodecRegistries();

}  // namespace

ZLibCodec* GetThreadLocalZLibCodec(int32 level) {
  if (level < 0 || level >= kNumLevels) return nullptr;
  ThreadLocalStorage<ZLibCodec>& registry = GetThreadCodecRegistries()[level];
  ZLibCodec* codec = registry.GetThreadLocalObject();
  if (codec) return codec;
  codec = new (std::nothrow) ZLibCodec(level);
  if (codec == nullptr) {
    ZWARN_OUT_OF_MEMORY;
    return nullptr;
  }
  if (registry.SetThreadLocalObject(codec).IsError()) {
    ZWARN_OUT_OF_MEMORY;
    delete codec;
    return nullptr;
  }
  return codec;
}

MessageRef InflateMessage(const MessageRef& msg, uint32 maxInflatedBytes) {
  if (msg() == nullptr) return MessageRef();
  FlatCountableRef item;
  if (msg()->FindFlat(kCompressedMessageField, 0, item).IsError()) return msg;
  const ByteBuffer* block = dynamic_cast<const ByteBuffer*>(item());
  if (block == nullptr) return MessageRef();

  MessageRef inner = GetMessageFromPool(0);
  if (inner() == nullptr) return MessageRef();
  ZLibCodec* codec = GetThreadLocalZLibCodec(kInflateMessageLevel);
  if (codec == nullptr) return MessageRef();
  ByteBufferRef raw = codec->Inflate(block->GetBuffer(), block->GetNumBytes(), maxInflatedBytes);
  if (raw() == nullptr) return MessageRef();
  if (inner()->Unflatten(raw()->GetBuffer(), raw()->GetNumBytes()).IsError()) return MessageRef();
  inner()->SetWhat(msg()->What());
  return inner;
}

}  // namespace zorbel
