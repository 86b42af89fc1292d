/*
 * Makes the StreamSession for an accepted connection from the factory's own listener, channel and
 * byte limit; if allocation fails, the returned reference is null.
 */
#include "StreamSessionFactory.h"

#include <new>

#include "StreamSession.h"

namespace zonegramsim {

zorbel::AbstractReflectSessionRef StreamSessionFactory::CreateSession(const zorbel::String&,
                                                                      const zorbel::IPAddressAndPort&) {
  zorbel::AbstractReflectSessionRef session(new (std::nothrow) StreamSession(mListener, mChannel, mMaxOutgoingBytes));
  if (session() == nullptr) ZWARN_OUT_OF_MEMORY;
  return session;
}

}  // namespace zonegramsim
