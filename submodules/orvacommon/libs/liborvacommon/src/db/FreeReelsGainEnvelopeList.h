// orvacommon::FreeReelsGainEnvelopeList: the gain envelopes of one deck entry, in the order the
// archive gave them.
//
// Made by the entry reader and then shared read-only by reference with the callback records that
// give envelope control points their values. Message thread; no locks.
#ifndef ORVACOMMON_DB_FREEREELSGAINENVELOPELIST_H
#define ORVACOMMON_DB_FREEREELSGAINENVELOPELIST_H

#include "db/FreeReelsGainEnvelope.h"
#include "util/Queue.h"
#include "util/RefCount.h"

namespace orvacommon {

class FreeReelsGainEnvelopeList : public zorbel::RefCountable {
 public:
  typedef zorbel::Queue<FreeReelsGainEnvelopeRef> EnvelopeQueue;

  FreeReelsGainEnvelopeList() = default;
  ~FreeReelsGainEnvelopeList() override = default;

  const EnvelopeQueue& GetEnvelopes() const { return mEnvelopes; }
  EnvelopeQueue& GetEnvelopes() { return mEnvelopes; }
  zorbel::uint32 GetNumEnvelopes() const { return mEnvelopes.GetNumItems(); }
  /** The envelope at index (below GetNumEnvelopes()). */
  const FreeReelsGainEnvelope& GetEnvelopeAt(zorbel::uint32 index) const { return *mEnvelopes[index](); }

 private:
  EnvelopeQueue mEnvelopes;
};

typedef zorbel::Ref<FreeReelsGainEnvelopeList> FreeReelsGainEnvelopeListRef;
typedef zorbel::ConstRef<FreeReelsGainEnvelopeList> ConstFreeReelsGainEnvelopeListRef;

}  // namespace orvacommon

#endif
