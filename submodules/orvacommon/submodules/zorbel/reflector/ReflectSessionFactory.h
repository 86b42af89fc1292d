// zorbel::ReflectSessionFactory: an accept factory, the server component that turns connections
// arriving on one listening port into sessions.
//
// A server that was given a factory (ReflectServer::PutAcceptFactory) watches the factory's
// listening socket while IsReadyToAccept answers true, accepts one connection per readable loop
// iteration and asks CreateSession for the session that serves it.
//
// Held by reference; used only on the thread of its server's loop; nothing here locks.
#ifndef ZORBEL_REFLECTOR_REFLECTSESSIONFACTORY_H
#define ZORBEL_REFLECTOR_REFLECTSESSIONFACTORY_H

#include "reflector/ServerComponent.h"

namespace zorbel {

class ReflectSessionFactory : public ServerComponent {
 public:
  ReflectSessionFactory() = default;
  ~ReflectSessionFactory() override = default;

  /** The session for a connection from clientAddressText that arrived on acceptedAt (local
   *  address and port); a null reference denies the connection. */
  virtual AbstractReflectSessionRef CreateSession(const String& clientAddressText,
                                                  const IPAddressAndPort& acceptedAt) = 0;

  /** While false the factory's listening socket is neither watched nor served. */
  virtual bool IsReadyToAccept() const;
};

}  // namespace zorbel

#endif
